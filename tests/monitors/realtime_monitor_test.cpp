/*
 * Tests the monitor that watches the top level of the home folder's Downloads and Desktop and
 * posts a RealtimeAlertEvent for a risky file once it has stayed unchanged between two polls. Most
 * tests step the polls one at a time through the fixture's stepper and then read the events
 * collected by the sink. An alert carries the file's path, its verdict other than SAFE, its
 * SHA-256 digest and the monitor that posted it. Scanner::heuristics is a static switch shared
 * with the running monitor, so the fixture restores it after each test.
 */
#include "monitors/realtime_monitor.h"

#include <gtest/gtest.h>
#include <map>

#include <random>
#include <string>

#include "common/path_text.h"
#include "monitor_fixture.h"
#include "scan/scanner.h"
#include "scan/sha256.h"
#include "storage/json_file.h"
#include "storage/storage_init.h"
#include "support/temp_dir.h"
#ifndef _WIN32
#include "support/unprivileged.h"
#endif

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Bytes with an entropy near 8 bits per byte: a risky file of these is classified REVIEW.
std::string random_bytes(std::size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on every run, and different seeds give different content,
    // so files written with different seeds have different digests.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) {
        // Each draw contributes only its low 8 bits, so every byte value from 0 to 255 is equally
        // likely.
        byte = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

class RealtimeTest : public MonitorTest {
  protected:
    // Both watched folders exist before any monitor starts, because folders() lists only folders
    // that exist.
    RealtimeTest() {
        fs::create_directories(downloads());
        fs::create_directories(desktop());
    }
    // A test that turns heuristics off would otherwise leave it off for every later test in the
    // process.
    ~RealtimeTest() override { Scanner::heuristics = true; }

    fs::path downloads() const { return home() / "Downloads"; }
    fs::path desktop() const { return home() / "Desktop"; }

    // A monitor on the home folder's Downloads and Desktop whose polls the test steps; returns once
    // it has taken its first snapshot.
    std::shared_ptr<RealtimeMonitor> start_monitor() {
        // With paced_by, the monitor uses the stepper's wait, so a poll runs only when the test
        // steps it.
        auto monitor = started(
            RealtimeMonitor::create(sink.callback(), paced_by<RealtimeMonitorOptions>(stepper.wait())));
        // ready returns once the first snapshot is taken; files written before that count as
        // present at start and are never classified.
        EXPECT_TRUE(stepper.ready(*monitor));
        return monitor;
    }

    fs::path write(const fs::path& file, const std::string& content) const {
        // Paths such as tools/setup.exe need their subfolder created first.
        fs::create_directories(file.parent_path());
        write_file(file, content);
        return file;
    }

    std::vector<RealtimeAlertEvent> alerts() const { return sink.of<RealtimeAlertEvent>(); }
};

// The first poll only records the new file; the second finds the same state and classifies it; the
// third shows that an unchanged state is not classified again.
TEST_F(RealtimeTest, SettledRiskyFileIsClassifiedAtTheSecondPoll) {
    auto monitor = start_monitor();
    fs::path setup = write(downloads() / "setup.exe", random_bytes(64 * 1024, 1));

    ASSERT_TRUE(stepper.step(*monitor));  // noticed
    EXPECT_TRUE(alerts().empty());
    ASSERT_TRUE(stepper.step(*monitor));  // unchanged for one interval: classified

    auto found = alerts();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, setup);
    EXPECT_EQ(found[0].verdict, "REVIEW");
    EXPECT_EQ(found[0].digest, sha256(setup).value());
    EXPECT_EQ(found[0].monitor, monitor);

    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_EQ(alerts().size(), 1u) << "a file is classified once per state";
}

TEST_F(RealtimeTest, GrowingFileIsClassifiedOnlyOnceItStopsChanging) {
    auto monitor = start_monitor();
    fs::path download = downloads() / "installer.msi";
    std::string content;
    // Each round appends 16 KiB, so the size is 16, 32, 48 and then 64 KiB at successive polls and
    // the file never looks settled.
    for (unsigned round = 0; round < 4; ++round) {
        content += random_bytes(16 * 1024, round);
        write(download, content);
        ASSERT_TRUE(stepper.step(*monitor));
        EXPECT_TRUE(alerts().empty()) << "classified while still growing, round " << round;
    }
    // This fifth poll is the first to see the same 64 KiB state twice.
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].digest, sha256(download).value());
}

// notes.txt has no risky extension, files in subfolders are ignored, and Documents is not watched,
// so only launch.ps1 qualifies.
TEST_F(RealtimeTest, OnlyRiskyFilesDirectlyInsideTheWatchedFoldersAreClassified) {
    auto monitor = start_monitor();
    std::string payload = random_bytes(64 * 1024, 2);
    write(downloads() / "notes.txt", payload);
    write(downloads() / "tools" / "setup.exe", payload);
    write(desktop() / "games" / "deep" / "run.bat", payload);
    write(home() / "Documents" / "macro.docm", payload);
    fs::path flagged = write(desktop() / "launch.ps1", payload);

    // Three polls cover noticing and settling, with one poll to spare.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stepper.step(*monitor));
    }
    auto found = alerts();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, flagged);
}

TEST_F(RealtimeTest, PostsOnlyVerdictsOtherThanSafeWithTheirDigests) {
    std::string listed_content = "plain bytes whose digest is on the signature list";
    // Storage is set up before the signature list is written to its path.
    init_storage();
    {
        TempDir scratch;
        // The digest is taken from a copy in a scratch folder, so only its value reaches the list;
        // listed.vbs then matches it even though its bytes have low entropy.
        fs::path digest_source = scratch.write("listed", listed_content);
        write_json_file(paths().SIGNATURES, Json{{"hashes", Json::array({sha256(digest_source).value()})}});
    }
    auto monitor = start_monitor();
    // Low-entropy bytes with one ordinary risky extension give SAFE, which posts nothing.
    write(downloads() / "plain.exe", "MZ plain, low entropy program bytes");
    fs::path review = write(downloads() / "packed.scr", random_bytes(64 * 1024, 3));
    fs::path threat = write(desktop() / "listed.vbs", listed_content);
    // The double extension alone gives REVIEW, even though the bytes have low entropy.
    fs::path double_extension = write(desktop() / "invoice.pdf.exe", "MZ low entropy too");
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));

    std::map<fs::path, RealtimeAlertEvent> by_path;
    // Keying by path makes the checks independent of the order in which alerts were posted.
    for (const auto& alert : alerts()) {
        by_path.emplace(alert.path, alert);
    }
    ASSERT_EQ(by_path.size(), 3u) << "plain.exe is SAFE and posts nothing";
    EXPECT_EQ(by_path.at(review).verdict, "REVIEW");
    EXPECT_EQ(by_path.at(threat).verdict, "THREAT");
    EXPECT_EQ(by_path.at(threat).digest, sha256(threat).value());
    EXPECT_EQ(by_path.at(double_extension).verdict, "REVIEW");
}

TEST_F(RealtimeTest, HeuristicsSwitchAppliesToTheRunningMonitorAtOnce) {
    auto monitor = start_monitor();
    // The switch is read when a file is classified, so the already running monitor sees the
    // change.
    Scanner::heuristics = false;
    write(downloads() / "packed.exe", random_bytes(64 * 1024, 4));
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_TRUE(alerts().empty());

    Scanner::heuristics = true;
    // packed.exe keeps its classified state and is not classified again after the switch comes
    // back on, so only the new file alerts.
    fs::path again = write(downloads() / "packed2.exe", random_bytes(64 * 1024, 5));
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].path, again);
}

TEST_F(RealtimeTest, FileChangedAfterItsClassificationIsClassifiedAgain) {
    auto monitor = start_monitor();
    fs::path tool = write(downloads() / "tool.exe", random_bytes(64 * 1024, 6));
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_EQ(alerts().size(), 1u);

    // The new content is 80 KiB, so the size differs from the classified state and the file goes
    // through noticing and settling again.
    write(tool, random_bytes(80 * 1024, 7));
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    auto found = alerts();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].digest, sha256(tool).value());
    EXPECT_NE(found[1].digest, found[0].digest);
}

TEST_F(RealtimeTest, FileGoneBeforeItSettledIsNotClassified) {
    auto monitor = start_monitor();
    fs::path gone = write(downloads() / "setup.exe", random_bytes(64 * 1024, 8));
    ASSERT_TRUE(stepper.step(*monitor));
    // The file disappears between noticing and settling; the monitor must neither alert nor stop.
    fs::remove(gone);
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(monitor->running());
}

TEST_F(RealtimeTest, FilesPresentAtStartAreNotClassified) {
    // The file exists before the first snapshot, so it belongs to the baseline.
    write(downloads() / "old-setup.exe", random_bytes(64 * 1024, 9));
    auto monitor = start_monitor();
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    EXPECT_TRUE(alerts().empty());
}

// This test calls folders() and snapshot() without starting the monitor.
TEST_F(RealtimeTest, SnapshotHoldsTheTopLevelFilesOfExistingFoldersInOrder) {
    fs::remove_all(desktop());
    write(downloads() / "a.exe", "x");
    write(downloads() / "sub" / "b.exe", "x");
    auto monitor = RealtimeMonitor::create(sink.callback());
    // Desktop was removed, so only Downloads is listed; folders() checks again on each call, as
    // the next lines show.
    EXPECT_EQ(monitor->folders(), std::vector<fs::path>{downloads()});
    fs::create_directories(desktop());
    write(desktop() / "c.exe", "xy");
    EXPECT_EQ(monitor->folders(), (std::vector<fs::path>{downloads(), desktop()}));

    // Entries follow folder order, Downloads then Desktop; sub/b.exe is left out because only
    // top-level files count, and c.exe's size is 2 from "xy".
    Snapshot snapshot = monitor->snapshot();
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(fs::path(snapshot[0].path), downloads() / "a.exe");
    EXPECT_EQ(fs::path(snapshot[1].path), desktop() / "c.exe");
    EXPECT_EQ(snapshot[1].state.size, 2);
}

TEST_F(RealtimeTest, FolderCanBeChosenAndTheRealTimedWaitPacesThePolls) {
    TempDir elsewhere;
    fs::path watched = elsewhere / "watched";
    fs::create_directories(watched);
    CountedWait counted;
    // watching sets a custom folder and a 20 ms interval, and the counted wait lets real time pass
    // between polls.
    auto options = watching<RealtimeMonitorOptions>(watched, std::chrono::milliseconds(20));
    options.wait = counted.wait();
    started(RealtimeMonitor::create(sink.callback(), options));
    // The first wait means the baseline was already taken, so the file moved in later counts as
    // new.
    ASSERT_TRUE(wait_until([&] { return counted.waits() > 0; }));
    // Written beside the folder and moved in, so it is complete when first seen.
    fs::path staged = elsewhere.write("setup.exe", random_bytes(64 * 1024, 10));
    fs::rename(staged, watched / "setup.exe");
    ASSERT_TRUE(wait_until([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts()[0].path, watched / "setup.exe");
}

#ifndef _WIN32
TEST_F(RealtimeTest, UnreadableFileGivesNoAlertAndTheMonitorGoesOn) {
    // The refusal needs a user other than root; the monitor runs in a child as that user.
    init_storage();
    // The downloads folder is opened to every user so that the child can create files in it.
    fs::permissions(downloads(), fs::perms::all);
    int status = run_in_child([&] {
        EventSink child_sink;
        PollStepper child_stepper;
        auto monitor = RealtimeMonitor::create(child_sink.callback(),
                                               paced_by<RealtimeMonitorOptions>(child_stepper.wait()));
        monitor->start();
        if (!child_stepper.ready(*monitor)) {
            return 2;
        }
        fs::path locked = downloads() / "locked.exe";
        write_file(locked, random_bytes(64 * 1024, 11));
        // With no permissions the child can list the file but cannot read it, so no digest can be
        // computed.
        fs::permissions(locked, fs::perms::none);
        if (!child_stepper.step(*monitor) || !child_stepper.step(*monitor)) {
            return 3;
        }
        // Return codes 2 to 7 mark which step failed, so a nonzero status names the check.
        if (!child_sink.of<RealtimeAlertEvent>().empty() || !monitor->running()) {
            return 4;
        }
        write_file(downloads() / "readable.exe", random_bytes(64 * 1024, 12));
        if (!child_stepper.step(*monitor) || !child_stepper.step(*monitor)) {
            return 5;
        }
        auto found = child_sink.of<RealtimeAlertEvent>();
        if (found.size() != 1 || found[0].path != downloads() / "readable.exe") {
            return 6;
        }
        monitor->stop();
        // Stopping must end the poll thread; running() turning false confirms it.
        return wait_until([&] { return !monitor->running(); }) ? 0 : 7;
    });
    EXPECT_EQ(status, 0);
}
#endif

}  // namespace
}  // namespace velmora::test
