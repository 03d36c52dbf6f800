/*
 * Checks the platform file operations on a real file system. Atomic writes go through a temporary
 * sibling, keep the mode and links, and leave the old content when the write fails or the process
 * is killed. Moves rename within a volume or copy and delete across volumes, and never replace a
 * target unless asked, even where renameat2 rejects RENAME_NOREPLACE. The link, access-error and
 * temporary-sibling helpers are checked too. Cases that need a file-size limit or a seccomp filter
 * run through run_in_child, so the limit or filter does not stay on the test process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "platform/file_ops.h"
#include "support/kill_while_saving.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the file type.
    return st.st_mode & 07777;
}

std::size_t entries_in(const fs::path& folder) {
    // Used to show that no temporary file was left behind beside the destination.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WriteFileAtomic, ReplacesTheFileWithTheRequestedModeAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    fs::path file = dir / "preferences.json";
    test::write_file(file, "old");
    // The old file is 0777; the explicit 0600 below must win over the mode it had.
    fs::permissions(file, fs::perms::all);
    write_file_atomic(file, "new", 0600);
    EXPECT_EQ(test::read_file(file), "new");
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

// A replaced file keeps its mode; a link stays a link and the file it names, in its own folder,
// gets the new content; a read-only file is refused and stays as it was.
TEST(WriteFileAtomic, KeepsTheModeFollowsLinksAndRefusesAReadOnlyFile) {
    test::TempDir dir;
    fs::create_directory(dir / "elsewhere");
    fs::path kept = dir / "private.csv";
    test::write_file(kept, "old");
    // Without a mode argument the replaced file keeps 0640.
    fs::permissions(kept, static_cast<fs::perms>(0640), fs::perm_options::replace);
    write_file_atomic(kept, "new");
    EXPECT_EQ(test::read_file(kept), "new");
    EXPECT_EQ(mode_of(kept), 0640u);

    fs::path target = dir / "elsewhere" / "report.csv";
    test::write_file(target, "old");
    fs::permissions(target, static_cast<fs::perms>(0600), fs::perm_options::replace);
    // A relative link target resolves from the link's own folder. The chain of two links must end
    // at the file in elsewhere.
    fs::create_symlink("elsewhere/report.csv", dir / "link.csv");
    fs::create_symlink(dir / "link.csv", dir / "link to link.csv");
    write_file_atomic(dir / "link to link.csv", "through the links");
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(dir / "link to link.csv"));
    EXPECT_EQ(test::read_file(target), "through the links");
    EXPECT_EQ(mode_of(target), 0600u);
    // One entry in elsewhere shows the temporary file was made beside the final target and renamed
    // there.
    EXPECT_EQ(entries_in(dir / "elsewhere"), 1u);

    // A link to a file that does not exist yet creates that file, and the link stays.
    fs::create_symlink("elsewhere/new.csv", dir / "dangling.csv");
    write_file_atomic(dir / "dangling.csv", "created where the link points");
    EXPECT_EQ(test::read_file(dir / "elsewhere" / "new.csv"), "created where the link points");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));

    fs::path locked = dir / "locked.csv";
    test::write_file(locked, "keep me");
    // 0444 makes the file read-only, so the write must fail with permission_denied and leave the
    // content as it was.
    fs::permissions(locked, static_cast<fs::perms>(0444), fs::perm_options::replace);
    try {
        write_file_atomic(locked, "replaced");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::permission_denied);
    }
    EXPECT_EQ(test::read_file(locked), "keep me");
    // The six are elsewhere, private.csv, link.csv, "link to link.csv", dangling.csv and
    // locked.csv; no temporary file remains from the refused write.
    EXPECT_EQ(entries_in(dir.path()), 6u);  // elsewhere, private, the two links, dangling, locked

    // The link names itself, so it can never be resolved.
    fs::create_symlink("loop.csv", dir / "loop.csv");
    EXPECT_THROW(write_file_atomic(dir / "loop.csv", "x"), fs::filesystem_error);
}

TEST(WriteFileAtomic, AFailedWriteKeepsThePreviousContent) {
    test::TempDir dir;
    fs::path file = dir / "history.json";
    test::write_file(file, "previous content");
    // A child whose files may not grow past 4 KiB plays a full disk.
    int status = test::run_in_child(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are both 4096 bytes, far below the 100000 written.
            rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                write_file_atomic(file, std::string(100000, 'x'));
            } catch (const fs::filesystem_error&) {
                return 0;  // the failure must reach the caller
            }
            // 1 tells the parent the write reported success despite the limit.
            return 1;
        },
        false);
    EXPECT_EQ(status, 0);
    // The parent sees the old content and a single entry, so the partly written temporary file is
    // gone too.
    EXPECT_EQ(test::read_file(file), "previous content");
    EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(WriteFileAtomic, AKillInTheMiddleOfASaveNeverLeavesATornFile) {
    test::TempDir dir;
    fs::path file = dir / "index.json";
    // 3 MiB of 'a' and 2 MiB of 'b': different sizes and bytes, so a torn mix matches neither.
    const std::string a(3 << 20, 'a'), b(2 << 20, 'b');
    test::kill_while_saving(
        file, [&](int version) { write_file_atomic(file, version == 0 ? a : b); },
        [&](const fs::path& saved) {
            std::string content = test::read_file(saved);
            return content == a || content == b;
        },
        15);
}

TEST(MovePath, RenamesWithinAVolumeAndRefusesToReplaceUnlessAsked) {
    test::TempDir dir;
    fs::path from = dir.write("a.txt", "A");
    fs::path to = dir.write("b.txt", "B");
    // Without replace, an existing target makes the move throw, and both files keep their content.
    EXPECT_THROW(move_path(from, to, false), fs::filesystem_error);
    EXPECT_EQ(test::read_file(from), "A");
    EXPECT_EQ(test::read_file(to), "B");
    move_path(from, to, true);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(test::read_file(to), "A");
}

// Makes renameat2 answer EINVAL in this process, as it does on NFS and many FUSE file systems,
// which do not know RENAME_NOREPLACE.
bool refuse_rename_flags() {
    // Loads the architecture and allows every call on anything but x86_64. It then loads the call
    // number: renameat2 returns EINVAL, and anything else is allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // NO_NEW_PRIVS must be set before an unprivileged process may install a filter. The probe on
    // missing paths proves the filter works, since without it the call would fail with ENOENT, not
    // EINVAL.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0 &&
           ::renameat2(AT_FDCWD, "/nonexistent-a", AT_FDCWD, "/nonexistent-b", RENAME_NOREPLACE) != 0 &&
           errno == EINVAL;
}

// Every quarantine and the old data folder's merge move without replace: where the flag is
// unknown, a move still happens, and still never replaces what is there.
TEST(MovePath, WithoutReplaceWhereTheFileSystemRefusesTheNoReplaceFlag) {
    struct Case {
        const char* name;
        bool folder;
        bool target_exists;
    };
    for (const Case& c :
         {Case{"a file to a free name", false, false}, Case{"a file onto a file", false, true},
          Case{"a folder to a free name", true, false}, Case{"a folder onto a folder", true, true}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::path from = c.folder ? dir.write("from/inside", "A").parent_path() : dir.write("from", "A");
        fs::path to = dir / "to";
        if (c.target_exists) {
            c.folder ? dir.write("to/other", "B") : dir.write("to", "B");
        }
        // Child results: 0 means moved, 1 means refused with file_exists, 2 means another error, 3
        // means the filter could not be installed.
        int status = test::run_in_child(
            [&] {
                if (!refuse_rename_flags()) {
                    return 3;
                }
                try {
                    move_path(from, to, false);
                    return 0;
                } catch (const fs::filesystem_error& error) {
                    return error.code() == std::errc::file_exists ? 1 : 2;
                }
            },
            false);
        ASSERT_NE(status, 3) << "cannot make renameat2 refuse its flags here";
        if (c.target_exists) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(test::read_file(c.folder ? from / "inside" : from), "A");
            EXPECT_EQ(test::read_file(c.folder ? to / "other" : to), "B");
            // A folder moved onto an existing folder must not spill its contents into it.
            EXPECT_FALSE(c.folder && fs::exists(to / "inside"));
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_FALSE(fs::exists(from));
            EXPECT_EQ(test::read_file(c.folder ? to / "inside" : to), "A");
        }
    }
}

// /dev/shm is a tmpfs; the temporary folder lies on the disk.
class CrossVolume : public ::testing::Test {
  protected:
    void SetUp() override {
        struct stat a {
        }, b{};
        // Skips when either stat fails or both paths share a device, since the move would then be
        // a plain rename.
        if (::stat("/dev/shm", &a) != 0 || ::stat(here.path().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
            GTEST_SKIP() << "no second volume here";
        }
        // The process id keeps parallel runs apart. other stays empty on a skip, so TearDown
        // removes nothing then.
        other = fs::path("/dev/shm") / ("velmora-test-" + std::to_string(::getpid()));
        fs::create_directories(other);
    }
    void TearDown() override {
        if (!other.empty()) {
            fs::remove_all(other);
        }
    }
    test::TempDir here;
    fs::path other;
};

TEST_F(CrossVolume, AFileIsCopiedWithItsTimeThenTheSourceRemoved) {
    fs::path from = here.write("report.exe", std::string(300000, 'r'));
    // The copy must carry this same modification time in seconds, not the time of the copy.
    test::set_mtime(from, 1600000000);
    fs::path to = other / "stored.quarantined";
    move_path(from, to, false);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(test::read_file(to), std::string(300000, 'r'));
    EXPECT_EQ(fs::last_write_time(to),
              std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1600000000))));
    // Only the moved file, so no temporary copy remains on the target volume.
    EXPECT_EQ(entries_in(other), 1u);
}

TEST_F(CrossVolume, AFolderMovesWhole) {
    here.write("tree/sub/one.txt", "1");
    here.write("tree/two.txt", "2");
    // The link must arrive as a link, not as a copy of what it points to.
    fs::create_symlink("/etc", here / "tree" / "link");
    move_path(here / "tree", other / "tree", false);
    EXPECT_FALSE(fs::exists(here / "tree"));
    EXPECT_EQ(test::read_file(other / "tree" / "sub" / "one.txt"), "1");
    EXPECT_EQ(test::read_file(other / "tree" / "two.txt"), "2");
    EXPECT_TRUE(fs::is_symlink(other / "tree" / "link"));
}

TEST_F(CrossVolume, AnExistingTargetIsKeptWithoutReplace) {
    fs::path from = here.write("a", "new");
    fs::path to = other / "a";
    test::write_file(to, "old");
    EXPECT_THROW(move_path(from, to, false), fs::filesystem_error);
    EXPECT_EQ(test::read_file(from), "new");
    EXPECT_EQ(test::read_file(to), "old");
    move_path(from, to, true);
    EXPECT_EQ(test::read_file(to), "new");
}

TEST_F(CrossVolume, ASourceThatCannotBeRemovedStaysTheOnlyCopy) {
    test::give_to_unprivileged(here.path());
    test::give_to_unprivileged(other);
    // A folder the mover may read from but not delete in, as on a file of another user or a
    // read-only stick.
    fs::path locked = here / "locked";
    fs::create_directory(locked);
    fs::path from = locked / "report.exe", to = other / "stored.quarantined";
    test::write_file(from, "payload");
    // Read and execute but no write: the source can be read and copied, but not unlinked from this
    // folder.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    int status = test::run_in_child([&] {
        try {
            move_path(from, to, false);
        } catch (const fs::filesystem_error&) {
            return 0;  // the failure must reach the caller
        }
        return 1;
    });
    // Write permission comes back so TempDir can delete the folder.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::read_file(from), "payload");
    // An empty target folder shows the copy made before the failed delete was removed again.
    EXPECT_EQ(entries_in(other), 0u);
}

TEST(FileOps, LinksAndRefusedAccess) {
    test::TempDir dir;
    fs::create_directory(dir / "folder");
    fs::create_directory_symlink(dir / "folder", dir / "link");
    EXPECT_TRUE(is_link_or_junction(dir / "link"));
    EXPECT_FALSE(is_link_or_junction(dir / "folder"));
    // Both permission_denied and operation_not_permitted count as refused access; a missing file
    // does not.
    EXPECT_TRUE(is_access_denied(std::make_error_code(std::errc::permission_denied)));
    EXPECT_TRUE(is_access_denied(std::make_error_code(std::errc::operation_not_permitted)));
    EXPECT_FALSE(is_access_denied(std::make_error_code(std::errc::no_such_file_or_directory)));
}

// The writer's temporary file: beside the destination, new each time, no '%' even when the
// destination's name has one; replacing it over the destination leaves one file.
TEST(TemporarySibling, UniqueEmptyFileBesideTheDestinationThenReplacesIt) {
    test::TempDir dir;
    // % and %d in the name make sure the destination name is never used as a format string.
    fs::path destination = dir / "report 100% %d.pdf";
    test::write_file(destination, "old");
    fs::path first = create_temporary_sibling(destination);
    fs::path second = create_temporary_sibling(destination);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), dir.path());
    EXPECT_EQ(first.filename().string().find('%'), std::string::npos);
    EXPECT_EQ(fs::file_size(first), 0u);
    // umask can only be read by setting it, so it is set to 0 and then put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // For example, a umask of 022 gives 0644.
    EXPECT_EQ(mode_of(first), 0666u & ~static_cast<unsigned>(mask));  // a user's file, not a private one
    test::write_file(first, "new");
    replace_file(first, destination);
    // The second sibling is removed, so only the destination should remain.
    fs::remove(second);
    EXPECT_EQ(test::read_file(destination), "new");
    EXPECT_EQ(entries_in(dir.path()), 1u);
    // The destination's folder does not exist, so no sibling can be created beside it.
    EXPECT_THROW(create_temporary_sibling(dir / "missing" / "x.pdf"), fs::filesystem_error);
}

}  // namespace
}  // namespace velmora
