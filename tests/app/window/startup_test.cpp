// Start-up: the state read from the preferences, the protection summary and the first drain.

#include <QLabel>

#include "app/events/event_queue.h"
#include "app/pages/dashboard/activity_model.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "storage/report_history.h"
#include "storage/storage_paths.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

class StartupTest : public WindowTest {
  protected:
    // Tests switch the scanner's process-wide heuristics flag off; restoring it here keeps the
    // next test in the same process from starting with it off.
    ~StartupTest() override { Scanner::heuristics = true; }

    // A missing label yields a text that names it, so a failed comparison shows which object name
    // was absent rather than an empty string.
    static QString label(VelmoraSecure& w, const char* name) {
        auto* found = w.findChild<QLabel*>(QString::fromLatin1(name));
        return found ? found->text() : QStringLiteral("(no label %1)").arg(QLatin1String(name));
    }
};

// With no preferences file the window starts in English on the Dashboard, targets the test's home,
// shows every layer active and has no scan running.
TEST_F(StartupTest, DefaultsWithoutPreferences) {
    VelmoraSecure& w = open_window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmora Secure | Device protection"));
    EXPECT_EQ(w.language, QStringLiteral("English"));
    EXPECT_EQ(w.active_nav, QStringLiteral("Dashboard"));
    EXPECT_EQ(w.vpn_session().connection_name(), "velmora VPN");
    EXPECT_EQ(w.dashboard().scan_target, home());
    EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • Real-time • USB • Ransomware"));
    EXPECT_EQ(w.nav_protection_label->text(), QStringLiteral("●  PROTECTION ACTIVE"));
    EXPECT_FALSE(w.scan_running());
    EXPECT_TRUE(w.dashboard().progress_frame->isHidden());
    // The language is stored once at start-up.
    EXPECT_EQ(json_string(load_preferences(), "language"), "English");
}

// A preferences file that cannot be read gives the window every default, and the next save
// writes a valid file in its place.
TEST_F(StartupTest, AnUnreadablePreferencesFileGivesEveryDefault) {
    // A balanced array nested 100,000 levels deep; like every other case here it must leave all
    // defaults in place.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The cases cover broken syntax, an array or a string at the top level, a truncated object, an
    // empty file and a string holding raw non-ASCII bytes.
    for (const std::string& broken :
         {std::string("{{{"), std::string("[1, 2]"), std::string("{\"language\": \"English\", \"protec"),
          std::string("\"text\""), std::string(""), std::string("{\"language\": \"Indonesia\xff\"}"), deep}) {
        SCOPED_TRACE(broken.substr(0, 40));
        std::filesystem::create_directories(storage_paths().PREFERENCES.parent_path());
        write_file(storage_paths().PREFERENCES, broken);
        // Switched off before each restart, so seeing it on afterwards shows that the new window
        // applied the default rather than keeping the previous value.
        Scanner::heuristics = false;
        VelmoraSecure& w = restart_window();
        EXPECT_EQ(w.language, QStringLiteral("English"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmora Secure | Device protection"));
        // Each layer's switch stays on and a monitor object exists for it.
        for (const char* layer : PROTECTION_LAYERS) {
            EXPECT_TRUE(w.protection().switches[layer]) << layer;
            EXPECT_NE(monitor_of(w, layer), nullptr) << layer;
        }
        EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • Real-time • USB • Ransomware"));
        EXPECT_TRUE(Scanner::heuristics);
        EXPECT_EQ(json_string(load_preferences(), "language"), "English");
        // The start-up save replaced the damaged text with a file that parses.
        EXPECT_TRUE(Json::accept(read_file(storage_paths().PREFERENCES)));
    }
}

// The other files read at start-up, damaged: the window starts, every page opens with empty
// history, quarantine and signatures, and the next scan writes a history that reads back.
TEST_F(StartupTest, DamagedDataFilesGiveEmptyStateOnEveryPage) {
    // Each file is damaged with each text in turn; only the report history is removed after a
    // pass, so the quarantine index and signatures keep their last damaged text through the later
    // passes.
    const std::filesystem::path files[] = {storage_paths().REPORT_HISTORY, storage_paths().QUARANTINE_INDEX,
                                           storage_paths().SIGNATURES};
    // A truncated object, an object whose keys have the wrong types, a number too large for a
    // double, a string with raw non-ASCII bytes, and braces nested 100,000 deep.
    const std::string damage[] = {"{\"scans\": [{\"date\": \"x\"",
                                  "{\"scans\": 7, \"events\": \"x\", \"hashes\": {}, \"a_1\": 5}",
                                  "{\"hashes\": [1e999999]}", "{\"hashes\": [\"a\xc3\x28\"]}",
                                  std::string(100'000, '{') + std::string(100'000, '}')};
    // One plain file is scanned at the end of each pass, so the rebuilt history has a known single
    // entry.
    TempDir target;
    write_file(target.path() / "note.txt", "plain");
    Scanner::heuristics = false;
    for (const auto& file : files) {
        for (const std::string& text : damage) {
            SCOPED_TRACE(path_to_text(file.filename()) + ": " + text.substr(0, 40));
            std::filesystem::create_directories(file.parent_path());
            write_file(file, text);
            VelmoraSecure& w = restart_window();
            // Showing every navigation item builds each page against the damaged data.
            for (const NavItem& item : w.nav_items) {
                item.show();
            }
            // The quarantine index's values are its entries: of this text's, `hashes` is an object.
            const bool one_entry = file == storage_paths().QUARANTINE_INDEX && text == damage[1];
            // The expected quarantine figure is "1" only in that one case and "0" otherwise; the
            // Protect page's text follows the same split.
            const QString in_quarantine = QString::number(one_entry ? 1 : 0);
            w.show_report();
            EXPECT_EQ(label(w, "report_summary"),
                      QStringLiteral("No scans yet. Run a scan from the Dashboard to build the report."));
            EXPECT_EQ(label(w, "report_scans_empty"), QStringLiteral("Scan history is empty."));
            EXPECT_EQ(label(w, "report_figure_scans"), QStringLiteral("0"));
            EXPECT_EQ(label(w, "report_figure_quarantine"), in_quarantine);
            w.show_protect();
            EXPECT_EQ(w.protect_page().quarantine_count_label->text(),
                      one_entry ? QStringLiteral("1 file(s) in quarantine")
                                : QStringLiteral("Quarantine is empty"));
            w.show_settings();
            // The signature count stays at zero whichever file was damaged.
            EXPECT_EQ(label(w, "db_count"), QStringLiteral("0"));

            // The scan must replace the damaged history: reading it back gives exactly one
            // completed scan of the target with one file.
            scan_and_wait(target.path());
            auto history = read_json_file(storage_paths().REPORT_HISTORY);
            ASSERT_TRUE(history.has_value());
            ReportHistory read_back = load_report_history();
            ASSERT_EQ(read_back.scans.size(), 1u);
            EXPECT_EQ(read_back.scans[0].target, path_to_text(target.path()));
            EXPECT_EQ(read_back.scans[0].files, 1);
            EXPECT_EQ(read_back.scans[0].result, "Completed");
            std::filesystem::remove(storage_paths().REPORT_HISTORY);
        }
    }
}

TEST_F(StartupTest, ProtectionSwitchesComeFromTheStoredObject) {
    // usb=false is kept, the unknown key is not, and both the missing realtime and the non-boolean
    // ransomware end up true.
    set_preference("protection", Json{{"usb", false}, {"other", true}, {"ransomware", 1}});
    VelmoraSecure& w = open_window();
    EXPECT_EQ(w.protection().switches,
              (std::map<std::string, bool>{{"realtime", true}, {"usb", false}, {"ransomware", true}}));
    // The status names only the layers that are on, in the order Real-time, USB, Ransomware.
    EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • Real-time • Ransomware"));
}

TEST_F(StartupTest, EverySwitchOffShowsProtectionOff) {
    set_preference("protection", Json{{"realtime", false}, {"usb", false}, {"ransomware", false}});
    VelmoraSecure& w = open_window();
    // With all three off, the status and the navigation label both switch to their off texts and
    // the label's "protected" property becomes false.
    EXPECT_EQ(w.status, QStringLiteral("⚠  Protection is turned off"));
    EXPECT_EQ(w.nav_protection_label->text(), QStringLiteral("●  PROTECTION OFF"));
    EXPECT_EQ(w.nav_protection_label->property("protected"), QVariant(false));
}

TEST_F(StartupTest, HeuristicsSwitchIsApplied) {
    set_preference("heuristics", false);
    open_window();
    // The stored false reaches the scanner's atomic flag as soon as the window opens.
    EXPECT_FALSE(Scanner::heuristics.load());
}

TEST_F(StartupTest, QueuedEventsAreDrainedWithoutBeingAsked) {
    VelmoraSecure& w = open_window();
    // The test only fills the queue; the row appears because the window's own repeating pass moves
    // the event into the activity model.
    w.events->put(ResultEvent{"/x", "REVIEW", std::string(64, 'b')});
    ASSERT_TRUE(qt_wait_until([&] { return w.dashboard().activity->rowCount() == 1; }));
    // The first row carries its verdict and the "even" tag.
    EXPECT_EQ(w.dashboard().activity->tags(0), (QStringList{"REVIEW", "even"}));
    // The next pass is scheduled again after each one.
    w.events->put(ErrorEvent{"/y", "Input/output error", ""});
    ASSERT_TRUE(qt_wait_until([&] { return w.dashboard().activity->rowCount() == 2; }));
}

}  // namespace
}  // namespace velmora::test
