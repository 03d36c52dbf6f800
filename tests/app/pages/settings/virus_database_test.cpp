// The virus database update from the window: the settings button, the hourly schedule, the refusal
// while one runs, and the end of an update in the status text, the settings card and the dialogs
// (the real freshclam where it can run offline, stand-ins that print its output otherwise).

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <sstream>

#include "app/events/event_queue.h"
#include "app/ui/text_convert.h"
#include "common/path_text.h"
#include "common/time_text.h"
#include "scan/offline_freshclam.h"
#include "storage/json_file.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Drives the virus database update through the main window and checks how each kind of update
// ends. It covers the start-up timer that first fires after 5 seconds and then turns hourly, a
// recent database that is skipped, and a successful run that refreshes the settings card. It also
// covers failures shown as the tail of freshclam's error text, and a second request refused while
// one runs. Each freshclam is a shell script that tools.add writes into the test's tools
// directory, or the installed program run against a mirror on a closed port. UPDATE_OUTPUT is what
// the successful run prints.
const char* const UPDATE_OUTPUT =
    "ClamAV update process started at Mon Jan 13 09:12:44 2025\n"
    "daily.cld updated (version: 27516, sigs: 2070915, f-level: 90, builder: raynman)\n"
    "main.cvd database is up-to-date (version: 62, sigs: 6647427, f-level: 90, builder: sigmgr)\n"
    "bytecode.cvd database is up-to-date (version: 335, sigs: 86, f-level: 90, builder: raynman)\n";

class VirusDatabaseTest : public WindowTest {
  protected:
    // Creates the data directory first, so the file can be written on a fresh test root.
    void write_signatures(const std::string& text) const {
        fs::create_directories(paths().DATA_DIR);
        write_file(paths().SIGNATURES, text);
    }

    // The settings page's "Update virus database", then the end of the update.
    void press_update() {
        VelmoraSecure& w = open_window();
        w.show_settings();
        window().findChild<QPushButton*>(QStringLiteral("update_database"))->click();
        // Waits for db_updating to fall back to false, which happens once the update's end has
        // been handled, so callers can check the status, dialogs and card straight away.
        ASSERT_TRUE(qt_wait_until([&] { return !w.virus_database().db_updating; }));
    }

    // Lines of the activity log that contain `text`.
    std::vector<std::string> log_lines(const std::string& text) const {
        std::vector<std::string> found;
        // Reads the whole log at once and keeps each line that holds text as a plain substring, in
        // file order; no match gives an empty vector.
        std::istringstream lines(read_file(paths().LOG_FILE));
        for (std::string line; std::getline(lines, line);) {
            if (line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
};

TEST_F(VirusDatabaseTest, FirstCheckFiveSecondsAfterStartFailsSilently) {
    VELMORA_REQUIRE_OWN_LOG();
    VelmoraSecure& w = open_window();
    ASSERT_NE(w.virus_database().database_check, nullptr);
    EXPECT_TRUE(w.virus_database().database_check->isActive());
    // 5000 ms: the first check is due five seconds after the window opens.
    EXPECT_EQ(w.virus_database().database_check->interval(), 5000);
    EXPECT_FALSE(w.virus_database().db_updating);

    // No signatures.json: the first check finds the database due and starts a silent update.
    ASSERT_TRUE(qt_wait_until([&] { return w.virus_database().db_updating; }, std::chrono::seconds(20)));
    EXPECT_TRUE(w.virus_database().db_silent);
    ASSERT_TRUE(qt_wait_until([&] { return !w.virus_database().db_updating; }));
    EXPECT_EQ(w.status, QStringLiteral("Database update failed"));
    EXPECT_FALSE(w.virus_database().db_silent);
    // A silent update records no dialog, so the failure shows only in the status text and the log.
    EXPECT_TRUE(script->calls.empty());
    auto lines = log_lines("Automatic database update failed");
    // The failure is logged once, at INFO level, with freshclam's error text after the colon.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" INFO Automatic database update failed: FreshClam: ERROR: no database mirror in "
                            "window tests"),
              std::string::npos)
        << lines[0];
    // Then every hour.
    EXPECT_TRUE(w.virus_database().database_check->isActive());
    // 3,600,000 ms is one hour: after the first check the timer switches to its hourly interval.
    EXPECT_EQ(w.virus_database().database_check->interval(), 3'600'000);
}

TEST_F(VirusDatabaseTest, ARecentDatabaseIsLeftAlone) {
    // Gives both an updated time of now and a database file, so the check below finds nothing due.
    write_signatures(R"({"updated": ")" + iso_local_time() + R"(", "hashes": []})");
    root_.write("home/.clamtk/db/daily.cld", "db");
    VelmoraSecure& w = open_window();
    QString status = w.status;
    // Called directly rather than through the timer; nothing starts, the status keeps its earlier
    // text and the timer stays hourly.
    w.virus_database().auto_update_database();
    EXPECT_FALSE(w.virus_database().db_updating);
    EXPECT_EQ(w.status, status);
    EXPECT_EQ(w.virus_database().database_check->interval(), 3'600'000);
}

TEST_F(VirusDatabaseTest, SuccessRefreshesTheCardAndTellsTheUser) {
    // Two hashes here: the expected count below is the three sigs figures of UPDATE_OUTPUT,
    // 2,070,915 + 6,647,427 + 86 = 8,718,428, plus these 2, giving 8,718,430.
    write_signatures(R"({"version": 1, "hashes": ["aa", "bb"]})");
    write_file(root_ / "printed", UPDATE_OUTPUT);
    // The script only prints the canned output and exits 0, so the run counts as a success without
    // any network.
    tools.add("freshclam", "cat '" + path_to_text(root_ / "printed") + "'");
    press_update();
    VelmoraSecure& w = window();
    EXPECT_EQ(w.status, QStringLiteral("●  Virus database up to date"));
    auto infos = script->of("info");
    // A visible update that succeeds ends in exactly one info dialog.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].title, QStringLiteral("Virus database"));
    EXPECT_EQ(infos[0].text, QStringLiteral("Virus database updated."));
    ASSERT_TRUE(w.settings_page().db_count_var);
    EXPECT_EQ(w.settings_page().db_count_var->text(), QStringLiteral("8,718,430"));
    // Only the shape YYYY-MM-DD HH:MM:SS is checked, since the value depends on when the test
    // runs.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(w.settings_page().db_updated_var->text())
                    .hasMatch())
        << utf8(w.settings_page().db_updated_var->text());
}

TEST_F(VirusDatabaseTest, RealFreshclamFailingOfflineShowsItsLastErrorLine) {
    // 7 sigs plus one hash: the card's count after the failure, 8, comes from this file, so a
    // failure leaves the earlier count in place.
    const std::string before = R"({"version": 1, "hashes": ["aa"], "clamav_sigs": 7})";
    write_signatures(before);
    fs::path config = root_.write("private-freshclam.conf", failing_mirror_settings(closed_local_port()));
    const std::string r = path_to_text(root_.path());
    fs::remove(root_ / "tools/freshclam");  // so the search finds the installed one
    const fs::path real = real_freshclam();
    // Guards against the search having found a script in the test's tools directory instead of the
    // installed program.
    ASSERT_NE(real.parent_path(), root_ / "tools");
    // The wrapper runs the installed freshclam with the private config and --no-dns, passing on
    // the program's arguments. It saves stdout and stderr to out and err, prints both again and
    // exits with freshclam's own status, so the test can later read exactly what was printed.
    tools.add("freshclam", "'" + real.string() + "' --config-file='" + config.string() +
                               "' --no-dns \"$@\" > '" + r + "/out' 2> '" + r + "/err'\nstatus=$?\ncat '" +
                               r + "/out'\ncat '" + r + "/err' >&2\nexit $status");
    press_update();

    std::string last_error;
    // Scans out, then err, and keeps the last line containing ERROR; the dialog must quote that
    // line after "FreshClam: ", cut to its last 800 characters.
    std::istringstream printed(read_file(root_ / "out") + read_file(root_ / "err"));
    for (std::string line; std::getline(printed, line);) {
        if (line.find("ERROR") != std::string::npos) {
            last_error = line;
        }
    }
    ASSERT_FALSE(last_error.empty());
    auto errors = script->of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Virus database"));
    EXPECT_EQ(errors[0].text, qtext("FreshClam: " + last_error).right(800));
    EXPECT_EQ(window().status, QStringLiteral("Database update failed"));
    // The failed update leaves signatures.json byte for byte as it was.
    EXPECT_EQ(read_file(paths().SIGNATURES), before);
    EXPECT_EQ(window().settings_page().db_count_var->text(), QStringLiteral("8"));
}

TEST_F(VirusDatabaseTest, VisibleFailuresShowTheLast800Characters) {
    struct Case {
        const char* name;
        std::optional<std::string> script;  // nothing: no freshclam at all
        std::string message;
    };
    // 7 + 1000 + 4 = 1011 characters, 1022 with the "FreshClam: " prefix, so right(800) drops the
    // first 222 and keeps the END marker, showing that the tail is what is kept.
    const std::string long_line = "ERROR: " + std::string(1000, 'x') + " END";
    // No freshclam on PATH gives the install hint, an ERROR line on stderr is quoted, and output
    // without an ERROR line falls back to the exit code.
    const Case cases[] = {
        {"missing", std::nullopt,
         "ClamAV FreshClam tidak ditemukan. Install ClamAV: sudo apt install clamav-freshclam"},
        {"long error", "echo '" + long_line + "' >&2\nexit 1", "FreshClam: " + long_line},
        {"no error line", "echo 'WARNING: nothing'\nexit 2", "FreshClam: exit code 2"},
    };
    // PATH is cut down to the tools directory for the whole loop, so once the script is removed no
    // other freshclam can be found.
    ScopedEnv only_tools("PATH", path_to_text(root_ / "tools"));
    for (const Case& c : cases) {
        // Cleared each round so the error dialogs counted belong to this case only.
        script->calls.clear();
        // Removes the previous case's script; the missing case then adds none.
        fs::remove(root_ / "tools/freshclam");
        if (c.script) {
            tools.add("freshclam", *c.script);
        }
        press_update();
        auto errors = script->of("error");
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].text, qtext(c.message).right(800)) << c.name;
        EXPECT_EQ(window().status, QStringLiteral("Database update failed")) << c.name;
    }
}

TEST_F(VirusDatabaseTest, ARunningUpdateRefusesAnother) {
    tools.add("freshclam", "touch '" + path_to_text(root_ / "started") + "'\nexit 1");
    VelmoraSecure& w = open_window();
    // Setting both flags by hand makes the window act as if a scheduled silent update were under
    // way, without starting any process.
    w.virus_database().db_updating = true;  // the schedule's update is on its way
    w.virus_database().db_silent = true;
    w.show_settings();
    w.findChild<QPushButton*>(QStringLiteral("update_database"))->click();
    // The button reports the refusal in the status text.
    EXPECT_EQ(w.status, QStringLiteral("Virus database update already running…"));
    w.set_status(QStringLiteral("before"));
    // A request with true is refused without touching the status, unlike the button press above.
    w.virus_database().update_virus_database(true);
    EXPECT_EQ(w.status, QStringLiteral("before"));
    // 300 ms of event processing gives a wrongly started script time to create the started file.
    qt_process_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(root_ / "started"));
    // The refused requests leave the running update silent.
    EXPECT_TRUE(w.virus_database().db_silent);

    // Its end clears both flags; a request afterwards starts an update again.
    w.events->put(DatabaseDoneEvent{1, "FreshClam: ERROR: offline"});
    w.drain();
    EXPECT_FALSE(w.virus_database().db_updating);
    EXPECT_FALSE(w.virus_database().db_silent);
    EXPECT_TRUE(script->calls.empty());  // it was silent
    w.virus_database().update_virus_database(false);
    // With nothing running, a request with false sets the progress status and starts the script,
    // which touches started and exits 1.
    EXPECT_EQ(w.status, QStringLiteral("Updating virus database…"));
    ASSERT_TRUE(qt_wait_until([&] { return !w.virus_database().db_updating; }));
    EXPECT_TRUE(fs::exists(root_ / "started"));
}

}  // namespace
}  // namespace velmora::test
