// The protection page and the switches behind it: starting and stopping the monitors, the texts
// that show their state, what is remembered, and the recovery card.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/path_text.h"
#include "refused_threads.h"
#include "scan/scanner.h"
#include "storage/preferences.h"
#include "storage/quarantine.h"
#include "support/env_guard.h"
#include "support/wait.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The summary status with every layer on; it lists the layers in the same order as the page's
// check boxes.
const QString ALL_ON = QStringLiteral("◈  Protection active • Real-time • USB • Ransomware");
// The status when no monitor runs, whether because every switch is off or because no monitor
// thread could start.
const QString ALL_OFF = QStringLiteral("⚠  Protection is turned off");

class ProtectPageTest : public WindowTest {
  protected:
    // This uses EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a
    // function that returns a value. A missing box records a failure naming the layer.
    static QCheckBox* box(VelmoraSecure& w, const std::string& layer) {
        QCheckBox* found = w.protect_page().protection_vars[layer].data();
        EXPECT_NE(found, nullptr) << layer;
        return found;
    }

    static QLabel* pill(VelmoraSecure& w, const std::string& layer) {
        QLabel* found = w.protect_page().protect_state_labels[layer].data();
        EXPECT_NE(found, nullptr) << layer;
        return found;
    }

    // The pill, the box and the monitor of one layer agree with its switch.
    static void expect_layer(VelmoraSecure& w, const std::string& layer, bool on) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(w.protection().switches[layer], on);
        EXPECT_EQ(box(w, layer)->isChecked(), on);
        EXPECT_EQ(pill(w, layer)->text(), on ? QStringLiteral("ON") : QStringLiteral("OFF"));
        QString sheet = pill(w, layer)->styleSheet();
        // The pill's stylesheet must contain one fixed colour for on and another for off, besides
        // the theme text colour checked next.
        EXPECT_TRUE(sheet.contains(on ? QStringLiteral("#d2f2e6") : QStringLiteral("#d6e5f8")))
            << utf8(sheet);
        EXPECT_TRUE(sheet.contains(QLatin1String(on ? C_TEXT::green : C::muted))) << utf8(sheet);
        auto monitor = monitor_of(w, layer);
        // A monitor exists exactly when the layer is on; an off layer holds no monitor object at
        // all.
        EXPECT_EQ(monitor != nullptr, on);
        if (monitor) {
            EXPECT_TRUE(monitor->running());
        }
    }

    // The stored "protection" object is compared as a string, so every key, every value and the
    // key order must match.
    static std::string stored_switches() { return load_preferences()["protection"].dump(); }
};

TEST_F(ProtectPageTest, ShowsTheLayersInOrderWithTheirSwitchesAndAnEmptyQuarantine) {
    VelmoraSecure& w = open_window();
    w.show_protect();
    ASSERT_TRUE(w.page_shown());
    QStringList titles;
    // findChildren is used to read the box titles, and the expected list shows they come out in
    // page order: real-time, USB, ransomware.
    for (QCheckBox* check : w.page->findChildren<QCheckBox*>()) {
        titles << check->text();
    }
    EXPECT_EQ(titles, (QStringList{"Real-time file monitoring", "USB protection", "Ransomware shield"}));
    for (const char* layer : PROTECTION_LAYERS) {
        expect_layer(w, layer, true);
    }
    ASSERT_TRUE(w.protect_page().quarantine_count_label);
    EXPECT_EQ(w.protect_page().quarantine_count_label->text(), QStringLiteral("Quarantine is empty"));
    // Showing the page changes no switch and stores nothing.
    EXPECT_EQ(w.status, ALL_ON);
    // With no toggle yet, no "protection" key is stored, and open_window still turns every layer
    // on.
    EXPECT_FALSE(load_preferences().contains("protection"));
}

TEST_F(ProtectPageTest, EveryLayerOffStopsEveryMonitorAndStaysOffAfterARestart) {
    VelmoraSecure& w = open_window();
    // The running monitors are kept before switching off, so the test can wait for each thread to
    // end even after the window has let go of them.
    std::vector<std::shared_ptr<MonitorThread>> started;
    for (const char* layer : PROTECTION_LAYERS) {
        started.push_back(monitor_of(w, layer));
        ASSERT_NE(started.back(), nullptr) << layer;
    }
    w.show_protect();
    for (const char* layer : PROTECTION_LAYERS) {
        box(w, layer)->click();
    }
    for (const char* layer : PROTECTION_LAYERS) {
        expect_layer(w, layer, false);
    }
    for (const auto& monitor : started) {
        // A thread ends some time after its stop, so the test polls instead of checking once.
        EXPECT_TRUE(wait_until([&] { return !monitor->running(); })) << "a monitor thread did not end";
    }
    EXPECT_EQ(w.status, ALL_OFF);
    EXPECT_EQ(w.nav_protection_label->text(), QStringLiteral("●  PROTECTION OFF"));
    EXPECT_EQ(w.nav_protection_label->property("protected"), QVariant(false));
    EXPECT_EQ(stored_switches(), R"({"realtime":false,"usb":false,"ransomware":false})");

    // The restarted window reads the stored switches, so it starts with no monitor and shows the
    // off status before the page is even built.
    VelmoraSecure& again = restart_window();
    EXPECT_EQ(again.status, ALL_OFF);
    EXPECT_EQ(again.nav_protection_label->text(), QStringLiteral("●  PROTECTION OFF"));
    again.show_protect();
    for (const char* layer : PROTECTION_LAYERS) {
        expect_layer(again, layer, false);
    }

    // One layer back on: only that monitor runs and only that layer is named.
    box(again, "usb")->click();
    expect_layer(again, "usb", true);
    expect_layer(again, "realtime", false);
    expect_layer(again, "ransomware", false);
    EXPECT_EQ(again.status, QStringLiteral("◈  Protection active • USB"));
    EXPECT_EQ(again.nav_protection_label->text(), QStringLiteral("●  PROTECTION ACTIVE"));
    EXPECT_EQ(again.nav_protection_label->property("protected"), QVariant(true));
    EXPECT_EQ(stored_switches(), R"({"realtime":false,"usb":true,"ransomware":false})");
}

TEST_F(ProtectPageTest, TogglingDuringAScanLeavesTheStatusText) {
    VelmoraSecure& w = open_window();
    w.show_protect();
    // A non-null scanner is enough for the window to treat a scan as running, and while one runs a
    // toggle leaves the status alone.
    w.dashboard().scanner = std::make_shared<Scanner>(discard_events());  // a scan in progress
    const QString scanning = QStringLiteral("◎  Scanning ") + qpath(home());
    w.set_status(scanning);
    box(w, "ransomware")->click();
    EXPECT_EQ(w.status, scanning);
    expect_layer(w, "ransomware", false);
    box(w, "realtime")->click();
    box(w, "usb")->click();
    // The rail and the pills follow the switches all the same.
    EXPECT_EQ(w.status, scanning);
    EXPECT_EQ(w.nav_protection_label->text(), QStringLiteral("●  PROTECTION OFF"));
    expect_layer(w, "usb", false);
    // Once the scanner is cleared, the next toggle writes the summary, which names only USB.
    w.dashboard().scanner.reset();
    box(w, "usb")->click();
    EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • USB"));
}

TEST_F(ProtectPageTest, ShieldSwitchedOffAndOnIsANewShieldAndTheOldOneEnds) {
    VelmoraSecure& w = open_window();
    w.show_protect();
    auto old_shield = w.protection().ransom_monitor;
    box(w, "ransomware")->click();
    box(w, "ransomware")->click();
    ASSERT_NE(w.protection().ransom_monitor, nullptr);
    // Switching the shield off and on builds a new shield, and the old one is then waited on until
    // its thread ends.
    EXPECT_NE(w.protection().ransom_monitor, old_shield);
    EXPECT_TRUE(w.protection().ransom_monitor->running());
    EXPECT_TRUE(wait_until([&] { return !old_shield->running(); }));
    // Re-applying the switches never restarts a running monitor.
    auto shield = w.protection().ransom_monitor;
    // Called with no argument; the running shield is kept rather than restarted.
    w.protection().apply_protection();
    EXPECT_EQ(w.protection().ransom_monitor, shield);
}

TEST_F(ProtectPageTest, TheSettingsPathKeepsTheRealtimeBoxInStep) {
    VelmoraSecure& w = open_window();
    w.show_protect();
    // What the Settings page's real-time box does: set the switch and apply it, saving.
    w.protection().switches["realtime"] = false;
    // Passing true saves the switches, as the stored string that follows shows.
    w.protection().apply_protection(true);
    expect_layer(w, "realtime", false);
    EXPECT_EQ(stored_switches(), R"({"realtime":false,"usb":true,"ransomware":true})");
    w.protection().switches["realtime"] = true;
    w.protection().apply_protection(true);
    expect_layer(w, "realtime", true);

    // And the other way: the page's box sets the switch that the Settings page is built from.
    box(w, "realtime")->click();
    EXPECT_FALSE(w.protection().switches["realtime"]);
    // The page is rebuilt from the switches, so the box clicked off stays off after rebuilding.
    w.show_protect();  // every rebuild reads the switches anew
    expect_layer(w, "realtime", false);
}

TEST_F(ProtectPageTest, StoredKeysBesideTheThreeAreDroppedAtTheNextSave) {
    // Only usb is stored, plus a key the window does not know; the two missing layers still start
    // on.
    set_preference("protection", Json{{"usb", false}, {"other", true}});
    VelmoraSecure& w = open_window();
    w.show_protect();
    expect_layer(w, "usb", false);
    box(w, "usb")->click();
    // The first save writes exactly the three layer keys, and "other" is gone.
    EXPECT_EQ(stored_switches(), R"({"realtime":true,"usb":true,"ransomware":true})");
}

TEST_F(ProtectPageTest, QuarantineLineCountsTheIndexAndFollowsARestore) {
    std::vector<fs::path> stored;
    for (const char* name : {"a.exe", "b.exe", "c.exe"}) {
        // quarantine_file returns where each file was stored, and the restore dialog later selects
        // by that stored path.
        stored.push_back(quarantine_file(root_.write(fs::path("flagged") / name, name)));
    }
    VelmoraSecure& w = open_window();
    w.show_protect();
    EXPECT_EQ(w.protect_page().quarantine_count_label->text(), QStringLiteral("3 file(s) in quarantine"));

    // "Restore from quarantine": the restore dialogs, then the line counts one file less.
    script->paths = {qpath(stored[1]), qpath(root_ / "restored" / "b.exe")};
    // The destination folder has to exist before the restore writes into it.
    fs::create_directories(root_ / "restored");
    auto* restore = w.page->findChild<QPushButton*>(QStringLiteral("restore_quarantine"));
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->text(), QStringLiteral("Restore from quarantine"));
    restore->click();
    ASSERT_EQ(script->of("open").size(), 1u);
    EXPECT_EQ(script->of("open")[0].title, QStringLiteral("Select quarantined file"));
    EXPECT_TRUE(fs::exists(root_ / "restored" / "b.exe"));
    EXPECT_EQ(w.protect_page().quarantine_count_label->text(), QStringLiteral("2 file(s) in quarantine"));

    // An index that cannot be read counts as empty.
    write_file(paths().QUARANTINE_INDEX, "{ not json");
    w.protect_page().refresh_protect_page();
    EXPECT_EQ(w.protect_page().quarantine_count_label->text(), QStringLiteral("Quarantine is empty"));
}

TEST_F(ProtectPageTest, OpenQuarantineButtonWithoutOpenerShowsTheFolder) {
    VelmoraSecure& w = open_window();
    w.show_protect();
    fs::create_directories(root_ / "empty-path");
    // PATH points at an empty directory for the length of the test, so no opener program is found
    // and the button shows the quarantine path in an info dialog instead.
    ScopedEnv path("PATH", path_to_text(root_ / "empty-path"));
    auto* open = w.page->findChild<QPushButton*>(QStringLiteral("open_quarantine"));
    ASSERT_NE(open, nullptr);
    open->click();
    auto info = script->of("info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].title, QStringLiteral("Quarantine"));
    EXPECT_EQ(info[0].text, qpath(paths().QUARANTINE));
}

TEST_F(ProtectPageTest, LeftPageIsNotTouchedByLaterRefreshes) {
    VelmoraSecure& w = open_window();
    w.show_protect();
    w.show_report();  // destroys the Protect page's widgets
    // The label pointer reads as null once the page's widgets are gone, which is what later
    // refreshes rely on to skip them.
    EXPECT_FALSE(w.protect_page().quarantine_count_label);
    w.protection().switches["usb"] = false;
    w.protection().apply_protection(true);  // must not reach the destroyed pills
    w.protect_page().refresh_protect_page();
    // Even with no page shown, applying the switch stops the USB monitor.
    EXPECT_EQ(w.protection().usb_monitor, nullptr);
}

TEST_F(ProtectPageTest, IndonesianPageAndTheEnglishTextsOfLaterRefreshes) {
    set_preference("language", "Indonesia");
    VelmoraSecure& w = open_window();
    w.show_protect();
    // The Indonesian texts are only in place after a later pass, so the test waits for the box
    // title to change.
    ASSERT_TRUE(qt_wait_until(
        [&] { return box(w, "realtime")->text() != QStringLiteral("Real-time file monitoring"); }));
    EXPECT_EQ(box(w, "realtime")->text(), QStringLiteral("Pemantauan file real-time"));
    EXPECT_EQ(box(w, "usb")->text(), QStringLiteral("Perlindungan USB"));
    EXPECT_EQ(box(w, "ransomware")->text(), QStringLiteral("Perlindungan ransomware"));
    EXPECT_EQ(w.protect_page().quarantine_count_label->text(), QStringLiteral("Karantina kosong"));
    EXPECT_EQ(pill(w, "usb")->text(), QStringLiteral("ON"));
    // A refresh after a toggle writes the English text again, until the page is built anew.
    box(w, "usb")->click();
    EXPECT_EQ(w.protect_page().quarantine_count_label->text(), QStringLiteral("Quarantine is empty"));
    EXPECT_EQ(pill(w, "usb")->text(), QStringLiteral("OFF"));

    // change_language rebuilds the page, and only then do the box titles turn English.
    w.language = QStringLiteral("English");
    w.change_language();
    EXPECT_EQ(box(w, "realtime")->text(), QStringLiteral("Real-time file monitoring"));
    EXPECT_EQ(box(w, "ransomware")->text(), QStringLiteral("Ransomware shield"));
}

// A layer is shown as protecting only while its monitor runs: a thread that cannot start leaves
// it OFF (with its switch still on), and the next application of the switches starts it.
TEST_F(ProtectPageTest, ALayerWhoseMonitorCannotStartShowsOffUntilTheNextApplication) {
    VelmoraSecure& w = open_window();
    w.show_protect();
    for (const char* layer : PROTECTION_LAYERS) {
        box(w, layer)->click();  // all off
    }
    {
        // Threads are refused only inside these braces; the object is gone before apply_protection
        // runs below.
        RefusedThreads refused;
        if (!refused.active()) {
            // Some systems cannot refuse threads, and there the test is skipped rather than
            // failed.
            GTEST_SKIP() << "this system does not let the test refuse threads";
        }
        for (const char* layer : PROTECTION_LAYERS) {
            box(w, layer)->click();  // on again, but no thread starts
        }
    }
    for (const char* layer : PROTECTION_LAYERS) {
        SCOPED_TRACE(layer);
        EXPECT_TRUE(w.protection().switches[layer]);
        EXPECT_TRUE(box(w, layer)->isChecked());
        EXPECT_EQ(pill(w, layer)->text(), QStringLiteral("OFF"));
        EXPECT_EQ(monitor_of(w, layer), nullptr);
    }
    EXPECT_EQ(w.status, ALL_OFF);
    EXPECT_EQ(w.nav_protection_label->text(), QStringLiteral("●  PROTECTION OFF"));
    // The switches are stored as on even though no monitor started, so a restart would try again.
    EXPECT_EQ(stored_switches(), R"({"realtime":true,"usb":true,"ransomware":true})");

    // With threads allowed again, one application starts every layer whose switch is on but which
    // has no running monitor.
    w.protection().apply_protection();
    for (const char* layer : PROTECTION_LAYERS) {
        expect_layer(w, layer, true);
    }
    EXPECT_EQ(w.status, ALL_ON);
    EXPECT_EQ(w.nav_protection_label->text(), QStringLiteral("●  PROTECTION ACTIVE"));
}

TEST_F(ProtectPageTest, AMonitorWhoseThreadEndedIsStartedAgainByTheNextApplication) {
    VelmoraSecure& w = open_window();
    auto ended = monitor_of(w, "usb");
    ASSERT_NE(ended, nullptr);
    // Stopping the monitor directly leaves the window still holding it, so only apply_protection
    // can notice that its thread has ended.
    ended->stop();  // as if its thread had ended on its own
    ASSERT_TRUE(wait_until([&] { return !ended->running(); }));

    // The ended monitor is replaced by a new running one rather than started again.
    w.protection().apply_protection();
    auto replacement = monitor_of(w, "usb");
    ASSERT_NE(replacement, nullptr);
    EXPECT_NE(replacement, ended);
    EXPECT_TRUE(replacement->running());
    w.show_protect();
    expect_layer(w, "usb", true);
}

}  // namespace
}  // namespace velmora::test
