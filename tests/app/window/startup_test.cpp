// Start-up: the state read from the preferences, the protection summary and the first drain.

#include <QLabel>

#include "app/events/event_queue.h"
#include "app/pages/dashboard/activity_model.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "storage/storage_paths.h"
#include "support/temp_dir.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

class StartupTest : public WindowTest {
  protected:
    ~StartupTest() override { Scanner::heuristics = true; }
};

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
    for (const char* broken : {"{{{", "[1, 2]", "{\"language\": \"English\", \"protec", "\"text\"", ""}) {
        SCOPED_TRACE(broken);
        std::filesystem::create_directories(storage_paths().PREFERENCES.parent_path());
        write_file(storage_paths().PREFERENCES, broken);
        Scanner::heuristics = false;
        VelmoraSecure& w = restart_window();
        EXPECT_EQ(w.language, QStringLiteral("English"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmora Secure | Device protection"));
        for (const char* layer : PROTECTION_LAYERS) {
            EXPECT_TRUE(w.protection().switches[layer]) << layer;
            EXPECT_NE(monitor_of(w, layer), nullptr) << layer;
        }
        EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • Real-time • USB • Ransomware"));
        EXPECT_TRUE(Scanner::heuristics);
        EXPECT_EQ(json_string(load_preferences(), "language"), "English");
        EXPECT_TRUE(Json::accept(read_file(storage_paths().PREFERENCES)));
    }
}

TEST_F(StartupTest, ProtectionSwitchesComeFromTheStoredObject) {
    set_preference("protection", Json{{"usb", false}, {"other", true}, {"ransomware", 1}});
    VelmoraSecure& w = open_window();
    EXPECT_EQ(w.protection().switches,
              (std::map<std::string, bool>{{"realtime", true}, {"usb", false}, {"ransomware", true}}));
    EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • Real-time • Ransomware"));
}

TEST_F(StartupTest, EverySwitchOffShowsProtectionOff) {
    set_preference("protection", Json{{"realtime", false}, {"usb", false}, {"ransomware", false}});
    VelmoraSecure& w = open_window();
    EXPECT_EQ(w.status, QStringLiteral("⚠  Protection is turned off"));
    EXPECT_EQ(w.nav_protection_label->text(), QStringLiteral("●  PROTECTION OFF"));
    EXPECT_EQ(w.nav_protection_label->property("protected"), QVariant(false));
}

TEST_F(StartupTest, HeuristicsSwitchIsApplied) {
    set_preference("heuristics", false);
    open_window();
    EXPECT_FALSE(Scanner::heuristics.load());
}

TEST_F(StartupTest, QueuedEventsAreDrainedWithoutBeingAsked) {
    VelmoraSecure& w = open_window();
    w.events->put(ResultEvent{"/x", "REVIEW", std::string(64, 'b')});
    ASSERT_TRUE(qt_wait_until([&] { return w.dashboard().activity->rowCount() == 1; }));
    EXPECT_EQ(w.dashboard().activity->tags(0), (QStringList{"REVIEW", "even"}));
    // The next pass is scheduled again after each one.
    w.events->put(ErrorEvent{"/y", "Input/output error", ""});
    ASSERT_TRUE(qt_wait_until([&] { return w.dashboard().activity->rowCount() == 2; }));
}

}  // namespace
}  // namespace velmora::test
