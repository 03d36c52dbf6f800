// The virus database update: when it is due, how a run of freshclam (the real one where it can work
// offline, stand-ins that print its output otherwise) becomes exactly one DatabaseDoneEvent, and
// what signatures.json holds afterwards.

#include "scan/database_update.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>

#include "offline_freshclam.h"
#include "scan/clamav.h"
#include "scan/database_info.h"
#include "storage/json_file.h"
#include "support/data_dir_fixture.h"
#include "support/event_sink.h"
#include "support/stand_in.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::read_file;

// Expected message when there is no freshclam path, and also when a run prints nothing on either
// stream and exits 0. The text is compared verbatim, so it must match the application's string
// exactly.
const char* const NOT_FOUND =
    "ClamAV FreshClam tidak ditemukan. Install ClamAV: sudo apt install clamav-freshclam";

// A full freshclam transcript. Its three per-database sigs counts add up to the 8,718,428 that the
// success tests expect: 2,070,915 + 6,647,427 + 86.
const char* const UPDATE_OUTPUT =
    "ClamAV update process started at Mon Jan 13 09:12:44 2025\n"
    "daily database available for update (local version: 27515, remote version: 27516)\n"
    "Testing database: '/home/user/.clamtk/db/tmp.4b0f7a2a3c/clamav-8c8b8f1e.tmp-daily.cld' ...\n"
    "Database test passed.\n"
    "daily.cld updated (version: 27516, sigs: 2070915, f-level: 90, builder: raynman)\n"
    "main.cvd database is up-to-date (version: 62, sigs: 6647427, f-level: 90, builder: sigmgr)\n"
    "bytecode.cvd database is up-to-date (version: 335, sigs: 86, f-level: 90, builder: raynman)\n";

class DatabaseUpdate : public test::DataDirTest {
  protected:
    // Creates the data folder in case it is missing. The text is written as given, unparsed, so
    // tests can plant invalid JSON.
    void write_signatures(const std::string& text) const {
        fs::create_directories(paths().DATA_DIR);
        test::write_file(paths().SIGNATURES, text);
    }
    // A missing or unparsable file reads as a default Json, so the tests' field comparisons fail
    // instead of the helper stopping the test.
    Json signatures() const { return read_json_file(paths().SIGNATURES).value_or(Json()); }

    // A freshclam on the search path that runs the real one with private settings added and keeps
    // what it was given and what it printed.
    fs::path wrap_real_freshclam(const std::string& settings) {
        // The script records its arguments one per line and its working folder. It runs the real
        // freshclam with the private config and --no-dns ahead of the caller's arguments, saving
        // stdout and stderr. It then replays both streams and exits with freshclam's own status,
        // so the code under test sees genuine output and exit code.
        fs::path config = root_.write("private-freshclam.conf", settings);
        std::string r = root_.path().string();
        return bin_.add("freshclam", "printf '%s\\n' \"$@\" > '" + r + "/args'\npwd > '" + r + "/cwd'\n'" +
                                         test::real_freshclam().string() + "' --config-file='" +
                                         config.string() + "' --no-dns \"$@\" > '" + r + "/out' 2> '" + r +
                                         "/err'\nstatus=$?\ncat '" + r + "/out'\ncat '" + r +
                                         "/err' >&2\nexit $status");
    }

    // One update on this thread; every event it reported.
    std::vector<DatabaseDoneEvent> update(const std::optional<fs::path>& freshclam,
                                          std::chrono::milliseconds limit = FRESHCLAM_TIME_LIMIT) {
        // The size check counts events of every type, not only DatabaseDoneEvent, so any extra
        // event of another kind fails the test.
        test::EventSink sink;
        // FreshclamRun carries the time limit and the system database folder to seed from.
        // root_/system-clamav holds files only in tests that create them.
        run_database_update(sink.callback(), freshclam, FreshclamRun{limit, root_ / "system-clamav"});
        EXPECT_EQ(sink.events().size(), 1u);
        return sink.of<DatabaseDoneEvent>();
    }

    // Reads back the args file written by the wrapper, one argument per line, as the command line
    // freshclam was given.
    std::vector<std::string> recorded_args() const {
        std::vector<std::string> args;
        std::istringstream lines(read_file(root_ / "args"));
        for (std::string line; std::getline(lines, line);) {
            args.push_back(line);
        }
        return args;
    }

    // The per-user database folder. The Linux command line and the seeding step are expected to
    // use it.
    fs::path database_dir() const { return home() / ".clamtk" / "db"; }

    test::StandInPath bin_{root_ / "bin"};
};

// ---- when an update is due

struct DueCase {
    const char* name;
    std::optional<std::string> signatures;  // file text; nothing: no file
    bool database_files = true;             // a .cld in the database folder
    // When false, the test points PATH at an empty folder so no freshclam can be found.
    bool freshclam_found = true;
    // Expected result of database_needs_update. It defaults to due, so rows for damaged files need
    // only a name and a text.
    bool due = true;
};

// Lets gtest name a parameter by its case name when reporting, instead of printing the struct's
// bytes.
void PrintTo(const DueCase& c, std::ostream* out) {
    *out << c.name;
}

// Fixed local times far from daylight-saving changes.
const char* const NOW = "2025-01-15T12:00:00";
// Twenty-three hours before NOW, so the update is recent and not due while database files and
// freshclam are present.
const std::string DAY_MINUS_HOUR = R"({"updated": "2025-01-14T13:00:00", "hashes": []})";
// Exactly 24 hours before NOW, with fractional seconds. It checks that the boundary counts as due
// and that microsecond timestamps parse.
const std::string EXACTLY_A_DAY = R"({"updated": "2025-01-14T12:00:00.000000", "hashes": []})";

// Any signatures file without a readable updated time makes the update due. A recent time is due
// only when the database folder has no .cld, and not at all when freshclam is also missing. A time
// later than NOW is not due.
const DueCase DUE_CASES[] = {
    {"no_file", std::nullopt},
    {"no_updated", R"({"version": 1, "hashes": []})"},
    {"empty_updated", R"({"updated": ""})"},
    {"updated_not_text", R"({"updated": 20250115})"},
    {"updated_not_a_time", R"({"updated": "yesterday"})"},
    {"invalid_json", "{\"updated\": "},
    {"not_an_object", R"(["2025-01-15T11:00:00"])"},
    {"twenty_three_hours", DAY_MINUS_HOUR, true, true, false},
    {"exactly_a_day", EXACTLY_A_DAY, true, true, true},
    {"recent_but_no_database_files", DAY_MINUS_HOUR, false, true, true},
    {"recent_no_database_no_freshclam", DAY_MINUS_HOUR, false, false, false},
    {"in_the_future", R"({"updated": "2025-01-15T13:00:00"})", true, true, false},
};

class DatabaseDue : public DatabaseUpdate, public ::testing::WithParamInterface<DueCase> {};

TEST_P(DatabaseDue, FollowsTheRecordedTime) {
    const DueCase& c = GetParam();
    if (c.signatures) {
        write_signatures(*c.signatures);
    }
    // The .cld is written into clamav_database_dir(), so rows with database_files false leave that
    // folder without one.
    if (c.database_files) {
        test::write_file(clamav_database_dir() / "daily.cld", "db");
    }
    // Held in an optional so the PATH override applies only to rows without freshclam and lasts
    // until the end of the test.
    std::optional<test::ScopedEnv> no_path;
    if (c.freshclam_found) {
        bin_.add("freshclam", "exit 0");
    } else {
        fs::create_directories(root_ / "empty");
        no_path.emplace("PATH", (root_ / "empty").string());
    }
    Clock::time_point now;
    // NOW is parsed as a local time and passed in, so the result never depends on the real clock.
    ASSERT_TRUE(parse_iso_local_time(NOW, now));
    EXPECT_EQ(database_needs_update(now), c.due);
}

// Each row becomes its own test, named after DueCase::name.
INSTANTIATE_TEST_SUITE_P(Signatures, DatabaseDue, ::testing::ValuesIn(DUE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- recording the outcome

TEST_F(DatabaseUpdate, FailureLeavesTheSignatureFileAsItWas) {
    // This exact text is compared byte for byte after each failure, so any rewrite that changes
    // formatting or key order fails the test.
    const std::string before = R"({"version": 1, "hashes": ["ab"], "clamav_sigs": 7})";
    write_signatures(before);

    struct Case {
        std::string output, error, message;
    };
    // Error text becomes "FreshClam: " plus that text. It wins even when the output holds a full
    // successful transcript. Empty output with an empty error gives NOT_FOUND. Each case must give
    // status 1 and exactly one event.
    for (const Case& c :
         {Case{"", "ERROR: Update failed.", "FreshClam: ERROR: Update failed."},
          Case{UPDATE_OUTPUT, "exit code 2", "FreshClam: exit code 2"}, Case{"", "", NOT_FOUND}}) {
        test::EventSink sink;
        finish_database_update(sink.callback(), c.output, c.error);
        auto events = sink.of<DatabaseDoneEvent>();
        ASSERT_EQ(sink.events().size(), 1u);
        EXPECT_EQ(events[0].status, 1);
        EXPECT_EQ(events[0].message, c.message);
        EXPECT_EQ(read_file(paths().SIGNATURES), before);
    }
}

// A successful run rewrites signatures.json with version 3, source ClamAV, a fresh local updated
// time and the parsed count. Hashes and unknown keys such as note are kept. The expected key order
// shows the fixed keys first, then the remaining keys in their earlier order.
TEST_F(DatabaseUpdate, SuccessRewritesTheFileAroundTheUntouchedDigests) {
    write_signatures(R"({"hashes": ["ff", "00"], "version": 1, "note": "kept", "clamav_sigs": 5})");
    auto before = Clock::now();

    DatabaseDoneEvent event = record_database_update(UPDATE_OUTPUT);

    EXPECT_EQ(event.status, 0);
    EXPECT_EQ(event.message, "Virus database updated: 8,718,428 ClamAV signatures");
    Json data = signatures();
    std::vector<std::string> keys;
    for (const auto& item : data.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"version", "source", "updated", "clamav_sigs", "hashes", "note"}));
    EXPECT_EQ(data["version"], 3);
    EXPECT_EQ(data["source"], "ClamAV");
    EXPECT_EQ(data["clamav_sigs"], 8718428);
    EXPECT_EQ(data["hashes"], Json::parse(R"(["ff", "00"])"));
    EXPECT_EQ(data["note"], "kept");
    Clock::time_point updated;
    // updated must be a local ISO time that parses back. It must fall between one second before
    // the call and the moment of the check.
    ASSERT_TRUE(parse_iso_local_time(data["updated"].get<std::string>(), updated));
    EXPECT_GE(updated, before - std::chrono::seconds(1));
    EXPECT_LE(updated, Clock::now());
    // The bytes on disk must equal json_text of the parsed content, so the file was written with
    // that function's formatting.
    EXPECT_EQ(read_file(paths().SIGNATURES), json_text(data));
}

// Output without any .cld or .cvd count keeps the previous clamav_sigs when it was a number, and
// stores 0 otherwise. Hashes are kept even when they are not a list. Missing hashes or an
// unparsable file give an empty list.
TEST_F(DatabaseUpdate, OutputWithoutCountsKeepsThePreviousCount) {
    struct Case {
        std::string before;
        std::int64_t count;
        Json hashes;
        std::string message;
    };
    for (const Case& c :
         {Case{R"({"hashes": ["aa"], "clamav_sigs": 1234567})", 1234567, Json::parse(R"(["aa"])"),
               "Virus database updated: 1,234,567 ClamAV signatures"},
          Case{R"({"version": 1})", 0, Json::array(), "Virus database updated: 0 ClamAV signatures"},
          Case{R"({"clamav_sigs": "many", "hashes": {"odd": 1}})", 0, Json::parse(R"({"odd": 1})"),
               "Virus database updated: 0 ClamAV signatures"},
          Case{"not json", 0, Json::array(), "Virus database updated: 0 ClamAV signatures"}}) {
        write_signatures(c.before);
        // The transcript names only a .hdb file, which the signature count ignores.
        DatabaseDoneEvent event =
            record_database_update("Downloading test.hdb [100%]\nDatabase test passed.\n");
        EXPECT_EQ(event.status, 0) << c.before;
        EXPECT_EQ(event.message, c.message) << c.before;
        Json data = signatures();
        EXPECT_EQ(data["clamav_sigs"], c.count) << c.before;
        EXPECT_EQ(data["hashes"], c.hashes) << c.before;
    }
}

// A folder at the file's path makes the write fail. The update must still end with one event,
// status 1, and a message naming signatures.json, and the folder must stay in place.
TEST_F(DatabaseUpdate, UnwritableSignatureFileStillEndsTheUpdateOnce) {
    fs::create_directories(paths().SIGNATURES);  // a folder where the file belongs
    test::EventSink sink;

    finish_database_update(sink.callback(), UPDATE_OUTPUT);

    ASSERT_EQ(sink.events().size(), 1u);
    auto event = sink.of<DatabaseDoneEvent>().at(0);
    EXPECT_EQ(event.status, 1);
    EXPECT_NE(event.message.find("signatures.json could not be written"), std::string::npos) << event.message;
    EXPECT_TRUE(fs::is_directory(paths().SIGNATURES));
}

// ---- the worker

TEST_F(DatabaseUpdate, WithoutFreshclamTheUpdateReportsItMissing) {
    // With no freshclam path the update still reports exactly once, as a failure with NOT_FOUND.
    auto events = update(std::nullopt);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_EQ(events[0].message, NOT_FOUND);
}

// The real freshclam fails against a mirror on a closed local port. The message must be its last
// line containing ERROR. The command line must be the Linux one: the per-user folder and the log
// inside it.
TEST_F(DatabaseUpdate, RealFreshclamFailingOfflineReportsItsLastErrorLine) {
    const std::string before = R"({"version": 1, "hashes": []})";
    write_signatures(before);
    fs::path freshclam = wrap_real_freshclam(test::failing_mirror_settings(test::closed_local_port()));

    auto events = update(find_freshclam());

    EXPECT_EQ(find_freshclam(), freshclam);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 1);
    // Stdout is searched before stderr, the same order the failure-text test expects, so an ERROR
    // line on stderr wins over one on stdout.
    std::string printed = read_file(root_ / "out") + read_file(root_ / "err");
    std::string last_error;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ERROR") != std::string::npos) {
            last_error = line;
        }
    }
    ASSERT_FALSE(last_error.empty()) << printed;
    EXPECT_EQ(events[0].message, "FreshClam: " + last_error);
    EXPECT_EQ(recorded_args(),
              (std::vector<std::string>{"--datadir=" + database_dir().string(),
                                        "--log=" + (database_dir() / "freshclam.log").string()}));
    EXPECT_EQ(read_file(root_ / "cwd"), (root_ / "bin").string() + "\n");
    // A failed run leaves signatures.json exactly as it was.
    EXPECT_EQ(read_file(paths().SIGNATURES), before);
}

TEST_F(DatabaseUpdate, RealFreshclamSucceedingOfflineRecordsTheUpdate) {
    write_signatures(R"({"version": 1, "hashes": ["aa", "bb"], "clamav_sigs": 1234})");
    wrap_real_freshclam(
        test::local_database_settings(test::closed_local_port(), test::write_test_hdb(root_ / "src")));

    auto events = update(find_freshclam());

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 0) << events[0].message << read_file(root_ / "err");
    // A custom database carries no .cld/.cvd count, so the previous count stays.
    EXPECT_EQ(events[0].message, "Virus database updated: 1,234 ClamAV signatures");
    EXPECT_EQ(signatures()["clamav_sigs"], 1234);
    EXPECT_EQ(signatures()["hashes"], Json::parse(R"(["aa", "bb"])"));
    // freshclam really fetched the test database into the per-user folder and logged to the log
    // file named on its command line.
    EXPECT_TRUE(fs::exists(database_dir() / "test.hdb"));
    EXPECT_NE(read_file(database_dir() / "freshclam.log").find("test.hdb updated"), std::string::npos);
}

TEST_F(DatabaseUpdate, CountComesFromFreshclamsOutput) {
    test::write_file(root_ / "printed", UPDATE_OUTPUT);
    // A warning on stderr does not turn a run that exits 0 and prints counts into a failure. The
    // count comes from stdout only.
    bin_.add("freshclam", "cat '" + (root_ / "printed").string() + "'\necho 'WARNING: a note on stderr' >&2");

    auto events = update(find_freshclam());

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 0);
    EXPECT_EQ(events[0].message, "Virus database updated: 8,718,428 ClamAV signatures");
    EXPECT_EQ(signatures()["clamav_sigs"], 8718428);
}

TEST_F(DatabaseUpdate, FailedRunsBecomeTheirErrorText) {
    struct Case {
        const char* script;
        const char* message;
    };
    for (const Case& c : {
             // The last ERROR line wins and its trailing blanks are trimmed, with stderr counted
             // after stdout. Without an ERROR line the exit code is reported. A clean exit that
             // printed nothing gives NOT_FOUND. A death by signal shows as a negative exit code,
             // -9 here.
             Case{"echo 'ERROR: first'\necho 'ERROR: on stdout, then blanks   '\nexit 1",
                  "FreshClam: ERROR: on stdout, then blanks"},
             Case{"echo 'ERROR: stdout comes first'\necho 'ERROR: stderr is last' >&2\nexit 11",
                  "FreshClam: ERROR: stderr is last"},
             Case{"echo 'no problem words'\nexit 3", "FreshClam: exit code 3"},
             Case{"exit 0", NOT_FOUND},
             Case{"kill -9 $$", "FreshClam: exit code -9"},
         }) {
        bin_.add("freshclam", c.script);
        auto events = update(find_freshclam());
        ASSERT_EQ(events.size(), 1u) << c.script;
        EXPECT_EQ(events[0].status, 1) << c.script;
        EXPECT_EQ(events[0].message, c.message) << c.script;
    }
}

TEST_F(DatabaseUpdate, FreshclamThatCannotStartIsReported) {
    // A text file that is not a program cannot be started. The message must carry the prefix and
    // some reason after it.
    fs::path not_a_program = root_.write("bin2/freshclam", "plain text");

    auto events = update(not_a_program);

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 1);
    EXPECT_TRUE(events[0].message.starts_with("FreshClam: ")) << events[0].message;
    EXPECT_GT(events[0].message.size(), std::string("FreshClam: ").size());
}

TEST_F(DatabaseUpdate, RunPastTheLimitIsStoppedAndReported) {
    bin_.add("freshclam", "echo $$ > '" + (root_ / "pid").string() + "'\nexec sleep 60");

    auto start = std::chrono::steady_clock::now();
    // Long enough for the stand-in to have written its pid on a busy machine.
    auto events = update(find_freshclam(), std::chrono::milliseconds(2000));

    // Twenty seconds is far below the sixty-second sleep, so passing shows the run was cut off
    // near the 2-second limit rather than waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 1);
    // The limit is reported in whole seconds: 2000 ms prints as 2.
    EXPECT_EQ(events[0].message, "FreshClam: freshclam did not finish within 2 seconds and was stopped");
    pid_t pid = std::stoi(read_file(root_ / "pid"));
    // kill with signal 0 only probes. Failing with ESRCH shows the process no longer exists.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(DatabaseUpdate, LinuxFolderIsSeededBeforeFreshclamRuns) {
    // Before freshclam runs, the system database files are copied into the empty per-user folder.
    // The script's listing must hold main.cvd but not notes.txt.
    root_.write("system-clamav/main.cvd", "system main");
    root_.write("system-clamav/notes.txt", "not a database");
    bin_.add("freshclam",
             "ls '" + database_dir().string() + "' > '" + (root_ / "listing").string() +
                 "'\necho 'main.cvd database is up-to-date (version: 62, sigs: 10, f-level: 90)'");

    auto events = update(find_freshclam());

    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "Virus database updated: 10 ClamAV signatures");
    EXPECT_EQ(read_file(root_ / "listing"), "main.cvd\n");
}

TEST_F(DatabaseUpdate, StartedUpdateReportsOnceFromItsThread) {
    bin_.add("freshclam", "echo 'daily.cld updated (version: 1, sigs: 2500)'");
    test::EventSink sink;

    // start_database_update reports from another thread. The test waits for the first event, then
    // checks that only one arrived. The system folder root_/none does not exist, so nothing is
    // seeded.
    start_database_update(sink.callback(), find_freshclam(),
                          FreshclamRun{FRESHCLAM_TIME_LIMIT, root_ / "none"});

    ASSERT_TRUE(test::wait_until([&] { return !sink.events().empty(); }));
    auto events = sink.of<DatabaseDoneEvent>();
    ASSERT_EQ(sink.events().size(), 1u);
    EXPECT_EQ(events[0].status, 0);
    EXPECT_EQ(events[0].message, "Virus database updated: 2,500 ClamAV signatures");
}

// ---- what the settings page shows

struct InfoCase {
    const char* name;
    std::optional<std::string> signatures;
    DatabaseInfo info;
};

void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << c.name;
}

// The settings page shows the updated time as date and time to the second, and the count as
// clamav_sigs plus the number of hashes, for example 1000 + 3 = 1003. A wrongly typed field, or a
// file that is not a JSON object, discards every value and reports Not installed.
const InfoCase INFO_CASES[] = {
    {"new_data_folder", std::nullopt, {"Not updated yet", 0, "Installed"}},
    {"after_an_update",
     R"({"version": 3, "updated": "2025-01-31T14:05:09.123456", "clamav_sigs": 1000, "hashes": ["a", "b", "c"]})",
     {"2025-01-31 14:05:09", 1003, "Installed"}},
    {"whole_seconds", R"({"updated": "2025-01-31T14:05:09"})", {"2025-01-31 14:05:09", 0, "Installed"}},
    {"digests_only", R"({"hashes": ["a", "b"]})", {"Not updated yet", 2, "Installed"}},
    {"updated_not_text", R"({"updated": 5, "hashes": ["a"]})", {"Not updated yet", 0, "Not installed"}},
    {"hashes_not_a_list", R"({"hashes": "abc"})", {"Not updated yet", 0, "Not installed"}},
    {"count_not_a_number", R"({"clamav_sigs": "many"})", {"Not updated yet", 0, "Not installed"}},
    {"count_not_whole", R"({"clamav_sigs": 1.5})", {"Not updated yet", 0, "Not installed"}},
    {"not_an_object", R"([1, 2])", {"Not updated yet", 0, "Not installed"}},
    {"invalid_json", "{", {"Not updated yet", 0, "Not installed"}},
};

class DatabaseInfoRead : public DatabaseUpdate, public ::testing::WithParamInterface<InfoCase> {};

// Each row is written to signatures.json, or left absent, and all three displayed fields are
// compared.
TEST_P(DatabaseInfoRead, GivesTheCardsValues) {
    const InfoCase& c = GetParam();
    if (c.signatures) {
        write_signatures(*c.signatures);
    }
    DatabaseInfo info = database_info();
    EXPECT_EQ(info.updated, c.info.updated);
    EXPECT_EQ(info.count, c.info.count);
    EXPECT_EQ(info.clamav, c.info.clamav);
}

INSTANTIATE_TEST_SUITE_P(Signatures, DatabaseInfoRead, ::testing::ValuesIn(INFO_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// With PATH emptied no clamscan can be found, so clamav reads Not installed although the file is
// well formed. The time and count still come from the file.
TEST_F(DatabaseUpdate, InfoWithoutClamscanSaysNotInstalled) {
    write_signatures(R"({"updated": "2025-01-31T14:05:09", "clamav_sigs": 12345, "hashes": []})");
    fs::create_directories(root_ / "empty");
    test::ScopedEnv no_tools("PATH", (root_ / "empty").string());

    DatabaseInfo info = database_info();

    EXPECT_EQ(info.updated, "2025-01-31 14:05:09");
    EXPECT_EQ(info.count, 12345);
    EXPECT_EQ(info.clamav, "Not installed");
}

}  // namespace
}  // namespace velmora
