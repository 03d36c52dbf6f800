// The Windows folder walk of the monitors: every regular file with its size and its modification
// time in the 100-ns steps of the file system, hidden and read-only files included, names as the
// system spells them, and files that come and go during walks never hiding those that stay.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "monitors/folder_states.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// FILETIME counts 100-ns ticks since 1601.
constexpr std::int64_t TICKS_1601_TO_1970 = 116444736000000000LL;

std::map<fs::path, FileState> as_map(const Snapshot& snapshot) {
    std::map<fs::path, FileState> files;
    for (const auto& entry : snapshot) {
        files.emplace(fs::path(entry.path), entry.state);
    }
    return files;
}

// Sets the modification time to `ticks` since 1601 and returns it as nanoseconds since 1970.
std::int64_t set_write_ticks(const fs::path& file, std::int64_t ticks) {
    // FILE_WRITE_ATTRIBUTES is the only access SetFileTime needs here. The read and write sharing
    // modes let the file be opened while other handles to it are open.
    HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << file;
    // The 64-bit tick count is split into FILETIME's low and high 32-bit halves. For example, 2^32
    // + 5 ticks give a low half of 5 and a high half of 1.
    FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    // Null creation and access times leave those two untouched, so only the last-write time
    // changes.
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
    CloseHandle(handle);
    // The result is in the unit that FileState::mtime_ns is compared in. One tick past 1970 gives
    // (1) * 100 = 100 ns.
    return (ticks - TICKS_1601_TO_1970) * 100;
}

class FolderStatesWindows : public ::testing::Test {
  protected:
    // The walk goes through subfolders, as the nested files expected by these tests show.
    Snapshot tree(const fs::path& root) const {
        Snapshot snapshot;
        add_tree_states(root, snapshot);
        return snapshot;
    }
    TempDir dir;
};

TEST_F(FolderStatesWindows, SnapshotOfASmallTreeHoldsSizesAndHundredNanosecondTimes) {
    const std::int64_t base = TICKS_1601_TO_1970 + 17000000000000000LL;  // in 2023
    std::map<fs::path, FileState> expected;
    auto add = [&](const fs::path& relative, const std::string& content, std::int64_t ticks) {
        fs::path file = dir.write(relative, content);
        expected[file] = FileState{static_cast<std::int64_t>(content.size()), set_write_ticks(file, ticks)};
    };
    // This file is 5 bytes long and its time is one tick past the base, so a walk that rounds to
    // anything coarser than 100 ns would fail.
    add(L"letter.docx", "12345", base + 1);
    // The accented and Japanese characters check that names come back exactly as the system spells
    // them.
    add(L"Sub\\r\u00E9sum\u00E9 \u65E5\u672C.pdf", "xy", base + 1234567);
    // This file is empty, three folders deep, and dated 9999999 ticks (just under a second) before
    // the base. It must still appear, with size 0.
    add(L"Sub\\deeper\\still\\empty.txt", "", base - 9999999);
    // An empty folder adds no entry, so the expected map holds exactly the three files.
    fs::create_directories(dir / L"empty folder");

    auto files = as_map(tree(dir.path()));
    EXPECT_EQ(files, expected);

    // One tick later is a change.
    fs::path letter = dir / L"letter.docx";
    std::int64_t later = set_write_ticks(letter, base + 2);
    EXPECT_EQ(as_map(tree(dir.path())).at(letter), (FileState{5, later}));
    // Moving the file's time on by one tick must move mtime_ns by exactly 100.
    EXPECT_EQ(later - expected[letter].mtime_ns, 100);
}

TEST_F(FolderStatesWindows, SizesBeyondFourGigabytesAreWhole) {
    // The file is created empty and then grown through its own handle, so no gigabytes are
    // written.
    fs::path big = dir.write(L"disk image.vhd", "");
    HANDLE handle = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // Sparse on the host: the file claims the size without taking the space.
    DWORD returned = 0;
    // The result is not checked. SetEndOfFile below sets the size whether or not the file became
    // sparse.
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER size;
    // 5 GiB + 7 is 5368709127 bytes. Read through the low 32 bits alone, it would be 1073741831.
    size.QuadPart = (5LL << 30) + 7;
    // Moving the pointer to the size and ending the file there makes its length exactly that size.
    ASSERT_TRUE(SetFilePointerEx(handle, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(handle));
    CloseHandle(handle);

    Snapshot snapshot = tree(dir.path());
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].state.size, (5LL << 30) + 7);
}

TEST_F(FolderStatesWindows, HiddenSystemAndReadOnlyFilesCountLikeAnyOther) {
    struct Case {
        const wchar_t* name;
        DWORD attributes;
    };
    // The cases cover hidden together with system, read-only, a hidden name beginning with "~$",
    // and a plain archive flag.
    const Case cases[] = {{L"desktop.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
                          {L"locked.pdf", FILE_ATTRIBUTE_READONLY},
                          {L"~$draft.docx", FILE_ATTRIBUTE_HIDDEN},
                          {L"archive.zip", FILE_ATTRIBUTE_ARCHIVE}};
    for (const Case& c : cases) {
        fs::path file = dir.write(fs::path(L"Documents") / c.name, "data");
        // Attributes are set only after the content is written, since a read-only file could not
        // be written afterwards.
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), c.attributes)) << file;
    }
    fs::path hidden_folder = dir / L"Documents" / L".hidden folder";
    dir.write(L"Documents\\.hidden folder\\inside.txt", "x");
    // The file inside this folder was written before the folder was hidden. It must still be
    // walked, because a hidden folder's content counts too.
    ASSERT_TRUE(SetFileAttributesW(hidden_folder.c_str(), FILE_ATTRIBUTE_HIDDEN));

    auto files = as_map(tree(dir / L"Documents"));
    // The four files plus inside.txt make five; folders themselves are never entries.
    EXPECT_EQ(files.size(), 5u);
    for (const Case& c : cases) {
        EXPECT_EQ(files.count(dir / L"Documents" / c.name), 1u) << c.name;
    }
    EXPECT_EQ(files.count(hidden_folder / L"inside.txt"), 1u);
    for (const Case& c : cases) {
        // This clears the read-only, system and hidden flags again, so they do not stay on the
        // files after the test.
        SetFileAttributesW((dir / L"Documents" / c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(FolderStatesWindows, ARootWithATrailingBackslashGivesTheSamePaths) {
    dir.write(L"Downloads\\setup.exe", "MZ");
    dir.write(L"Downloads\\sub\\inner.exe", "MZ");
    Snapshot plain;
    add_folder_states(dir / L"Downloads", plain);
    Snapshot trailing;
    // The root is joined as text so that it really ends in a backslash. The paths it yields must
    // match the plain root's, with no doubled separator.
    add_folder_states(dir.path().native() + L"\\Downloads\\", trailing);
    // add_folder_states lists only the folder's own files: inner.exe, one level down, is not
    // included.
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(fs::path(plain[0].path), dir / L"Downloads" / L"setup.exe");
    EXPECT_EQ(as_map(trailing), as_map(plain));
}

TEST_F(FolderStatesWindows, FilesDeletedDuringWalksNeverHideTheFilesThatStay) {
    for (int i = 0; i < 200; ++i) {
        dir.write(L"stable\\s" + std::to_wstring(i), "x");
    }
    std::atomic<bool> done{false};
    // Each round writes churn(round % 64) and removes churn((round + 32) % 64). Round 0, for
    // example, writes churn0 and removes churn32. About 32 churn files keep appearing and
    // vanishing while the walks run.
    std::thread churn([&] {
        for (int round = 0; !done; ++round) {
            write_file(dir / L"stable" / (L"churn" + std::to_wstring(round % 64)), "y");
            std::error_code ec;
            fs::remove(dir / L"stable" / (L"churn" + std::to_wstring((round + 32) % 64)), ec);
        }
    });
    // A file that vanishes between being listed and being read must be skipped, not end the walk.
    // So every one of the 50 walks must still hold all 200 stable files.
    for (int walk = 0; walk < 50; ++walk) {
        auto files = as_map(tree(dir.path()));
        int stable = 0;
        for (int i = 0; i < 200; ++i) {
            stable += static_cast<int>(files.count(dir / L"stable" / (L"s" + std::to_wstring(i))));
        }
        ASSERT_EQ(stable, 200) << "walk " << walk;
    }
    // The churn loop only ends when done is set, so done must be set before join.
    done = true;
    churn.join();
}

}  // namespace
}  // namespace velmora::test
