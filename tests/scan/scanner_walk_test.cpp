#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "common/verdict.h"
#include "scan/scanner.h"
#include "scan/sha256.h"
#include "storage/activity_log.h"
#include "support/data_dir_fixture.h"
#include "support/event_sink.h"
#include "support/open_files.h"
#include "support/stand_in.h"
#include "support/unprivileged.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

class ScannerWalk : public test::DataDirTest {
  protected:
    void SetUp() override {
        Scanner::heuristics = true;
        // No ClamAV in these walks: only the walk and the local rules are under test.
        no_tools_ = std::make_unique<test::ScopedEnv>("PATH", (root_ / "no-tools").string());
    }
    ScanDoneEvent scan(const fs::path& target, test::EventSink& sink) {
        Scanner scanner(sink.callback());
        scanner.scan(target);
        auto done = sink.of<ScanDoneEvent>();
        EXPECT_EQ(done.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<ScanDoneEvent>(sink.events().back())) << "done comes last";
        return done.empty() ? ScanDoneEvent{} : done.front();
    }
    std::set<fs::path> result_paths(const test::EventSink& sink) {
        std::set<fs::path> paths;
        for (const auto& r : sink.of<ResultEvent>()) {
            paths.insert(r.path);
        }
        return paths;
    }
    fs::path write_files(const std::string& folder, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            root_.write(fs::path(folder) / ("f" + std::to_string(i) + ".txt"), "x");
        }
        return root_ / folder;
    }
    std::unique_ptr<test::ScopedEnv> no_tools_;
};

TEST_F(ScannerWalk, EveryFileOnceWithItsDigestAndLinksToFoldersNotFollowed) {
    fs::path target = root_ / "target";
    root_.write("target/a.txt", "a");
    root_.write("target/sub/deeper/b.exe", "b");
    root_.write("outside/c.txt", "c");
    fs::create_directory_symlink(root_ / "outside", target / "to-outside");
    fs::create_directory_symlink(target, target / "sub" / "loop");
    fs::create_symlink(root_ / "outside" / "c.txt", target / "link-to-file.txt");
    ::mkfifo((target / "pipe").c_str(), 0600);  // would block a reader forever

    test::EventSink sink;
    ScanDoneEvent done = scan(target, sink);
    EXPECT_EQ(done.counted, 3);
    EXPECT_EQ(result_paths(sink), (std::set<fs::path>{target / "a.txt", target / "sub/deeper/b.exe",
                                                      target / "link-to-file.txt"}));
    for (const auto& r : sink.of<ResultEvent>()) {
        EXPECT_EQ(r.digest, *sha256(r.path));
        EXPECT_EQ(r.verdict, SAFE);
    }
}

TEST_F(ScannerWalk, AnEmptyFolderGivesOnlyDone) {
    fs::create_directories(root_ / "empty");
    test::EventSink sink;
    ScanDoneEvent done = scan(root_ / "empty", sink);
    EXPECT_EQ(sink.events().size(), 1u);
    EXPECT_EQ(done.counted + done.onedrive_skipped + done.locked_skipped, 0);
}

TEST_F(ScannerWalk, TheQuarantineIsNeverScanned) {
    // The data folder lies inside the scanned folder, as when the home folder is scanned.
    root_.write("data/velmora/quarantine/20250101-000000_x.exe.quarantined", "quarantined");
    root_.write("data/velmora/quarantine/nested/y.exe", "also inside");
    root_.write("data/other.txt", "scanned");
    test::EventSink sink;
    ScanDoneEvent done = scan(root_ / "data", sink);
    std::set<fs::path> seen = result_paths(sink);
    EXPECT_EQ(done.counted, static_cast<std::int64_t>(seen.size()));
    EXPECT_TRUE(seen.count(root_ / "data/other.txt"));
    for (const auto& p : seen) {
        EXPECT_EQ(p.string().find("/quarantine/"), std::string::npos) << p;
    }

    test::EventSink inside;
    EXPECT_EQ(scan(paths().QUARANTINE, inside).counted, 0);
    test::EventSink single;
    EXPECT_EQ(scan(paths().QUARANTINE / "20250101-000000_x.exe.quarantined", single).counted, 0);
}

TEST_F(ScannerWalk, ProfileHiveNamesAreOrdinaryFilesOnLinux) {
    root_.write("profile/NTUSER.DAT", "hive");
    test::EventSink sink;
    ScanDoneEvent done = scan(root_ / "profile", sink);
    EXPECT_EQ(done.counted, 1);
    EXPECT_EQ(done.locked_skipped, 0);
}

// How many files are read ahead of the report. One thread reads a file only after the row of the one
// before; several read up to a window ahead, so only the files beyond it are sure to be unread when
// the first row appears.
struct ReadAhead {
    std::size_t workers;
    std::size_t window;
};
const ReadAhead READ_AHEAD[] = {{1, 1}, {2, 2}};
constexpr std::size_t READ_AHEAD_FILES = 6;

TEST_F(ScannerWalk, AFileThatVanishesBeforeItsTurnGivesOneErrorAndTheWalkGoesOn) {
    VELMORA_REQUIRE_OWN_LOG();
    for (const ReadAhead& ahead : READ_AHEAD) {
        SCOPED_TRACE(ahead.workers);
        fs::path folder = write_files("vanishing" + std::to_string(ahead.workers), READ_AHEAD_FILES);
        const std::size_t files = READ_AHEAD_FILES;
        test::EventSink sink;
        Report record = sink.callback();
        Scanner scanner([&](UiEvent event) {
            // After the first result, the other files go away behind the walk's back.
            if (auto* r = std::get_if<ResultEvent>(&event)) {
                for (const auto& entry : fs::directory_iterator(folder)) {
                    if (entry.path() != r->path) {
                        fs::remove(entry.path());
                    }
                }
            }
            record(std::move(event));
        });
        scanner.workers = ahead.workers;
        scanner.window = ahead.window;
        scanner.scan(folder);
        std::size_t results = sink.of<ResultEvent>().size();
        EXPECT_GE(results, 1u);
        EXPECT_LE(results, ahead.window);
        auto errors = sink.of<ErrorEvent>();
        ASSERT_EQ(errors.size(), files - results);
        EXPECT_NE(errors[0].error.find("No such file"), std::string::npos) << errors[0].error;
        EXPECT_EQ(errors[0].extra, "");
        EXPECT_EQ(sink.of<ScanDoneEvent>().at(0).counted, static_cast<std::int64_t>(files));
        // Each also leaves its WARNING, the path and the error as the error event has them.
        std::string log = test::read_file(paths().LOG_FILE);
        for (const auto& error : errors) {
            EXPECT_NE(log.find(" WARNING Cannot scan " + error.path.string() + ": " + error.error + "\n"),
                      std::string::npos)
                << log;
        }
    }
}

// Someone who can write in a scanned folder swaps a listed file for a named pipe: opening a pipe
// waits for a writer, which would hold the scan (and its stop) forever.
TEST_F(ScannerWalk, AFileSwappedForAPipeAfterListingGivesAnErrorInsteadOfHanging) {
    for (const ReadAhead& ahead : READ_AHEAD) {
        SCOPED_TRACE(ahead.workers);
        fs::path folder = write_files("swapped" + std::to_string(ahead.workers), READ_AHEAD_FILES);
        const std::size_t files = READ_AHEAD_FILES;
        std::vector<fs::path> pipes;
        test::EventSink sink;
        Report record = sink.callback();
        Scanner scanner([&](UiEvent event) {
            if (auto* r = std::get_if<ResultEvent>(&event); r && pipes.empty()) {
                for (const auto& entry : fs::directory_iterator(folder)) {
                    if (entry.path() != r->path) {
                        fs::remove(entry.path());
                        ::mkfifo(entry.path().c_str(), 0644);
                        pipes.push_back(entry.path());
                    }
                }
            }
            record(std::move(event));
        });
        scanner.workers = ahead.workers;
        scanner.window = ahead.window;
        std::thread worker([&] { scanner.scan(folder); });
        bool finished = test::wait_until([&] { return !sink.of<ScanDoneEvent>().empty(); }, 30s);
        EXPECT_TRUE(finished) << "the walk waited for a writer on a pipe";
        while (!finished) {
            // Let a stuck walk go: a writer that closes at once gives each waiting open its end.
            for (const auto& pipe : pipes) {
                int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            finished = test::wait_until([&] { return !sink.of<ScanDoneEvent>().empty(); }, 100ms);
        }
        worker.join();
        ASSERT_EQ(pipes.size(), files - 1);
        std::size_t results = sink.of<ResultEvent>().size();
        EXPECT_GE(results, 1u);
        EXPECT_LE(results, ahead.window);
        auto errors = sink.of<ErrorEvent>();
        EXPECT_EQ(errors.size(), files - results);
        for (const auto& error : errors) {
            EXPECT_NE(std::find(pipes.begin(), pipes.end(), error.path), pipes.end()) << error.path;
        }
        EXPECT_EQ(sink.of<ScanDoneEvent>().at(0).counted, static_cast<std::int64_t>(files));
    }
}

TEST_F(ScannerWalk, ARefusedReadCountsAsLockedAndAnUnlistableFolderIsPassedOver) {
    root_.write("perm/readable.txt", "ok");
    root_.write("perm/secret.txt", "no");
    root_.write("perm/closed/hidden.txt", "never seen");
    test::give_to_unprivileged(root_.path());
    fs::permissions(root_ / "perm" / "secret.txt", fs::perms::none);
    fs::permissions(root_ / "perm" / "closed", fs::perms::none);

    int status = test::run_in_child([&] {
        init_storage();
        test::EventSink sink;
        Scanner scanner(sink.callback());
        scanner.scan(root_ / "perm");
        auto results = sink.of<ResultEvent>();
        auto done = sink.of<ScanDoneEvent>();
        if (results.size() != 1 || results[0].path != root_ / "perm" / "readable.txt")
            return 2;
        if (!sink.of<ErrorEvent>().empty())
            return 3;
        if (done.size() != 1 || done[0].counted != 2 || done[0].locked_skipped != 1)
            return 4;
        std::string log = test::read_file(*log_destination());
        if (log.find("INFO Skipped inaccessible file during scan: " +
                     (root_ / "perm" / "secret.txt").string()) == std::string::npos)
            return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(ScannerWalk, NamesThatAreNotTextAreReportedWithTheirExactPath) {
    fs::path odd = root_.path() / "odd" / "caf\xe9\nname.exe";
    fs::create_directories(odd.parent_path());
    test::write_file(odd, "x");
    test::EventSink sink;
    scan(root_ / "odd", sink);
    ASSERT_EQ(sink.of<ResultEvent>().size(), 1u);
    EXPECT_EQ(sink.of<ResultEvent>()[0].path.native(), odd.native());
}

TEST_F(ScannerWalk, AStopWhileHashingAHugeFileEndsTheWalkAtOnce) {
    fs::path big = root_ / "big" / "disk.img";
    fs::create_directories(big.parent_path());
    test::write_file(big, "");
    fs::resize_file(big, 64ULL << 30);  // sparse: hashing it whole would take half a minute
    test::EventSink sink;
    auto scanner = std::make_shared<Scanner>(sink.callback());
    std::thread worker([scanner, &big] { scanner->scan(big.parent_path()); });
    ASSERT_TRUE(test::wait_until([&] { return test::file_is_open_here(big); }));
    auto stopped_at = std::chrono::steady_clock::now();
    scanner->stop = true;
    ASSERT_TRUE(test::wait_until([&] { return !sink.of<ScanDoneEvent>().empty(); }, 2min));
    auto took = std::chrono::steady_clock::now() - stopped_at;
    worker.join();
    // Far below the half minute of the whole file, even on a busy machine under a sanitizer.
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(sink.of<ResultEvent>().empty());
    EXPECT_EQ(sink.of<ScanDoneEvent>()[0].counted, 1);  // the file stays counted
}

TEST_F(ScannerWalk, AStopBeforeTheNextFileEndsTheWalk) {
    for (int i = 0; i < 5; ++i) {
        root_.write("five/f" + std::to_string(i), "x");
    }
    test::EventSink sink;
    Report record = sink.callback();
    std::shared_ptr<Scanner> scanner;
    scanner = std::make_shared<Scanner>([&](UiEvent e) {
        record(std::move(e));
        scanner->stop = true;  // the user presses stop while the first row appears
    });
    scanner->scan(root_ / "five");
    EXPECT_EQ(sink.of<ResultEvent>().size(), 1u);
    EXPECT_EQ(sink.of<ScanDoneEvent>().at(0).counted, 1);
}

}  // namespace
}  // namespace velmora
