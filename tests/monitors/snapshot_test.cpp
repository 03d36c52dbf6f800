/*
 * Tests Snapshot, a list of path texts with their FileState (size and modification time in
 * nanoseconds) that keeps insertion order and finds entries by path. It also tests the functions
 * that fill a snapshot from disk: add_tree_states walks a folder and everything below it, and
 * add_folder_states takes only its top-level files. The POSIX-only tests check links, named pipes,
 * unreadable folders, nanosecond times and files deleted while a walk runs.
 */
#include "monitors/snapshot.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "monitors/folder_states.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/unprivileged.h"
#endif

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// A path's native form supplies the snapshot's key text without any conversion.
Snapshot::text text_of(const fs::path& path) {
    return path.native();
}

// A map makes checks independent of order; emplace keeps the first state if a path repeats.
std::map<fs::path, FileState> as_map(const Snapshot& snapshot) {
    std::map<fs::path, FileState> files;
    for (const auto& entry : snapshot) {
        files.emplace(fs::path(entry.path), entry.state);
    }
    return files;
}

// Both misses matter: f is a prefix of every key and f20000 is one past the last, so lookup must
// match the whole path.
TEST(Snapshot, KeepsInsertionOrderAndFindsEveryPath) {
    Snapshot snapshot;
    EXPECT_EQ(snapshot.find(text_of("/none")), nullptr);
    const int count = 20000;
    for (int i = 0; i < count; ++i) {
        // The time i*1000+7 differs from the size i, so a swapped field would be caught.
        snapshot.add(text_of("/home/u/Documents/f" + std::to_string(i)), FileState{i, i * 1000LL + 7});
    }
    ASSERT_EQ(snapshot.size(), static_cast<std::size_t>(count));
    int index = 0;
    for (const auto& entry : snapshot) {
        ASSERT_EQ(fs::path(entry.path), fs::path("/home/u/Documents/f" + std::to_string(index)));
        ASSERT_EQ(entry.state, (FileState{index, index * 1000LL + 7}));
        ++index;
    }
    for (int i = 0; i < count; ++i) {
        const FileState* state = snapshot.find(text_of("/home/u/Documents/f" + std::to_string(i)));
        ASSERT_NE(state, nullptr) << i;
        ASSERT_EQ(state->size, i);
    }
    EXPECT_EQ(snapshot.find(text_of("/home/u/Documents/f")), nullptr);
    EXPECT_EQ(snapshot.find(text_of("/home/u/Documents/f20000")), nullptr);
}

TEST(Snapshot, SecondAddOfAPathKeepsTheFirstState) {
    Snapshot snapshot;
    snapshot.add(text_of("/a"), FileState{1, 1});
    // The second add of the same path is dropped rather than replacing the first state.
    snapshot.add(text_of("/a"), FileState{2, 2});
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(*snapshot.find(text_of("/a")), (FileState{1, 1}));
}

TEST(Snapshot, StaysSmallForLargeTrees) {
    Snapshot snapshot;
    // The index divided by 100 puts 100 files in each of 1000 folders, giving long shared
    // prefixes.
    for (int i = 0; i < 100000; ++i) {
        snapshot.add(text_of("/home/user/Documents/folder" + std::to_string(i / 100) + "/file" +
                             std::to_string(i) + ".txt"),
                     FileState{i, i});
    }
    // Two of these are what the shield holds at once.
    EXPECT_LT(snapshot.memory_bytes(), 20u * 1024 * 1024);
}

class FolderStatesTest : public ::testing::Test {
  protected:
    Snapshot tree() const {
        Snapshot snapshot;
        add_tree_states(dir.path(), snapshot);
        return snapshot;
    }
    TempDir dir;
};

// A hidden file and an empty file both count, and an empty folder adds nothing, which gives four
// entries.
TEST_F(FolderStatesTest, TreeHoldsEveryRegularFileBelowWithSizeAndTime) {
    dir.write("a.txt", "12345");
    dir.write(".hidden", "");
    dir.write("sub/b.bin", "xy");
    dir.write("sub/deeper/still/c", "abc");
    fs::create_directories(dir / "empty");
    set_mtime(dir / "a.txt", 1700000000);

    auto files = as_map(tree());
    ASSERT_EQ(files.size(), 4u);
    // The time set in seconds is stored in nanoseconds: 1700000000 times 1000000000.
    EXPECT_EQ(files.at(dir / "a.txt"), (FileState{5, 1700000000LL * 1'000'000'000}));
    EXPECT_EQ(files.at(dir / ".hidden").size, 0);
    EXPECT_EQ(files.at(dir / "sub" / "b.bin").size, 2);
    EXPECT_EQ(files.at(dir / "sub" / "deeper" / "still" / "c").size, 3);
}

TEST_F(FolderStatesTest, FilesOfAFolderComeBeforeItsSubfolders) {
    dir.write("z-last-name.txt", "x");
    dir.write("a-sub/inner.txt", "x");
    Snapshot snapshot = tree();
    ASSERT_EQ(snapshot.size(), 2u);
    // a-sub sorts before z-last-name, yet the file comes first, so a folder's own files come
    // before its subfolders rather than in name order.
    EXPECT_EQ(fs::path(snapshot[0].path), dir / "z-last-name.txt");
}

TEST_F(FolderStatesTest, FolderStatesTakeTheTopLevelOnly) {
    dir.write("top.exe", "x");
    dir.write("sub/inner.exe", "x");
    Snapshot snapshot;
    add_folder_states(dir.path(), snapshot);
    auto files = as_map(snapshot);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.count(dir / "top.exe"));
}

TEST_F(FolderStatesTest, MissingRootGivesNothing) {
    Snapshot snapshot;
    add_tree_states(dir / "missing", snapshot);
    add_folder_states(dir / "missing", snapshot);
    // A root that is missing or that is a plain file gives no entries.
    add_tree_states(dir.write("plain-file", "x"), snapshot);
    EXPECT_TRUE(snapshot.empty());
}

#ifndef _WIN32
TEST_F(FolderStatesTest, StateCarriesNanosecondsOfTheModificationTime) {
    fs::path file = dir.write("a", "x");
    // UTIME_OMIT leaves the access time alone and changes only the modification time.
    timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    Snapshot before = tree();
    times[1].tv_nsec = 123456790;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    Snapshot after = tree();
    // The time 1700000000 s plus 123456789 ns is stored as one nanosecond count.
    EXPECT_EQ(before[0].state.mtime_ns, 1700000000123456789LL);
    // A difference of 1 ns must change the state, so comparisons use the full nanosecond time.
    EXPECT_NE(before[0].state, after[0].state);
}

TEST_F(FolderStatesTest, LinkToAFileCountsAsThatFileAndLinksToFoldersAreNotFollowed) {
    fs::path target = dir.write("outside/target.bin", "target bytes");
    fs::create_directories(dir / "watched" / "real");
    dir.write("watched/real/inside.txt", "x");
    fs::create_symlink(target, dir / "watched" / "file-link");
    fs::create_directory_symlink(dir / "outside", dir / "watched" / "folder-link");
    fs::create_directory_symlink(dir / "watched", dir / "watched" / "real" / "loop");
    ASSERT_EQ(::mkfifo((dir / "watched" / "pipe").c_str(), 0600), 0);

    Snapshot snapshot;
    add_tree_states(dir / "watched", snapshot);
    auto files = as_map(snapshot);
    // Only file-link, sized as its 12-byte target, and inside.txt are entries; folder-link and the
    // loop back to watched are not followed, and the pipe is not a regular file.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at(dir / "watched" / "file-link").size, 12);
    EXPECT_TRUE(files.count(dir / "watched" / "real" / "inside.txt"));
}

TEST_F(FolderStatesTest, RootThatIsALinkToAFolderIsWalked) {
    dir.write("real-documents/letter.txt", "x");
    fs::create_directory_symlink(dir / "real-documents", dir / "Documents");
    Snapshot snapshot;
    add_tree_states(dir / "Documents", snapshot);
    ASSERT_EQ(snapshot.size(), 1u);
    // The entry's path keeps the link's name rather than the target's.
    EXPECT_EQ(fs::path(snapshot[0].path), dir / "Documents" / "letter.txt");
}

TEST_F(FolderStatesTest, EntryThatCannotBeExaminedIsSkippedAndTheRestOfItsFolderKept) {
    // A link whose target is gone is listed but cannot be examined, as a file deleted mid-walk.
    for (int i = 0; i < 50; ++i) {
        dir.write("f" + std::to_string(i), "x");
    }
    fs::create_symlink(dir / "vanished", dir / "dangling");
    EXPECT_EQ(tree().size(), 50u);
}

TEST_F(FolderStatesTest, FolderThatCannotBeListedIsSkippedAndTheWalkGoesOn) {
    dir.write("a/before.txt", "x");
    dir.write("b/secret/hidden.txt", "x");
    dir.write("c/after.txt", "x");
    fs::permissions(dir / "b" / "secret", fs::perms::none);
    // The walk runs in a child, because a privileged process could list the locked folder.
    int status = run_in_child([&] {
        auto files = as_map(tree());
        bool ok = files.size() == 2 && files.count(dir / "a" / "before.txt") &&
                  files.count(dir / "c" / "after.txt");
        return ok ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(FolderStatesTest, FilesDeletedDuringWalksNeverHideTheFilesThatStay) {
    for (int i = 0; i < 300; ++i) {
        dir.write("stable/s" + std::to_string(i), "x");
    }
    std::atomic<bool> done{false};
    // The thread keeps creating and deleting churn files in the same folder while the walks run.
    std::thread churn([&] {
        for (int round = 0; !done; ++round) {
            fs::path file = dir / "stable" / ("churn" + std::to_string(round % 64));
            write_file(file, "y");
            std::error_code ec;
            // The error code makes removal of a file that is not there yet a no-op instead of an
            // exception.
            fs::remove(dir / "stable" / ("churn" + std::to_string((round + 32) % 64)), ec);
        }
    });
    for (int walk = 0; walk < 100; ++walk) {
        auto files = as_map(tree());
        int stable = 0;
        for (int i = 0; i < 300; ++i) {
            stable += static_cast<int>(files.count(dir / "stable" / ("s" + std::to_string(i))));
        }
        // Each of the 100 walks must see all 300 stable files, whatever the churn deleted during
        // that walk.
        ASSERT_EQ(stable, 300) << "walk " << walk;
    }
    done = true;
    churn.join();
}
#endif

}  // namespace
}  // namespace velmora::test
