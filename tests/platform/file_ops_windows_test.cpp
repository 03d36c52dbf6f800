// File operations on Windows: the atomic replace, moves, reparse points and refused access.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "platform/private_temp.h"
#include "support/held_open.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Collects only the file names of the folder's direct entries, in iterator order; the tests
// compare the result with a one-element vector, so order never matters to them.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    return names;
}

TEST(WriteFileAtomicWindows, CreatesAndReplacesUnderNonAsciiNamesLeavingNoTemporaryFile) {
    TempDir temp;
    // Accented Latin letters, a blank and CJK characters in one name, so the wide path must
    // survive every conversion inside write_file_atomic and read_file.
    fs::path file = temp / L"pr\u00E9f\u00E9rences \u65E5\u672C.json";
    write_file_atomic(file, "first");
    EXPECT_EQ(read_file(file), "first");
    write_file_atomic(file, "second, longer");
    EXPECT_EQ(read_file(file), "second, longer");
    // An empty payload must still replace the file and leave it zero-length rather than keep
    // "second, longer".
    write_file_atomic(file, "");
    EXPECT_EQ(read_file(file), "");
    // A single entry after three writes shows that none of them left its temporary file beside the
    // target.
    EXPECT_EQ(entries(temp.path()), std::vector<fs::path>{file.filename()});
}

TEST(WriteFileAtomicWindows, FailureKeepsTheOldContentAndLeavesNoTemporaryFile) {
    TempDir temp;
    // The parent folder "missing" does not exist, so the write must throw rather than create it.
    EXPECT_THROW(write_file_atomic(temp / L"missing\\file.json", "x"), fs::filesystem_error);

    fs::path file = temp.write(L"locked.json", "old");
    {
        // Opened without delete sharing: the file cannot be replaced while the handle lives.
        HeldOpen reader(file, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(reader.ok());
        // The scope closes the handle before the content is read back, so read_file can open the
        // file again.
        EXPECT_THROW(write_file_atomic(file, "new"), fs::filesystem_error);
    }
    EXPECT_EQ(read_file(file), "old");
    // The failed replace must also remove its own temporary file.
    EXPECT_EQ(entries(temp.path()), std::vector<fs::path>{file.filename()});
}

TEST(MovePathWindows, RenamesFilesAndFoldersAndHonoursReplace) {
    TempDir temp;
    fs::path from = temp.write(L"a\\r\u00E9sum\u00E9.txt", "new");
    fs::path to = temp.write(L"b\\r\u00E9sum\u00E9.txt", "old");
    // With replace false, an existing destination makes the move throw, and both files keep their
    // content.
    EXPECT_THROW(move_path(from, to, false), fs::filesystem_error);
    EXPECT_EQ(read_file(from), "new");
    EXPECT_EQ(read_file(to), "old");

    move_path(from, to, true);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read_file(to), "new");

    temp.write(L"tree\\sub\\deep.txt", "deep");
    // A whole folder tree moves into "b", checked through the file two levels down.
    move_path(temp / L"tree", temp / L"b\\tree", false);
    EXPECT_FALSE(fs::exists(temp / L"tree"));
    EXPECT_EQ(read_file(temp / L"b\\tree\\sub\\deep.txt"), "deep");

    // A missing source throws instead of doing nothing.
    EXPECT_THROW(move_path(temp / L"gone.txt", temp / L"b\\gone.txt", false), fs::filesystem_error);
}

// Under Wine, Z:\dev\shm is a tmpfs while the temporary folder lies on the disk: another volume.
TEST(MovePathWindows, AcrossVolumesASourceThatCannotBeRemovedStaysTheOnlyCopy) {
    TempDir temp;
    // The process id in the name keeps concurrent runs out of each other's folder.
    fs::path other = fs::path(L"Z:\\dev\\shm") / (L"velmora-move-" + std::to_wstring(GetCurrentProcessId()));
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so a leftover folder also
    // skips the test.
    if (!fs::create_directories(other, ec) || ec) {
        GTEST_SKIP() << "no second volume here";
    }
    fs::path probe = temp.write(L"probe.txt", "p");
    // MoveFileExW without MOVEFILE_COPY_ALLOWED refuses to cross volumes with
    // ERROR_NOT_SAME_DEVICE; that failure is the proof of a second volume.
    bool other_volume = !MoveFileExW(probe.c_str(), (other / L"probe.txt").c_str(), 0) &&
                        GetLastError() == ERROR_NOT_SAME_DEVICE;
    if (!other_volume) {
        fs::remove_all(other);
        GTEST_SKIP() << "Z:\\dev\\shm is on the same volume";
    }

    fs::path from = temp.write(L"report.exe", "payload"), to = other / L"stored.quarantined";
    // A read-only file may be renamed and copied, but not deleted.
    ASSERT_TRUE(SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_READONLY));
    // Across volumes the move becomes a copy and a delete; when the delete is refused, the move
    // must throw and take the copy back.
    EXPECT_THROW(move_path(from, to, false), fs::filesystem_error);
    EXPECT_EQ(read_file(from), "payload");
    // Nothing may be left on the other volume after the failed move.
    EXPECT_TRUE(entries(other).empty());
    {
        // Nor may a file that another program holds open without delete sharing.
        ASSERT_TRUE(SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL));
        // FILE_SHARE_READ without FILE_SHARE_DELETE, so the source cannot be deleted while this
        // handle lives.
        HeldOpen reader(from, FILE_SHARE_READ);
        ASSERT_TRUE(reader.ok());
        EXPECT_THROW(move_path(from, to, false), fs::filesystem_error);
    }
    EXPECT_EQ(read_file(from), "payload");
    EXPECT_TRUE(entries(other).empty());

    // With the attribute cleared and the handle closed, the same move succeeds and leaves exactly
    // the moved file there.
    move_path(from, to, false);
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(read_file(to), "payload");
    EXPECT_EQ(entries(other), std::vector<fs::path>{to.filename()});
    fs::remove_all(other);
}

TEST(IsLinkOrJunctionWindows, PlainFilesAndFoldersAreNotLinks) {
    TempDir temp;
    EXPECT_FALSE(is_link_or_junction(temp.write(L"file.txt", "x")));
    EXPECT_FALSE(is_link_or_junction(temp.path()));
    // A path that does not exist counts as no link instead of throwing.
    EXPECT_FALSE(is_link_or_junction(temp / L"missing"));
}

// Wine cannot make reparse points, so the tags are checked on their own.
TEST(IsLinkOrJunctionWindows, OnlyLinkTagsAreLinksCloudFoldersAreWalked) {
    // The decision rests on the tag alone: only symlink and mount-point (junction) tags are links,
    // while cloud, OneDrive and app-execution-link tags are treated as ordinary entries.
    EXPECT_TRUE(is_link_reparse_tag(IO_REPARSE_TAG_SYMLINK));
    EXPECT_TRUE(is_link_reparse_tag(IO_REPARSE_TAG_MOUNT_POINT));
    EXPECT_FALSE(is_link_reparse_tag(IO_REPARSE_TAG_CLOUD));
    EXPECT_FALSE(is_link_reparse_tag(IO_REPARSE_TAG_CLOUD_1));
    EXPECT_FALSE(is_link_reparse_tag(IO_REPARSE_TAG_ONEDRIVE));
    EXPECT_FALSE(is_link_reparse_tag(IO_REPARSE_TAG_APPEXECLINK));
}

TEST(IsAccessDeniedWindows, RefusedAccessAndLockedFilesCountOthersDoNot) {
    // Wraps a Win32 error number in system_category, the category used for Windows API errors.
    auto win32 = [](DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); };
    EXPECT_TRUE(is_access_denied(win32(ERROR_ACCESS_DENIED)));
    EXPECT_TRUE(is_access_denied(win32(ERROR_SHARING_VIOLATION)));
    EXPECT_TRUE(is_access_denied(win32(ERROR_LOCK_VIOLATION)));
    // A portable errc code must be recognised too, not only raw Win32 numbers.
    EXPECT_TRUE(is_access_denied(std::make_error_code(std::errc::permission_denied)));
    EXPECT_FALSE(is_access_denied(win32(ERROR_FILE_NOT_FOUND)));
    EXPECT_FALSE(is_access_denied(win32(ERROR_PATH_NOT_FOUND)));
    EXPECT_FALSE(is_access_denied(std::make_error_code(std::errc::no_such_file_or_directory)));

    // A second open of a file held without sharing fails with the code the scanner sees.
    TempDir temp;
    fs::path file = temp.write(L"held.bin", "x");
    // Share mode 0 grants no sharing, so every other open fails while holder lives.
    HeldOpen holder(file, 0);
    ASSERT_TRUE(holder.ok());
    HeldOpen second(file, FILE_SHARE_READ);
    EXPECT_FALSE(second.ok());
    // The raw error of the refused open goes to is_access_denied, and it is printed if the check
    // fails.
    EXPECT_TRUE(is_access_denied(win32(second.error()))) << second.error();
}

TEST(TemporarySiblingWindows, BesideTheDestinationWithoutItsNameThenReplacesIt) {
    TempDir temp;
    fs::path destination = temp / L"laporan 100% \u65E5\u672C.pdf";
    write_file(destination, "old");
    // Two calls must give distinct names, and each creates an empty file at once, as file_size 0
    // shows below.
    fs::path first = create_temporary_sibling(destination);
    fs::path second = create_temporary_sibling(destination);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), temp.path());
    // The '%' in the destination's name must not carry over into the temporary name.
    EXPECT_EQ(first.filename().wstring().find(L'%'), std::wstring::npos);
    EXPECT_EQ(fs::file_size(first), 0u);
    write_file(first, "new");
    // The filled sibling replaces the destination, and the unused one is removed by hand so that
    // only the destination is listed.
    replace_file(first, destination);
    fs::remove(second);
    EXPECT_EQ(read_file(destination), "new");
    EXPECT_EQ(entries(temp.path()), std::vector<fs::path>{destination.filename()});
}

TEST(PrivateTempWindows, InsideTheUsersTemporaryFolderAndKept) {
    fs::path folder = private_temp_dir();
    // On Windows the folder has a fixed name under the user's temporary folder, and a second call
    // returns the same path.
    EXPECT_EQ(folder, fs::temp_directory_path() / L"velmora");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(private_temp_dir(), folder);
}

}  // namespace
}  // namespace velmora::test
