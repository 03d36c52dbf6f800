// The one folder walk of the scan, the cleaner and the monitors: its order, its options, and that
// links never lead it out of the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/folder_walk.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace velmora {
namespace {

using Names = std::vector<std::string>;

// The fixture owns a temporary tree, and its helpers turn what walk_folder reports into paths
// relative to that tree with forward slashes, so the expectations match on every platform.
class FolderWalk : public ::testing::Test {
  protected:
    // The files the walk gives, relative to the test folder, in walk order.
    Names walk(const FolderWalkOptions& options, const fs::path& root) const {
        Names seen;
        // The visitor always returns true, so the walk never stops early here.
        walk_folder(root, options, [&](const WalkedFile& file) {
            seen.push_back(file.path().lexically_relative(dir.path()).generic_string());
            return true;
        });
        return seen;
    }
    // With default options, the walk starts at the fixture's own folder.
    Names walk(const FolderWalkOptions& options = {}) const { return walk(options, dir.path()); }

    // The order the walk keeps, from std::filesystem's own listing: a folder's files as listed,
    // then its sub-folders as listed, each whole before the next.
    void expected_order(const fs::path& folder, Names& out) const {
        // Sub-folders are gathered and entered only after the loop, which keeps files before
        // folders; directory_iterator order is kept as given, so no sorting is assumed.
        std::vector<fs::path> folders;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_directory()) {
                folders.push_back(entry.path());
            } else {
                // Anything that is not a directory counts as a file; these trees hold only regular
                // files and folders.
                out.push_back(entry.path().lexically_relative(dir.path()).generic_string());
            }
        }
        for (const fs::path& sub : folders) {
            expected_order(sub, out);
        }
    }

    test::TempDir dir;
};

TEST_F(FolderWalk, AFoldersFilesComeFirstThenEachSubFolderWhole) {
    // Fourteen files in nested folders, including names with a leading dot, to show that hidden
    // entries are walked like any other.
    for (const char* file : {"b", "a", "c.txt", "x/1", "x/2", "x/y/3", "x/y/z/4", "x/w/5", "m/6", "m/n/7",
                             "m/n/o/8", "k/9", ".hidden/10", "x/.dot"}) {
        dir.write(file, file);
    }
    // A chain of empty folders adds no name to the result.
    fs::create_directories(dir / "empty/emptier");
    Names expected;
    expected_order(dir.path(), expected);
    ASSERT_EQ(expected.size(), 14u);
    // Reading sizes and times must not change the order.
    for (bool states : {false, true}) {
        FolderWalkOptions options;
        options.file_states = states;
        EXPECT_EQ(walk(options), expected) << "states " << states;
    }
    FolderWalkOptions top;
    // top_level yields only the root's own files; the list is sorted because only membership is
    // checked.
    top.depth = WalkDepth::top_level;
    Names top_files = walk(top);
    std::sort(top_files.begin(), top_files.end());
    EXPECT_EQ(top_files, (Names{"a", "b", "c.txt"}));
}

TEST_F(FolderWalk, StatesAreSizesAndModificationTimes) {
    struct File {
        const char* name;
        std::string content;
        long long seconds;
    };
    // The times are whole seconds, and the walk reports nanoseconds, so 86400 s is expected as
    // 86'400'000'000'000 ns.
    const File files[] = {{"five", "12345", 1700000000}, {"empty", "", 946684800}, {"sub/old", "x", 86400}};
    std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> expected;
    for (const File& f : files) {
        test::set_mtime(dir.write(f.name, f.content), f.seconds);
        expected[f.name] = {f.content.size(), f.seconds * 1'000'000'000};
    }
    FolderWalkOptions options;
    options.file_states = true;
    std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> seen;
    walk_folder(dir.path(), options, [&](const WalkedFile& file) {
        // Keying by relative path lets map equality check names and per-file states together,
        // whatever the order.
        seen[file.path().lexically_relative(dir.path()).generic_string()] = {file.size, file.mtime_ns};
        return true;
    });
    EXPECT_EQ(seen, expected);
}

TEST_F(FolderWalk, APassedOverFolderHidesEverythingBelowItAndAFalseVisitEndsTheWalk) {
    dir.write("keep/a", "x");
    dir.write("skip/b", "x");
    dir.write("skip/deeper/c", "x");
    dir.write("z", "x");
    FolderWalkOptions options;
    std::vector<fs::path> asked;
    // Records every folder the walk asks about.
    options.skip_folder = [&](const fs::path& folder) {
        asked.push_back(folder);
        return folder.filename() == "skip";
    };
    Names seen = walk(options);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (Names{"keep/a", "z"}));
    std::sort(asked.begin(), asked.end());
    // Only the two top-level folders are asked about: "skip/deeper" is never reached, so it is
    // never asked about.
    EXPECT_EQ(asked, (std::vector<fs::path>{dir / "keep", dir / "skip"}));

    int visits = 0;
    // ++visits gives 1, which is true, then 2, which is false, so the walk stops after the second
    // file and returns false.
    EXPECT_FALSE(walk_folder(dir.path(), {}, [&](const WalkedFile&) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);
    // A walk that runs to the end returns true.
    EXPECT_TRUE(walk_folder(dir.path(), {}, [](const WalkedFile&) { return true; }));
}

TEST_F(FolderWalk, AMissingRootOrAFileAsRootGivesNothing) {
    fs::path file = dir.write("file", "x");
    // A missing root and a root that is a plain file both give an empty result without throwing.
    for (const fs::path& root : {dir / "missing", file}) {
        EXPECT_EQ(walk({}, root), Names{}) << root;
    }
}

#ifndef _WIN32
// Links to files count as files unless left out; links to folders, dangling links, pipes and
// sockets are never files, and no link leads the walk anywhere. The root itself may be a link.
TEST_F(FolderWalk, LinksToFilesMayCountButNoLinkIsEverFollowedBelowTheRoot) {
    test::TempDir outside;
    outside.write("foreign", "x");
    outside.write("sub/foreign", "x");
    dir.write("tree/own", "x");
    fs::create_symlink(dir / "tree/own", dir / "tree/file-link");
    fs::create_symlink(outside / "foreign", dir / "tree/outside-file-link");
    fs::create_directory_symlink(outside.path(), dir / "tree/folder-link");
    // A link back to its own folder would make the walk loop without end if it were followed.
    fs::create_directory_symlink(dir / "tree", dir / "tree/loop");
    fs::create_symlink(dir / "missing", dir / "tree/dangling");
    // A named pipe and, below, a bound Unix socket: neither may be reported as a file.
    ASSERT_EQ(::mkfifo((dir / "tree/pipe").c_str(), 0600), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socket_path = (dir / "tree/socket").string();
    // sun_path has a fixed size, and copy writes no terminator, so the zeroed address supplies it.
    ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A root that is itself a link to a folder.
    fs::create_directory_symlink(dir / "tree", dir / "root-link");

    for (bool states : {false, true}) {
        SCOPED_TRACE(states ? "with states" : "names only");
        FolderWalkOptions options;
        options.file_states = states;
        Names seen = walk(options, dir / "tree");
        std::sort(seen.begin(), seen.end());
        // Both file links count, including the one pointing outside; folder-link, loop, dangling,
        // pipe and socket are absent.
        EXPECT_EQ(seen, (Names{"tree/file-link", "tree/outside-file-link", "tree/own"}));

        options.include_file_links = false;
        EXPECT_EQ(walk(options, dir / "tree"), Names{"tree/own"});
        // Names come out under root-link, so the root link itself is followed even though no link
        // below it is.
        EXPECT_EQ(walk(options, dir / "root-link"), Names{"root-link/own"});
    }
    FolderWalkOptions states;
    states.file_states = true;
    walk_folder(dir / "tree", states, [&](const WalkedFile& file) {
        if (file.name == "file-link") {
            // With states on, the size of the file link is that of its one-byte target.
            EXPECT_EQ(file.size, 1u);  // the target's, not the link's
        }
        return true;
    });
    ::close(sock);
}

// The walk lists a folder's files (and hands them out) before it opens its sub-folders: a
// sub-folder swapped for a link to a folder outside in between is not entered.
TEST_F(FolderWalk, ASubFolderSwappedForALinkAfterItWasListedIsNotEntered) {
    test::TempDir outside;
    outside.write("inner/foreign", "x");
    outside.write("foreign", "x");
    for (bool states : {false, true}) {
        SCOPED_TRACE(states ? "with states" : "names only");
        // Each round rebuilds sub, because the previous round replaced it with a link.
        fs::remove_all(dir / "sub");
        dir.write("first", "x");
        dir.write("sub/inner/own", "x");
        FolderWalkOptions options;
        options.file_states = states;
        Names seen;
        walk_folder(dir.path(), options, [&](const WalkedFile& file) {
            seen.push_back(file.path().lexically_relative(dir.path()).generic_string());
            // "first" is the root's only file and is handed out before sub is opened, so the swap
            // happens between listing and entering.
            if (file.name == "first") {
                fs::remove_all(dir / "sub");
                fs::create_directory_symlink(outside.path(), dir / "sub");
            }
            return true;
        });
        // Nothing from outside and nothing from the old sub may appear.
        EXPECT_EQ(seen, Names{"first"});
    }
}
#endif

}  // namespace
}  // namespace velmora
