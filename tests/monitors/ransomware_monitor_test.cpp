/*
 * These tests check the ransomware shield over a private home whose Desktop, Documents and
 * Downloads folders each test creates or removes. start_shield starts a shield whose polls the
 * PollStepper drives. Each test changes files, steps one poll so the shield compares the tree with
 * the previous poll, and reads the RansomAlertEvents the sink collected. The bursts expect an
 * alert when one poll sees at least 12 new or changed files, at least 6 of them new. A single new
 * file with a ransomware suffix alerts by itself. An alert ends the shield, and only a newly
 * created shield takes a fresh baseline.
 */
#include "monitors/ransomware_monitor.h"

#include <gtest/gtest.h>

#include <string>

#include "monitor_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class ShieldTest : public MonitorTest {
  protected:
    // Creating the three folders in the constructor means every shield starts with all of them
    // present, unless a test removes them.
    ShieldTest() {
        for (const char* name : {"Desktop", "Documents", "Downloads"}) {
            fs::create_directories(home() / name);
        }
    }

    // A shield on the home folder's Desktop, Documents and Downloads whose polls the test steps;
    // returns once its baseline is taken.
    std::shared_ptr<RansomwareMonitor> start_shield() {
        auto shield = started(
            RansomwareMonitor::create(sink.callback(), paced_by<RansomwareMonitorOptions>(stepper.wait())));
        EXPECT_TRUE(stepper.ready(*shield));
        return shield;
    }

    // Files spread over the three folders and some subfolders of them.
    fs::path spread_file(const std::string& stem, int i) const {
        // Some examples: i=0 gives Documents/projects/part0/old0.txt, i=1 gives Desktop/old1.txt,
        // i=2 gives Downloads/projects/part2/old2.txt and i=3 gives Documents/old3.txt.
        const char* folders[] = {"Documents", "Desktop", "Downloads"};
        fs::path folder = home() / folders[i % 3];
        if (i % 2 == 0) {
            folder /= fs::path("projects") / ("part" + std::to_string(i % 4));
        }
        return folder / (stem + std::to_string(i) + ".txt");
    }

    void write(const fs::path& file, const std::string& content) const {
        // Parent folders are made first because the projects/partN subfolders do not exist until a
        // file is written there.
        fs::create_directories(file.parent_path());
        write_file(file, content);
    }

    std::vector<RansomAlertEvent> alerts() const { return sink.of<RansomAlertEvent>(); }
};

// `existing` files are written before the baseline. The first `modified` of them are rewritten,
// the last `deleted` are removed, and `created` new files are added, all within one poll.
struct Burst {
    const char* name;
    int existing;
    int modified;
    int deleted;
    int created;
    bool alert;
};

void PrintTo(const Burst& burst, std::ostream* out) {
    *out << burst.name;
}

class ShieldBurstTest : public ShieldTest, public ::testing::WithParamInterface<Burst> {};

TEST_P(ShieldBurstTest, AlertsOnlyForEnoughNewAndChangedFilesInOneInterval) {
    const Burst& burst = GetParam();
    for (int i = 0; i < burst.existing; ++i) {
        write(spread_file("old", i), "original");
    }
    auto shield = start_shield();
    for (int i = 0; i < burst.modified; ++i) {
        write(spread_file("old", i), "changed by the burst");
    }
    for (int i = burst.existing - burst.deleted; i < burst.existing; ++i) {
        fs::remove(spread_file("old", i));
    }
    for (int i = 0; i < burst.created; ++i) {
        write(spread_file("new", i), "x");
    }
    // A single step makes a single poll, so the whole burst falls into one interval.
    ASSERT_TRUE(stepper.step(*shield));

    auto found = alerts();
    if (!burst.alert) {
        EXPECT_TRUE(found.empty());
        EXPECT_TRUE(shield->running());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    // None of these names has a ransomware suffix, so the alert comes from the counts alone.
    EXPECT_TRUE(found[0].suspicious.empty());
    // Changed counts rewritten files plus new ones; deleted files add nothing.
    EXPECT_EQ(found[0].changed, burst.modified + burst.created);
    EXPECT_EQ(found[0].created, burst.created);
    EXPECT_EQ(found[0].monitor, shield);
}

// These bursts fix the thresholds. Twelve new files alert and eleven do not. Twenty-five changed
// with only five new do not, while six rewritten plus six new (twelve changed, six new) do. Thirty
// deletions with eleven new give only eleven changed. Six of sixteen rewritten plus six new alert
// just as six of six do.
INSTANTIATE_TEST_SUITE_P(Bursts, ShieldBurstTest,
                         ::testing::Values(Burst{"TwelveNew", 0, 0, 0, 12, true},
                                           Burst{"ElevenNew", 0, 0, 0, 11, false},
                                           Burst{"TwentyChangedFiveNew", 20, 20, 0, 5, false},
                                           Burst{"SixChangedSixNew", 6, 6, 0, 6, true},
                                           Burst{"ThirtyDeletedElevenNew", 30, 0, 30, 11, false},
                                           Burst{"SixOfSixteenChangedSixNew", 16, 6, 0, 6, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The suffix matches in any case, only as the last extension, and only after a non-empty stem.
// That is why ".locked", "report.locked.txt" and near misses such as ".lock" or ".cryptx" are not
// suspicious.
TEST(ShieldSuffix, NineRansomwareSuffixesInAnyCaseAndNothingElse) {
    struct Case {
        const char* name;
        bool suspicious;
    };
    for (const Case& c : {Case{"report.docx.LOCKED", true}, Case{"a.ryk", true}, Case{"a.Crypt", true},
                          Case{"a.wncry", true}, Case{"a.crypted", true}, Case{"a.encrypt", true},
                          Case{"a.LockBit", true}, Case{"a.wannacry", true}, Case{"a.encrypted", true},
                          Case{".locked", false}, Case{"report.", false}, Case{"report.locked.txt", false},
                          Case{"notes.lock", false}, Case{"locked", false}, Case{"x.cryptx", false}}) {
        EXPECT_EQ(RansomwareMonitor::is_suspicious(c.name), c.suspicious) << c.name;
    }
}

// The counts here are one changed and one new, far below the burst, yet the suffix alone alerts.
TEST_F(ShieldTest, OneNewLockedFileAlertsAtOnceWithThatFileAlone) {
    write(home() / "Documents" / "report.docx", "text");
    auto shield = start_shield();
    fs::path locked = home() / "Documents" / "report.docx.LOCKED";
    write(locked, "encrypted");
    ASSERT_TRUE(stepper.step(*shield));

    auto found = alerts();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].suspicious, std::vector<fs::path>{locked});
    EXPECT_EQ(found[0].changed, 1);
    EXPECT_EQ(found[0].created, 1);
}

// ".locked" has nothing before its dot, and old.locked existed in the baseline. A suffix only
// counts on a new file.
TEST_F(ShieldTest, FileNamedDotLockedAndChangedLockedFileAreNotSuspicious) {
    write(home() / "Downloads" / "old.locked", "kept");
    auto shield = start_shield();
    write(home() / "Desktop" / ".locked", "lock file of some editor");
    write(home() / "Downloads" / "old.locked", "changed, but not new");
    ASSERT_TRUE(stepper.step(*shield));
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(shield->running());
}

TEST_F(ShieldTest, RenameCountsAsOneNewFile) {
    fs::path original = home() / "Documents" / "thesis.odt";
    write(original, "chapter one");
    auto shield = start_shield();
    // The renamed file shows up as a new path, while its old name vanishing counts for nothing.
    fs::rename(original, home() / "Documents" / "thesis-final.odt");
    for (int i = 0; i < 11; ++i) {
        write(spread_file("new", i), "x");
    }
    ASSERT_TRUE(stepper.step(*shield));

    // Eleven new files alone do not alert; the renamed file is the twelfth, its old name nothing.
    auto found = alerts();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].changed, 12);
    EXPECT_EQ(found[0].created, 12);
}

TEST_F(ShieldTest, RenamingToARansomwareSuffixAlerts) {
    fs::path original = home() / "Desktop" / "photos" / "beach.jpg";
    write(original, "jpeg");
    auto shield = start_shield();
    fs::path renamed = original;
    // The suffix is appended to the full name, giving beach.jpg.wncry in a subfolder of Desktop.
    // This checks that suffixes are found deep in the tree.
    renamed += ".wncry";
    fs::rename(original, renamed);
    ASSERT_TRUE(stepper.step(*shield));

    auto found = alerts();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].suspicious, std::vector<fs::path>{renamed});
}

TEST_F(ShieldTest, ComparesWithThePreviousPollNotTheFirst) {
    auto shield = start_shield();
    // Eight new files in each of two intervals: never six-and-twelve within one.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 8; ++i) {
            write(spread_file("round" + std::to_string(round) + "-", i), "x");
        }
        // Each step makes the next poll compare with this one, so the two rounds of eight never
        // add up.
        ASSERT_TRUE(stepper.step(*shield));
    }
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(shield->running());
}

TEST_F(ShieldTest, AlertEndsTheShieldAndReArmingTakesAFreshBaseline) {
    write(home() / "Documents" / "kept.txt", "kept");
    auto shield = start_shield();
    for (int i = 0; i < 12; ++i) {
        write(spread_file("new", i), "x");
    }
    ASSERT_TRUE(stepper.step(*shield));
    ASSERT_EQ(alerts().size(), 1u);

    // The alerted shield has ended: it posts nothing more, not even on stop.
    EXPECT_FALSE(shield->running());
    for (int i = 0; i < 12; ++i) {
        write(spread_file("after", i), "x");
    }
    shield->stop();
    EXPECT_TRUE(sink.of<MonitorStoppedEvent>().empty());
    // Only the started event and the alert are in the sink.
    EXPECT_EQ(sink.events().size(), 2u);

    // The window starts a new shield; its baseline holds every file there is now.
    PollStepper next_stepper;
    auto next = started(
        RansomwareMonitor::create(sink.callback(), paced_by<RansomwareMonitorOptions>(next_stepper.wait())));
    ASSERT_TRUE(next_stepper.ready(*next));
    auto started_events = sink.of<MonitorStartedEvent>();
    ASSERT_EQ(started_events.size(), 2u);
    // 25 is kept.txt, the 12 files of the burst and the 12 written after the alert.
    EXPECT_EQ(started_events[1].files, 25);
    EXPECT_EQ(started_events[1].monitor, next);
    EXPECT_NE(started_events[1].monitor, started_events[0].monitor);

    // The 24 newer files were already in the new baseline, so this poll adds no second alert.
    ASSERT_TRUE(next_stepper.step(*next));
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_TRUE(next->running());
}

TEST_F(ShieldTest, WatchesOnlyExistingFoldersAndPicksUpOnesCreatedLater) {
    fs::remove_all(home() / "Desktop");
    fs::remove_all(home() / "Documents");
    auto shield = RansomwareMonitor::create(sink.callback());
    // folders() is worked out at each call: only Downloads exists now.
    EXPECT_EQ(shield->folders(), std::vector<fs::path>{home() / "Downloads"});

    fs::create_directories(home() / "Documents");
    fs::create_directories(home() / "Desktop");
    // Folders created after the shield was made are included, listed here as Desktop, Documents,
    // Downloads.
    EXPECT_EQ(shield->folders(),
              (std::vector<fs::path>{home() / "Desktop", home() / "Documents", home() / "Downloads"}));

    fs::remove_all(home() / "Desktop");
    // Desktop is gone again when this shield takes its baseline.
    auto running = start_shield();
    // A Desktop that appears with twelve files is watched from the next poll, all of them new.
    for (int i = 0; i < 12; ++i) {
        write(home() / "Desktop" / ("f" + std::to_string(i)), "x");
    }
    ASSERT_TRUE(stepper.step(*running));
    ASSERT_EQ(alerts().size(), 1u);
    // All 12 files of the reappeared Desktop count as new.
    EXPECT_EQ(alerts()[0].created, 12);
}

TEST_F(ShieldTest, FoldersThatAreLinksToOneFolderAreWatchedAndCountedOnce) {
    // As Wine lays out a profile: Desktop and Downloads are links to the folder Documents is. The
    // first of the names is the one watched.
    for (const char* name : {"Desktop", "Downloads"}) {
        fs::remove_all(home() / name);
        std::error_code ec;
        fs::create_directory_symlink(home() / "Documents", home() / name, ec);
        if (ec) {
            GTEST_SKIP() << "this system makes no folder links here: " << ec.message();
        }
    }
    auto shield = start_shield();
    // Only the first of the three names, Desktop, is watched, since all of them lead to one
    // folder.
    EXPECT_EQ(shield->folders(), std::vector<fs::path>{home() / "Desktop"});

    // Eleven new files stay under the burst of twelve; counted once per link they would pass it.
    for (int i = 0; i < 11; ++i) {
        write(home() / "Documents" / ("f" + std::to_string(i)), "x");
    }
    ASSERT_TRUE(stepper.step(*shield));
    EXPECT_TRUE(alerts().empty());
    write(home() / "Documents" / "report.docx.LOCKED", "encrypted");
    ASSERT_TRUE(stepper.step(*shield));
    ASSERT_EQ(alerts().size(), 1u);
    // The file is reported under the watched name, Desktop, though it was written through
    // Documents.
    EXPECT_EQ(alerts()[0].suspicious, std::vector<fs::path>{home() / "Desktop" / "report.docx.LOCKED"});
    EXPECT_EQ(alerts()[0].changed, 1);
}

// With no folder to watch, the shield still starts, polls and stops normally.
TEST_F(ShieldTest, WithoutWatchedFoldersStartsWithNothingAndReportsItsStop) {
    for (const char* name : {"Desktop", "Documents", "Downloads"}) {
        fs::remove_all(home() / name);
    }
    auto shield = start_shield();
    ASSERT_TRUE(stepper.step(*shield));
    ASSERT_TRUE(stop_and_wait(*shield));

    auto events = sink.events();
    ASSERT_EQ(events.size(), 2u);
    auto* begun = std::get_if<MonitorStartedEvent>(&events[0]);
    ASSERT_NE(begun, nullptr);
    // The baseline holds no files.
    EXPECT_EQ(begun->files, 0);
    auto* ended = std::get_if<MonitorStoppedEvent>(&events[1]);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->monitor, shield);
}

TEST_F(ShieldTest, BaselineCountsEveryFileOfTheTreesHiddenOnesIncluded) {
    write(home() / "Documents" / ".hidden", "x");
    write(home() / "Documents" / "a" / "b" / "c" / "deep.txt", "x");
    write(home() / "Downloads" / "file.bin", "x");
    write(home() / "Music" / "not-watched.mp3", "x");
    start_shield();
    auto begun = sink.of<MonitorStartedEvent>();
    ASSERT_EQ(begun.size(), 1u);
    // The hidden file and the file three folders deep count; the file under Music does not, so the
    // total is 3.
    EXPECT_EQ(begun[0].files, 3);
}

TEST_F(ShieldTest, FoldersCanBeChosenAndTheRealTimedWaitPacesThePolls) {
    TempDir elsewhere;
    fs::path watched = elsewhere / "watched";
    fs::create_directories(watched);
    // Here the shield watches a chosen folder outside the home, paced by a real 20 ms wait instead
    // of the stepper.
    auto shield = started(RansomwareMonitor::create(
        sink.callback(), watching<RansomwareMonitorOptions>(watched, std::chrono::milliseconds(20))));
    ASSERT_TRUE(wait_until([&] { return !sink.of<MonitorStartedEvent>().empty(); }));

    // Made beside the tree and moved in at once, so that one poll sees the whole burst.
    for (int i = 0; i < 12; ++i) {
        elsewhere.write(fs::path("staging") / ("f" + std::to_string(i)), "x");
    }
    fs::rename(elsewhere / "staging", watched / "burst");
    ASSERT_TRUE(wait_until([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts()[0].changed, 12);
    EXPECT_EQ(alerts()[0].created, 12);
    // After alerting, the shield's thread ends by itself, with no stop() call.
    EXPECT_TRUE(wait_until([&] { return !shield->running(); }));
}

}  // namespace
}  // namespace velmora::test
