// The settings page: what it shows, each preference switch, start at sign-in from the page and at
// start-up, and opening the log file.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHoverEvent>
#include <QLabel>
#include <QPushButton>

#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/path_text.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"
#include "storage/autostart.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The entry's exact lines are the engine's (tests/storage/autostart_test.cpp spells them out).
const std::string ENTRY_ON = autostart_desktop_entry(true);
// The disabled form of the entry; tests compare whole file contents against these two strings, so
// the expectations follow whatever layout the engine produces.
const std::string ENTRY_OFF = autostart_desktop_entry(false);

// Fixture for the settings page; its helpers find widgets on the live window by object name and
// read preferences back from disk.
class SettingsTest : public WindowTest {
  protected:
    // These are process-wide statics that the tests below change, so each one is put back to its
    // default to keep one test's setting from leaking into the next.
    ~SettingsTest() override {
        Scanner::heuristics = true;
        apply_activity_log(true);
        VelmoraSecure::installed_program = nullptr;
        VelmoraSecure::self_test_mode = false;
    }

    // Returns the window only after the settings page is built and the scheduled work has run, so
    // every check sees the finished texts and states.
    VelmoraSecure& open_settings() {
        VelmoraSecure& w = open_window();
        w.set_active_nav(QStringLiteral("Settings"));
        w.show_settings();
        EXPECT_TRUE(qt_run_scheduled());  // the translation pass
        return w;
    }

    // Searches the whole window, not just the page, for a child of type T with this object name;
    // it gives null when none exists.
    template <typename T = QLabel>
    T* find(const QString& name) {
        return window().findChild<T*>(name);
    }
    // Preference switches are named "setting_" plus their key, so "realtime" finds the child named
    // "setting_realtime".
    QCheckBox* option(const char* key) {
        return find<QCheckBox>(QStringLiteral("setting_") + QLatin1String(key));
    }
    // Labels come first and then every button, check boxes included, so a text check passes
    // wherever the text sits on the current page.
    QStringList texts_of_children() {
        QStringList out;
        for (QLabel* label : page_widget()->findChildren<QLabel*>()) {
            out << label->text();
        }
        for (QAbstractButton* button : page_widget()->findChildren<QAbstractButton*>()) {
            out << button->text();
        }
        return out;
    }
    QWidget* page_widget() { return window().page; }

    // The autostart entry under the test's own home folder, so registration never touches the real
    // user's desktop.
    fs::path entry() const { return home() / ".config/autostart/velmora.desktop"; }
    // Reloads the preferences from disk on each call and gives a null Json for a missing key, so
    // "never stored" can be told apart from false.
    Json stored(const char* key) {
        Json preferences = load_preferences();
        return preferences.contains(key) ? preferences[key] : Json();
    }
};

TEST_F(SettingsTest, ShowsTheStoredChoicesAndTheDatabase) {
    set_preference("heuristics", false);
    set_preference("protection", Json{{"realtime", false}});
    fs::create_directories(paths().DATA_DIR);
    write_file(paths().SIGNATURES, R"({"updated": "2025-01-31T14:05:09.123456", "hashes": ["a", "b"],
                                       "clamav_sigs": 1234567})");
    VelmoraSecure& w = open_settings();

    EXPECT_FALSE(option("realtime")->isChecked());
    EXPECT_FALSE(option("heuristics")->isChecked());
    // No activity_log value was stored, yet the box is checked, which shows that the log defaults
    // to on.
    EXPECT_TRUE(option("activity_log")->isChecked());
    EXPECT_FALSE(option("autostart")->isChecked());  // nothing registered
    EXPECT_EQ(w.settings_page().realtime_setting_var, option("realtime"));
    EXPECT_EQ(option("realtime")->property("role"), QStringLiteral("option"));

    auto* language = find<QComboBox>(QStringLiteral("language_box"));
    ASSERT_NE(language, nullptr);
    EXPECT_FALSE(language->isEditable());
    ASSERT_EQ(language->count(), 2);
    EXPECT_EQ(language->itemText(0), QStringLiteral("English"));
    EXPECT_EQ(language->itemText(1), QStringLiteral("Indonesia"));
    EXPECT_EQ(language->currentText(), QStringLiteral("English"));

    // The stored timestamp loses its "T" and its fraction: "2025-01-31T14:05:09.123456" becomes
    // "2025-01-31 14:05:09".
    EXPECT_EQ(w.settings_page().db_updated_var->text(), QStringLiteral("2025-01-31 14:05:09"));
    // The count adds the 2 listed hashes to the 1234567 ClamAV signatures, giving 1234569, shown
    // with thousands separators.
    EXPECT_EQ(w.settings_page().db_count_var->text(), QStringLiteral("1,234,569"));
    // Here ClamAV counts as found; the next test hides it by narrowing PATH.
    EXPECT_EQ(find(QStringLiteral("db_clamav"))->text(), QStringLiteral("Installed"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("update_database"))->property("variant"),
              QStringLiteral("Primary"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("uninstall"))->property("variant"), QStringLiteral("Danger"));
}

// With PATH holding only the tools folder, ClamAV is not found, and since no signatures file was
// written the card reads "Not updated yet" with a count of 0.
TEST_F(SettingsTest, WithoutClamAVTheCardSaysSoAndCountsZero) {
    ScopedEnv only_tools("PATH", path_to_text(root_ / "tools"));
    open_settings();
    EXPECT_EQ(find(QStringLiteral("db_updated"))->text(), QStringLiteral("Not updated yet"));
    EXPECT_EQ(find(QStringLiteral("db_count"))->text(), QStringLiteral("0"));
    EXPECT_EQ(find(QStringLiteral("db_clamav"))->text(), QStringLiteral("Not installed"));
}

TEST_F(SettingsTest, TranslatedBothWays) {
    VelmoraSecure& w = open_settings();
    QStringList english = texts_of_children();
    for (const char* text : {"Settings", "General preferences", "Language", "Real-time file monitoring",
                             "Enable scan heuristics", "Save activity logs", "Start automatically at sign-in",
                             "Open log file", "Virus database", "LAST UPDATED", "DETECTION SIGNATURES",
                             "CLAMAV ENGINE", "Update virus database", "Uninstall Velmora Secure",
                             "Flag suspicious files (double extensions, packed programs) as NEEDS REVIEW."}) {
        EXPECT_TRUE(english.contains(QString::fromUtf8(text))) << text;
    }

    auto* language = find<QComboBox>(QStringLiteral("language_box"));
    // Emitting activated(1) acts like the user picking the second entry: the window language, the
    // stored preference and the window title all switch together.
    emit language->activated(1);
    EXPECT_EQ(w.language, QStringLiteral("Indonesia"));
    EXPECT_EQ(json_string(load_preferences(), "language"), "Indonesia");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmora Secure | Perlindungan perangkat"));
    QStringList indonesian = texts_of_children();
    for (const char* text :
         {"Pengaturan", "Preferensi umum", "Bahasa", "Pemantauan file real-time", "Mulai otomatis saat login",
          "Buka file log", "Database virus", "PEMBARUAN TERAKHIR", "CLAMAV ENGINE", "Perbarui database virus",
          "Uninstall Velmora Secure"}) {
        EXPECT_TRUE(indonesian.contains(QString::fromUtf8(text))) << text;
    }

    // Built again, the page opens in Indonesian with the list on "Indonesia".
    w.show_settings();
    // The rebuilt page needs its scheduled pass to run again before its texts are checked.
    EXPECT_TRUE(qt_run_scheduled());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("language_box"))->currentText(), QStringLiteral("Indonesia"));
    EXPECT_TRUE(texts_of_children().contains(QStringLiteral("Preferensi umum")));
}

// Each click flips the process-wide Scanner::heuristics at once and writes the new value to the
// preferences.
TEST_F(SettingsTest, HeuristicsSwitchTakesEffectAndIsStored) {
    open_settings();
    option("heuristics")->click();
    EXPECT_FALSE(Scanner::heuristics.load());
    EXPECT_EQ(stored("heuristics"), Json(false));
    option("heuristics")->click();
    EXPECT_TRUE(Scanner::heuristics.load());
    EXPECT_EQ(stored("heuristics"), Json(true));
}

TEST_F(SettingsTest, ActivityLogSwitchStopsWritingAtOnce) {
    VELMORA_REQUIRE_OWN_LOG();
    open_settings();
    option("activity_log")->click();
    EXPECT_EQ(stored("activity_log"), Json(false));
    // Written while logging is off, so this line must never reach the log file.
    log_info("while switched off");
    option("activity_log")->click();
    log_info("switched on again");
    std::string log = read_file(paths().LOG_FILE);
    EXPECT_EQ(log.find("while switched off"), std::string::npos);
    // Once logging is back on, lines reach the file again, carrying their "INFO" level.
    EXPECT_NE(log.find("INFO switched on again"), std::string::npos);
}

// The two real-time boxes are one switch: each page, built afresh, shows what the other set.
TEST_F(SettingsTest, RealtimeSwitchMakesTheRoundTripThroughTheProtectPage) {
    VelmoraSecure& w = open_settings();
    // The current monitor is kept so it can later be shown to be replaced rather than reused.
    auto first = w.protection().realtime_monitor;
    ASSERT_NE(first, nullptr);

    option("realtime")->click();
    EXPECT_FALSE(w.protection().switches["realtime"]);
    // Switching real-time off tears the monitor down entirely, and the stored protection map keeps
    // the other two switches on.
    EXPECT_EQ(w.protection().realtime_monitor, nullptr);
    EXPECT_EQ(stored("protection"), (Json{{"realtime", false}, {"usb", true}, {"ransomware", true}}));
    EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • USB • Ransomware"));

    w.show_protect();
    QCheckBox* protect_box = w.protect_page().protection_vars["realtime"].data();
    ASSERT_NE(protect_box, nullptr);
    EXPECT_FALSE(protect_box->isChecked());
    EXPECT_EQ(w.protect_page().protect_state_labels["realtime"]->text(), QStringLiteral("OFF"));
    protect_box->click();
    EXPECT_TRUE(w.protection().switches["realtime"]);
    ASSERT_NE(w.protection().realtime_monitor, nullptr);
    // Switching back on from the protect page builds a new monitor rather than reviving the old
    // one.
    EXPECT_NE(w.protection().realtime_monitor, first);

    w.show_settings();
    EXPECT_TRUE(option("realtime")->isChecked());
    EXPECT_EQ(stored("protection"), (Json{{"realtime", true}, {"usb", true}, {"ransomware", true}}));
    EXPECT_EQ(w.status, QStringLiteral("◈  Protection active • Real-time • USB • Ransomware"));
    // The whole round trip must raise no dialog at all.
    EXPECT_TRUE(script->calls.empty());
}

TEST_F(SettingsTest, AutostartFromThePage) {
    open_settings();
    QCheckBox* box = option("autostart");
    ASSERT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(read_file(entry()), ENTRY_ON);
    EXPECT_EQ(stored("autostart"), Json(true));

    box->click();
    // Switching off rewrites the entry in its disabled form instead of deleting the file.
    EXPECT_EQ(read_file(entry()), ENTRY_OFF);
    EXPECT_EQ(stored("autostart"), Json(false));
    EXPECT_TRUE(script->calls.empty());

    // Built again, the box follows the registration.
    window().show_settings();
    // The box is set from the entry on disk, which now holds ENTRY_OFF, so it comes up unchecked.
    EXPECT_FALSE(option("autostart")->isChecked());
}

TEST_F(SettingsTest, FailedRegistrationRevertsTheBoxAndKeepsTheChoice) {
    // A plain file at ~/.config makes it impossible to create the autostart folder, so
    // registration is bound to fail.
    write_file(home() / ".config", "a file where the folder should be");
    open_settings();
    QCheckBox* box = option("autostart");
    box->click();

    auto errors = script->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Settings"));
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("Could not change automatic start:\n")))
        << utf8(errors[0].text);
    // The message must carry a reason after its heading, not the heading alone.
    EXPECT_GT(errors[0].text.size(), QStringLiteral("Could not change automatic start:\n").size());
    EXPECT_FALSE(box->isChecked());
    // The box goes back to unchecked, but the user's choice of true stays stored.
    EXPECT_EQ(stored("autostart"), Json(true));
}

TEST_F(SettingsTest, LogFileIsCreatedAndOpened) {
    tools.add("xdg-open", "printf '%s\\n' \"$@\" > '" + path_to_text(root_ / "opened") + "'");
    VelmoraSecure& w = open_settings();
    std::error_code ec;
    // The log is removed first so the click itself must create it.
    fs::remove(paths().LOG_FILE, ec);
    find<QPushButton>(QStringLiteral("open_log_file"))->click();
    EXPECT_TRUE(fs::exists(paths().LOG_FILE));
    ASSERT_TRUE(
        qt_wait_until([&] { return fs::exists(root_ / "opened") && !read_file(root_ / "opened").empty(); }));
    EXPECT_EQ(read_file(root_ / "opened"), path_to_text(paths().LOG_FILE) + "\n");
    EXPECT_TRUE(script->calls.empty());

    // Without an opener the path is shown instead.
    ScopedEnv no_opener("PATH", path_to_text(root_ / "empty"));
    w.settings_page().open_log_file();
    ASSERT_EQ(script->calls.size(), 1u);
    EXPECT_EQ(script->calls[0].kind, "info");
    EXPECT_EQ(script->calls[0].title, QStringLiteral("Activity log"));
    EXPECT_EQ(script->calls[0].text, qpath(paths().LOG_FILE));
}

// ---- the start-up rule

struct RuleCase {
    const char* name;
    bool installed;
    bool self_test;
    std::optional<bool> stored;         // the `autostart` preference before the start
    std::optional<std::string> before;  // the desktop entry before the start
    std::optional<std::string> after;   // ... and after it
    std::optional<bool> stored_after;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

// Trace of the first case: the program is installed, not in self-test, with no preference and no
// entry, so start-up writes ENTRY_ON and stores true. A stale entry is overwritten, a stored false
// keeps the entry off, and the last two cases write nothing at all.
const RuleCase RULE_CASES[] = {
    {"first_run_registers", true, false, std::nullopt, std::nullopt, ENTRY_ON, true},
    {"refreshes_a_registration_that_is_on", true, false, true, "[Desktop Entry]\nExec=/old/velmora\n",
     ENTRY_ON, true},
    {"user_switched_it_off", true, false, false, ENTRY_OFF, ENTRY_OFF, false},
    {"self_test_never_registers", true, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"development_build_never_registers", false, false, std::nullopt, std::nullopt, std::nullopt,
     std::nullopt},
};

class AutostartAtStart : public SettingsTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(AutostartAtStart, FollowsTheRule) {
    const RuleCase& c = GetParam();
    // installed_program is only replaced for installed cases; otherwise it keeps the null the
    // destructor sets.
    if (c.installed) {
        VelmoraSecure::installed_program = [] { return true; };
    }
    VelmoraSecure::self_test_mode = c.self_test;
    if (c.stored) {
        set_preference("autostart", *c.stored);
    }
    if (c.before) {
        fs::create_directories(entry().parent_path());
        write_file(entry(), *c.before);
    }
    open_settings();
    if (c.after) {
        EXPECT_EQ(read_file(entry()), *c.after);
    } else {
        EXPECT_FALSE(fs::exists(entry()));
    }
    EXPECT_EQ(stored("autostart"), c.stored_after ? Json(*c.stored_after) : Json());
    // The box is checked exactly when the resulting entry is ENTRY_ON; a nullopt after never
    // equals it.
    EXPECT_EQ(option("autostart")->isChecked(), c.after == ENTRY_ON);
    EXPECT_TRUE(script->calls.empty());
}

// Each case is reported under its own name, for example
// Starts/AutostartAtStart.FollowsTheRule/first_run_registers.
INSTANTIATE_TEST_SUITE_P(Starts, AutostartAtStart, ::testing::ValuesIn(RULE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// At start-up a failed registration raises no dialog and stores no preference; it only leaves a
// WARNING line in the log.
TEST_F(SettingsTest, FailedRegistrationAtStartIsOnlyLogged) {
    VELMORA_REQUIRE_OWN_LOG();
    VelmoraSecure::installed_program = [] { return true; };
    write_file(home() / ".config", "a file where the folder should be");
    open_window();
    EXPECT_FALSE(load_preferences().contains("autostart"));
    EXPECT_TRUE(script->calls.empty());
    EXPECT_NE(read_file(paths().LOG_FILE).find(" WARNING Cannot enable autostart: "), std::string::npos);
}

// The pointer over the drop-down lights only its arrow area; the field keeps its colour.
TEST_F(SettingsTest, TheLanguageListLightsOnlyItsArrowAreaUnderThePointer) {
    VelmoraSecure& w = open_settings();
    w.show();
    auto* language = find<QComboBox>(QStringLiteral("language_box"));
    ASSERT_NE(language, nullptr);
    // One point sits near the field's left edge, the other 18 px in from the right edge, inside
    // the arrow area.
    const QPoint field(6, 4);
    const QPoint arrow(language->width() - 18, 4);
    // WA_UnderMouse makes the style treat the box as hovered; the HoverMove then sets the pointer
    // position before the box is grabbed as an image.
    auto hover_at = [language](const QPoint& at) {
        language->setAttribute(Qt::WA_UnderMouse, true);
        QHoverEvent move(QEvent::HoverMove, at, language->mapToGlobal(at), QPoint(-1, -1));
        QApplication::sendEvent(language, &move);
        return language->grab().toImage();
    };
    const QImage resting = language->grab().toImage();
    // The field probe moves the pointer to (26, 14), still over the field, away from the arrow.
    const QImage over_field = hover_at(field + QPoint(20, 10));
    const QImage over_arrow = hover_at(arrow);
    language->setAttribute(Qt::WA_UnderMouse, false);

    const QColor field_colour(QStringLiteral("#f8fbff"));
    const QColor arrow_colour{QLatin1String(C::panel2)};
    EXPECT_EQ(resting.pixelColor(field), field_colour);
    EXPECT_EQ(resting.pixelColor(arrow), arrow_colour);
    EXPECT_EQ(over_field.pixelColor(field), field_colour);
    EXPECT_EQ(over_arrow.pixelColor(field), field_colour);
    // Only a pointer over the arrow changes the arrow colour, and even then the field keeps its
    // resting colour.
    EXPECT_EQ(over_arrow.pixelColor(arrow), QColor(QStringLiteral("#a3c0e6")));
}

}  // namespace
}  // namespace velmora::test
