#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "cleaner/cleaner.h"
#include "cleaner/duplicates.h"
#include "support/event_sink.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include "storage/activity_log.h"
#include "support/unprivileged.h"
#endif

namespace fs = std::filesystem;

namespace velmora {
namespace {

using Paths = std::vector<fs::path>;

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937_64 random(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) {
        b = static_cast<char>(random());
    }
    return bytes;
}

class Duplicates : public ::testing::Test {
  protected:
    fs::path write(const fs::path& relative, const std::string& content) const {
        return dir_.write(relative, content);
    }
    Paths find(const fs::path& folder) {
        test::EventSink sink;
        Cleaner(sink.callback()).find_duplicates(folder);
        auto events = sink.events();
        EXPECT_EQ(events.size(), 1u);
        auto done = sink.of<DuplicatesDoneEvent>();
        return done.empty() ? Paths{} : done[0].duplicates;
    }
    Paths find() { return find(dir_.path()); }
    test::TempDir dir_;
};

TEST_F(Duplicates, TheFirstPathInCharacterOrderIsKept) {
    write("a/x.bin", "same content");
    write("b/x.bin", "same content");
    write("A.bin", "same content");
    write("z/a.dat", "other");
    write("z/B.dat", "other");
    // A.bin sorts first on both systems: upper-case letters before lower-case ones on Linux, and
    // "a.bin" before "a\\x.bin" without case on Windows.
#ifdef _WIN32
    EXPECT_EQ(find(), (Paths{dir_ / "a/x.bin", dir_ / "b/x.bin", dir_ / "z/B.dat"}));
#else
    EXPECT_EQ(find(), (Paths{dir_ / "a/x.bin", dir_ / "b/x.bin", dir_ / "z/a.dat"}));
#endif
}

TEST_F(Duplicates, EmptyFilesAndFilesOfOnlyEqualSizeAreNeverReported) {
    write("empty1", "");
    write("empty2", "");
    write("sub/empty3", "");
    write("p", "abcd");
    write("q", "abce");
    EXPECT_EQ(find(), Paths{});
}

// Files of one size that differ somewhere: at the very start, where the first block ends, in
// a later block, only in the last byte. Each is checked against an identical pair of the same shape.
TEST_F(Duplicates, DifferencesAnywhereInTheFileAreFound) {
    constexpr std::size_t MiB = 1 << 20;
    struct Case {
        std::size_t size;
        std::size_t differs_at;
    };
    for (const Case& c : std::vector<Case>{{10, 0},
                                           {4096, 4095},
                                           {4097, 4096},
                                           {5000, 4096},
                                           {MiB + 4096, MiB + 4095},
                                           {MiB + 4097, MiB + 4096},
                                           {3 * MiB + 17, 3 * MiB + 16},
                                           {3 * MiB + 17, 2 * MiB + 12345}}) {
        test::TempDir dir;
        std::string base = random_bytes(c.size, static_cast<unsigned>(c.size));
        std::string other = base;
        other[c.differs_at] = static_cast<char>(other[c.differs_at] ^ 0x5a);
        dir.write("1-base", base);
        dir.write("2-other", other);
        dir.write("3-base-copy", base);
        dir.write("4-other-copy", other);
        dir.write("5-alone", [&] {
            std::string alone = base;
            alone[c.size / 2] = static_cast<char>(alone[c.size / 2] ^ 0x11);
            return alone;
        }());
        std::vector<std::vector<fs::path>> expected{{dir / "1-base", dir / "3-base-copy"},
                                                    {dir / "2-other", dir / "4-other-copy"}};
        for (unsigned threads : {1u, 2u}) {
            EXPECT_EQ(duplicate_groups(dir.path(), threads), expected)
                << "size " << c.size << ", differing at " << c.differs_at << ", threads " << threads;
        }
        EXPECT_EQ(find(dir.path()), (Paths{dir / "3-base-copy", dir / "4-other-copy"}));
    }
}

#ifndef _WIN32  // links need extra rights on Windows
TEST_F(Duplicates, ALinkBesideItsTargetIsNoCopyAndLinkedFoldersAreNotEntered) {
    write("file.bin", "content");
    fs::create_symlink(dir_ / "file.bin", dir_ / "link.bin");
    test::TempDir elsewhere;
    elsewhere.write("one", "twin");
    elsewhere.write("two", "twin");
    fs::create_directory_symlink(elsewhere.path(), dir_ / "folder-link");
    EXPECT_EQ(find(), Paths{});
}
#else
TEST_F(Duplicates, ALinkBesideItsTargetIsNoCopy) {
    fs::path target = write("file.bin", "content");
    // The link sorts first: taken for a copy, it would send the file itself to the Recycle Bin.
    fs::path link = dir_ / "a-link.bin";
    bool made =
        CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    DWORD attributes = GetFileAttributesW(link.c_str());
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        GTEST_SKIP() << "no symbolic links here (they need developer mode; Wine makes none)";
    }
    EXPECT_EQ(find(), Paths{});
}
#endif

// Two paths of one file (a hard link here; a bind mount gives the same) are no copies of each
// other: moving the "copy" would free nothing, or take the kept file with it.
TEST_F(Duplicates, TwoPathsOfOneFileAreNeverOfferedAsACopy) {
    fs::path kept = write("a/file.bin", "the same bytes");
    fs::create_hard_link(kept, dir_ / "b-link.bin");
    EXPECT_EQ(find(), Paths{});

    fs::path copy = write("c/copy.bin", "the same bytes");
    fs::create_hard_link(copy, dir_ / "d-link.bin");
    EXPECT_EQ(find(), Paths{copy}) << "one path of the real copy, never a second name of the kept file";
}

TEST_F(Duplicates, OrderedBySizeGroupAsFirstMetThenByDigestGroupThenPath) {
    // The walk lists a folder's files before its sub-folders, so size 5 is met first.
    write("x2", "five!");
    write("x1", "five!");
    write("sub/z", "seven!!");
    write("sub/W", "SEVEN!!");
    write("sub/y", "seven!!");
    write("sub/V", "SEVEN!!");
    write("sub/deeper/u", "five!");
    // sub/deeper/u sorts before x1 and stays; the digest group of V and W comes first because V
    // sorts before y.
    EXPECT_EQ(find(), (Paths{dir_ / "x1", dir_ / "x2", dir_ / "sub/W", dir_ / "sub/z"}));
}

TEST_F(Duplicates, AMissingFolderOrNoDuplicatesGivesAnEmptyList) {
    EXPECT_EQ(find(dir_ / "missing"), Paths{});
    write("a", "1");
    write("b", "22");
    EXPECT_EQ(find(), Paths{});
}

TEST_F(Duplicates, ManyDifferentFilesAfterOneCommonStartStillPairUp) {
    // Twelve files share their start and then go ten different ways: more ways than are told
    // apart side by side, so some files are hashed on alone and must still find their copy.
    const std::string start = random_bytes(4096, 1);
    const std::string tail = random_bytes(10, 2);
    std::vector<fs::path> files;
    for (int way : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 0}) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02zu", files.size());
        files.push_back(write(name, start + random_bytes(1 << 20, 100 + way) + tail));
    }
    for (unsigned threads : {1u, 2u}) {
        EXPECT_EQ(duplicate_groups(dir_.path(), threads),
                  (std::vector<std::vector<fs::path>>{{files[0], files[11]}, {files[9], files[10]}}));
    }
}

TEST_F(Duplicates, ManyFilesOfOneSizeBeyondTheOpenFileLimit) {
    // More files than are kept open at once, sharing their first block and more, in two sets.
    constexpr std::size_t size = (1 << 20) + 100;
    std::string first = random_bytes(size, 7);
    std::string second = first;
    second[size - 1] = static_cast<char>(second[size - 1] ^ 1);
    std::vector<fs::path> first_set, second_set;
    for (int i = 0; i < 70; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d", i);
        (i % 2 ? second_set : first_set).push_back(write(name, i % 2 ? second : first));
    }
    EXPECT_EQ(duplicate_groups(dir_.path()), (std::vector<std::vector<fs::path>>{first_set, second_set}));
}

#ifndef _WIN32
// The bytes this process has read through read() so far (all its threads).
std::uint64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

TEST_F(Duplicates, NoByteIsReadTwiceAndUniqueSizesAreNotRead) {
    // Every file of a shared size here has a twin or differs only in its last byte, so each must be
    // read to its end once: the bytes read are the bytes of these files, and no more.
    constexpr std::size_t MiB = 1 << 20;
    std::uint64_t shared_sizes = 0;
    auto add = [&](const std::string& name, const std::string& content) {
        write(name, content);
        shared_sizes += content.size();
    };
    std::string big = random_bytes(3 * MiB + 17, 1);
    add("big/copy1", big);
    add("big/copy2", big);
    big.back() = static_cast<char>(big.back() ^ 0x33);
    add("big/last-byte-differs", big);
    // One common start, then more ways than are followed side by side, each way twice.
    const std::string start = random_bytes(4096, 2);
    for (int way = 0; way < 10; ++way) {
        std::string content = start + random_bytes(MiB / 4, 100 + way);
        add("ways/" + std::to_string(way) + "a", content);
        add("ways/" + std::to_string(way) + "b", content);
    }
    // More files of one size than are kept open at once.
    const std::string many = random_bytes(MiB + 100, 3);
    for (int i = 0; i < 66; ++i) {
        add("many/f" + std::to_string(i), many);
    }
    // A file that shares its size with no other is never opened.
    write("alone.bin", random_bytes(5 * MiB, 4));

    for (unsigned threads : {1u, 2u}) {
        std::uint64_t before = bytes_read();
        auto sets = duplicate_groups(dir_.path(), threads);
        std::uint64_t read = bytes_read() - before;
        EXPECT_EQ(sets.size(), 12u) << "threads " << threads;
        EXPECT_GE(read, shared_sizes) << "threads " << threads;
        EXPECT_LE(read, shared_sizes + 64 * 1024)
            << "threads " << threads << ": " << read << " bytes read for " << shared_sizes
            << " bytes of files that share a size";
    }
}

// A search that fails (no memory for it) is reported and logged, never shown as "Found 0".
TEST_F(Duplicates, ASearchWithoutMemoryIsReportedAsFailedAndLogged) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves terabytes of address space: no address-space limit fits it";
#endif
    if (log_destination()) {
        GTEST_SKIP() << "an earlier test in this process chose the log file";
    }
    write("a", "same");
    write("b", "same");
    fs::path log = dir_ / "velmora.log";
    int status = test::run_in_child(
        [&] {
            set_log_destination(log);
            test::EventSink sink;
            Cleaner cleaner(sink.callback());
            // The hashing buffers no longer fit: the search itself can still walk and report.
            rlimit limit{};
            std::ifstream statm("/proc/self/statm");
            std::size_t pages = 0;
            statm >> pages;
            limit.rlim_cur = limit.rlim_max =
                pages * static_cast<std::size_t>(::getpagesize()) + (512u << 10);
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                return 3;
            }
            cleaner.find_duplicates(dir_.path());
            auto done = sink.of<DuplicatesDoneEvent>();
            if (done.size() != 1 || done[0].error.empty()) {
                return 2;
            }
            return done[0].error.rfind("Duplicate search ", 0) == 0 ? 0 : 4;
        },
        false);
    EXPECT_EQ(status, 0);
    std::string text = test::read_file(log);
    EXPECT_NE(text.find(" WARNING Duplicate search in " + dir_.path().string() + " failed: "),
              std::string::npos)
        << text;
}

TEST_F(Duplicates, AnUnreadableFileIsLeftOut) {
    write("a", "same");
    write("b", "same");
    write("c", "same");
    write("closed/d", "same");
    test::give_to_unprivileged(dir_.path());
    fs::permissions(dir_ / "a", fs::perms::none);
    fs::permissions(dir_ / "closed", fs::perms::none);
    int status = test::run_in_child([&] {
        Paths found = find();
        return found == Paths{dir_ / "c"} ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "a cannot be read, closed/ cannot be listed: b stays, c is its copy";
}
#endif

}  // namespace
}  // namespace velmora
