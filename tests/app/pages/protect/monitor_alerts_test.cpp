// The monitors' alerts as the window meets them: real monitors, started by the protection
// switches, post into the window's queue while the test steps their polls; the drain warns,
// offers quarantine or a scan, re-arms the shield, and drops what a replaced monitor posted.

#include <QCheckBox>
#include <QLabel>
#include <mutex>

#include "app/events/event_queue.h"
#include "app/ui/text_convert.h"
#include "common/path_text.h"
#include "scan/sha256.h"
#include "storage/quarantine.h"
#include "storage/report_history.h"
#include "support/poll_stepper.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The summary status with all three layers on, which the window writes after a drain settles. Each
// test compares against it to show that a dropped alert left the summary in place, and that the
// shield's re-arm wrote the summary back.
const QString ALL_ON = QStringLiteral("◈  Protection active • Real-time • USB • Ransomware");

// The drives the USB monitor sees, changed by the test while the monitor polls.
class TestDrives {
  public:
    // The closure captures the shared State by pointer, not this object, so the monitor thread can
    // keep calling it while the test plugs drives. Each call copies the whole set under the mutex,
    // so a listing never sees a half-made insert.
    std::function<DriveSet()> lister() const {
        return [state = state_] {
            std::lock_guard lock(state->mutex);
            return state->drives;
        };
    }
    // The drive is stored as text. The monitor only notices it at its next listing, and that
    // happens when the test steps a poll.
    void plug(const fs::path& drive) {
        std::lock_guard lock(state_->mutex);
        state_->drives.insert(path_to_text(drive));
    }

  private:
    // Shared by this object (the writer on the test thread) and every lister closure (the reader
    // on the monitor thread), so the mutex guards every access to the drive set.
    struct State {
        std::mutex mutex;
        DriveSet drives;
    };
    // A shared_ptr keeps the state alive for as long as either this object or any closure holds a
    // copy of the pointer.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

class MonitorAlertTest : public WindowTest {
  protected:
    fs::path documents() const { return root_ / "watched" / "Documents"; }
    fs::path downloads() const { return root_ / "watched" / "Downloads"; }

    // The layer's monitor watches the test's folder or drive list, its polls stepped by the test.
    void step_layer(const std::string& layer) {
        // The options are edited through the returned reference. Every test here calls this before
        // open_window, so the monitors the window starts pick up these folders, this lister and
        // the stepped wait.
        ProtectionMonitorOptions& options = Protection::monitor_options();
        // Only "ransomware" and "realtime" are matched by name; any other layer string, "usb"
        // included, takes the USB branch.
        if (layer == "ransomware") {
            fs::create_directories(documents());
            options.ransomware.folders = std::vector<fs::path>{documents()};
            // Replacing the wait between polls with the stepper's wait means a poll runs only when
            // the test calls stepper.step.
            options.ransomware.wait = stepper.wait();
        } else if (layer == "realtime") {
            fs::create_directories(downloads());
            options.realtime.folders = std::vector<fs::path>{downloads()};
            options.realtime.wait = stepper.wait();
        } else {
            // The USB branch watches no folder; it sees exactly the set that TestDrives holds when
            // a stepped poll lists the drives.
            options.usb.list_drives = drives.lister();
            options.usb.wait = stepper.wait();
        }
    }

    // A program whose digest is a known threat, written into Downloads once the monitor runs.
    std::string known_threat() {
        // The program is written under staged, outside the watched Downloads folder, so it can be
        // marked before any monitor runs and still be new to the realtime monitor when
        // drop_known_threat copies it in.
        fs::path staged = root_.write("staged/setup.exe", "MZ pretend program");
        mark_as_threats({staged});
        // The cancel predicate always answers false, so the hash runs to the end. The optional
        // result is dereferenced directly. This is the digest the realtime test later expects in
        // the quarantine index.
        return *sha256(staged, [] { return false; });
    }
    void drop_known_threat() const {
        // std::filesystem::copy_file with default options fails if the target exists, so this is
        // called at most once per test.
        fs::copy_file(root_ / "staged" / "setup.exe", downloads() / "setup.exe");
    }

    // Whatever makes the layer's monitor post its alert, and the polls it needs for it.
    int provoke(const std::string& layer) {
        // A ".LOCKED" suffix is what the shield cases report as "Suspicious extension: .locked".
        // One poll is enough for the shield to see it.
        if (layer == "ransomware") {
            write_file(documents() / "report.docx.LOCKED", "encrypted");
            return 1;
        }
        if (layer == "realtime") {
            drop_known_threat();
            return 2;  // noticed at one poll, classified at the next
        }
        // The directory must exist before it is plugged; one poll lists it as a new drive and
        // posts the alert.
        fs::create_directories(root_ / "stick");
        drives.plug(root_ / "stick");
        return 1;
    }

    // One stepper serves whichever layer step_layer set up; tests pass it the monitor object to
    // step.
    PollStepper stepper;
    TestDrives drives;
};

// The parameter is the layer name, and the same string is the key into protection_vars and
// monitor_of.
class StaleAlertTest : public MonitorAlertTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StaleAlertTest, AnAlertPostedBeforeItsLayerWasSwitchedOffAndOnIsDropped) {
    const std::string layer = GetParam();
    step_layer(layer);
    if (layer == "realtime") {
        // Only the realtime layer needs the threat staged before the window opens, because provoke
        // copies it in later. The digest is not needed here.
        known_threat();
    }
    VelmoraSecure& w = open_window();
    // The posting monitor is kept so it can be stepped and then told apart from the one the
    // toggles create.
    auto posting = monitor_of(w, layer);
    // Ready is required before provoking, so the change comes after whatever the monitor records
    // when it starts.
    ASSERT_TRUE(stepper.ready(*posting));
    // Realtime returns 2, so its alert needs two stepped polls; USB and ransomware need 1.
    int polls = provoke(layer);
    for (int i = 0; i < polls; ++i) {
        ASSERT_TRUE(stepper.step(*posting));
    }
    // The alert is queued; the user switches the layer off and on before the next pass.
    ASSERT_GE(w.events->size(), 1u);
    // Clicking the same box twice turns the layer off, then on again, which replaces its monitor
    // while the old alert still sits in the queue.
    w.show_protect();
    w.protect_page().protection_vars[layer]->click();
    w.protect_page().protection_vars[layer]->click();
    auto replacement = monitor_of(w, layer);
    ASSERT_NE(replacement, nullptr);
    // A different pointer proves the layer got a new monitor object rather than the same one
    // restarted.
    ASSERT_NE(replacement, posting);
    // The replacement has posted what its start posts (the shield's baseline) before the pass.
    ASSERT_TRUE(stepper.ready(*replacement));
    // The drain takes every queued event. The old monitor's alert is dropped as stale, and the
    // replacement's start post is consumed too, so the queue ends empty.
    w.drain();
    EXPECT_EQ(w.events->size(), 0u);
    // Each of the following checks one thing a live alert would have caused: a dialog, a history
    // event, a quarantined file, a changed status, another monitor replacement, or a USB scan.
    EXPECT_TRUE(script->calls.empty());
    EXPECT_TRUE(load_report_history().events.empty());
    EXPECT_TRUE(load_quarantine_index().empty());
    EXPECT_EQ(w.status, ALL_ON);
    EXPECT_EQ(monitor_of(w, layer), replacement);
    EXPECT_FALSE(w.scan_running());
}

// The name generator uses the layer string as the test-name suffix, for example
// EachLayer/StaleAlertTest.X/usb.
INSTANTIATE_TEST_SUITE_P(EachLayer, StaleAlertTest, ::testing::Values("realtime", "usb", "ransomware"),
                         [](const auto& info) { return std::string(info.param); });

struct ShieldCase {
    const char* name;
    std::vector<const char*> files;
    // The middle of the warning, placed between the fixed opening and closing sentences that the
    // test adds.
    QString warning_detail;
    std::string recorded;  // the recorded detail before the example path
    // Whether a quarantine question is expected. In the offered case the recorded detail also gets
    // the first written path appended.
    bool offered;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ShieldCase& shield_case, std::ostream* out) {
    *out << shield_case.name;
}

class ShieldAlertTest : public MonitorAlertTest, public ::testing::WithParamInterface<ShieldCase> {};

TEST_P(ShieldAlertTest, WarnsRecordsOffersTheSuspiciousFilesAndRearmsWithAFreshBaseline) {
    const ShieldCase& shield_case = GetParam();
    step_layer("ransomware");
    VelmoraSecure& w = open_window();
    w.show_protect();
    auto shield = w.protection().ransom_monitor;
    ASSERT_TRUE(stepper.ready(*shield));
    std::vector<fs::path> written;
    for (const char* name : shield_case.files) {
        fs::path file = documents() / name;
        write_file(file, "burst");
        written.push_back(file);
    }
    // A yes is queued for the quarantine question. In the case where nothing is offered, the
    // answer simply stays unused.
    script->answers.push_back(true);
    // The whole burst is written before this single stepped poll, so the shield sees every file at
    // once.
    ASSERT_TRUE(stepper.step(*shield));
    EXPECT_FALSE(shield->running());  // an alerted shield ends
    // Waits until the window has installed a shield other than the alerted one; that new shield is
    // the re-arm checked at the end.
    ASSERT_TRUE(qt_wait_until(
        [&] { return w.protection().ransom_monitor && w.protection().ransom_monitor != shield; }));

    auto warnings = script->of("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Ransomware protection"));
    EXPECT_EQ(warnings[0].text, QStringLiteral("Suspicious file activity was detected.\n\n") +
                                    shield_case.warning_detail +
                                    QStringLiteral("\n\nNo files were deleted automatically."));
    auto events = load_report_history().events;
    ASSERT_GE(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "Ransomware");
    std::string recorded = shield_case.recorded;
    if (shield_case.offered) {
        // Example: for report.docx.LOCKED the detail becomes "Aktivitas mencurigakan: 1 file
        // berubah, 1 file baru, contoh " followed by that file's path.
        recorded += ", contoh " + path_to_text(written[0]);
    }
    EXPECT_EQ(events[0].detail, recorded);
    if (shield_case.offered) {
        auto questions = script->of("question");
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].title, QStringLiteral("Ransomware protection"));
        // Accepting the question moves the file out of Documents and into the quarantine.
        EXPECT_FALSE(fs::exists(written[0]));
        auto index = load_quarantine_index();
        ASSERT_EQ(index.size(), 1u);
        EXPECT_EQ(index[0].original, path_to_text(written[0]));
        // The shield's quarantine entry carries an empty digest, unlike the realtime one, which
        // stores the file's SHA-256.
        EXPECT_EQ(index[0].sha256, "");
        // The second event is the quarantine's own record, written after the shield's event.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].kind, "Karantina");
        EXPECT_EQ(w.protect_page().quarantine_count_label->text(), QStringLiteral("1 file(s) in quarantine"));
    } else {
        EXPECT_TRUE(script->of("question").empty());
        EXPECT_EQ(events.size(), 1u);
        EXPECT_EQ(w.protect_page().quarantine_count_label->text(), QStringLiteral("Quarantine is empty"));
    }
    // Re-armed: the summary replaces the alert's status, and the new shield's baseline holds the
    // burst, so a quiet poll raises nothing.
    EXPECT_EQ(w.status, ALL_ON);
    auto rearmed = w.protection().ransom_monitor;
    // The new shield is stepped with no new writes. A shield that raised an alert would have
    // stopped, so running afterwards shows that its baseline already included the burst.
    ASSERT_TRUE(stepper.step(*rearmed));
    EXPECT_TRUE(rearmed->running());  // an alerting shield would have ended
}

// Two bursts. One file with a suspicious suffix is offered for quarantine. Twelve plain new files
// are only warned about; each file counts as both changed and new, giving "Changed files: 12" and
// "New files: 12".
INSTANTIATE_TEST_SUITE_P(
    Bursts, ShieldAlertTest,
    ::testing::Values(
        ShieldCase{"RansomwareSuffix",
                   {"report.docx.LOCKED"},
                   QStringLiteral("Changed files: 1\nNew files: 1\nSuspicious extension: .locked"),
                   "Aktivitas mencurigakan: 1 file berubah, 1 file baru",
                   true},
        ShieldCase{"TwelveNewFiles",
                   {"n01.txt", "n02.txt", "n03.txt", "n04.txt", "n05.txt", "n06.txt", "n07.txt", "n08.txt",
                    "n09.txt", "n10.txt", "n11.txt", "n12.txt"},
                   QStringLiteral("Changed files: 12\nNew files: 12"),
                   "Aktivitas mencurigakan: 12 file berubah, 12 file baru",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorAlertTest, RealtimeThreatIsOfferedWithItsDigestAndTheMonitorKeepsWatching) {
    step_layer("realtime");
    const std::string digest = known_threat();
    VelmoraSecure& w = open_window();
    auto monitor = w.protection().realtime_monitor;
    ASSERT_TRUE(stepper.ready(*monitor));
    drop_known_threat();
    // A yes is queued for the quarantine question that the flagged file raises.
    script->answers.push_back(true);
    // Two steps: the first poll notices the new file and the second classifies it, the same two
    // polls that provoke returns for realtime.
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(stepper.step(*monitor));
    // The info dialog is the last of the dialogs, so once it appears the question, the move and
    // the history writes have happened.
    ASSERT_TRUE(qt_wait_until([&] { return !script->of("info").empty(); }));

    const fs::path flagged = downloads() / "setup.exe";
    EXPECT_EQ(w.status, QStringLiteral("⚠  Real-time file monitoring: setup.exe flagged as THREAT"));
    auto questions = script->of("question");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Real-time file monitoring"));
    EXPECT_EQ(questions[0].text,
              QStringLiteral("1 suspicious file(s) found:\n\n• %1\n\nMove them to quarantine?")
                  .arg(qpath(flagged)));
    EXPECT_FALSE(fs::exists(flagged));
    auto index = load_quarantine_index();
    ASSERT_EQ(index.size(), 1u);
    // The copy in Downloads has the staged file's bytes, so its stored digest equals the one
    // known_threat returned.
    EXPECT_EQ(index[0].sha256, digest);
    auto events = load_report_history().events;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, "Real-time");
    EXPECT_EQ(events[0].detail, path_to_text(flagged) + " terdeteksi sebagai THREAT");
    // The real-time monitor is not replaced by its alerts.
    EXPECT_EQ(w.protection().realtime_monitor, monitor);
    EXPECT_TRUE(monitor->running());
}

// Accepting the USB question starts a real scan of the plugged directory, and the test waits for
// that scan to reach the history.
TEST_F(MonitorAlertTest, UsbDrivePluggedInIsOfferedForAScanThatRuns) {
    step_layer("usb");
    // One file on the stick, so the finished scan records files == 1.
    root_.write("stick/photo.jpg", "picture");
    VelmoraSecure& w = open_window();
    w.show_protect();
    // The active nav is set to Protect first, so the switch to Dashboard that accepting the scan
    // causes can be seen.
    w.set_active_nav(QStringLiteral("Protect"));
    auto monitor = w.protection().usb_monitor;
    ASSERT_TRUE(stepper.ready(*monitor));
    drives.plug(root_ / "stick");
    script->answers.push_back(true);
    ASSERT_TRUE(stepper.step(*monitor));
    ASSERT_TRUE(qt_wait_until([&] { return !script->of("question").empty(); }));

    EXPECT_EQ(script->of("question")[0].title, QStringLiteral("USB protection"));
    EXPECT_EQ(w.active_nav, QStringLiteral("Dashboard"));
    EXPECT_FALSE(w.page_shown());
    ASSERT_TRUE(qt_wait_until([&] { return !load_report_history().scans.empty(); }));
    auto history = load_report_history();
    // The scan target is compared in canonical form, while the USB event detail keeps the path
    // exactly as it was plugged.
    EXPECT_EQ(history.scans.back().target, path_to_text(fs::canonical(root_ / "stick")));
    EXPECT_EQ(history.scans.back().files, 1);
    ASSERT_GE(history.events.size(), 1u);
    EXPECT_EQ(history.events[0].kind, "USB");
    EXPECT_EQ(history.events[0].detail, "Drive USB " + path_to_text(root_ / "stick") + " terhubung");
}

}  // namespace
}  // namespace velmora::test
