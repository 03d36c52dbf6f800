// freshclam's side of the database update: its output's signature count, the command line and the
// configuration of each system, and the first copy of the system database on Linux.

#include "scan/freshclam.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "offline_freshclam.h"
#include "platform/process.h"
#include "scan/clamav.h"
#include "storage/json_file.h"
#include "support/data_dir_fixture.h"
#include "support/stand_in.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using test::DataDirTest;
using test::read_file;
using test::set_mtime;

// freshclam's own lines after an update run: the patch download, the test of the new file, and
// one line per database with its signature count.
const char* const UPDATE_TRANSCRIPT =
    "ClamAV update process started at Mon Jan 13 09:12:44 2025\n"
    "daily database available for update (local version: 27515, remote version: 27516)\n"
    "Current database is 1 version behind.\n"
    "Downloading database patch # 27516...\n"
    "Time:    0.3s, ETA:    0.0s [========================>]   12.40KiB/12.40KiB\n"
    "Testing database: '/home/user/.clamtk/db/tmp.4b0f7a2a3c/clamav-8c8b8f1e.tmp-daily.cld' ...\n"
    "Database test passed.\n"
    "daily.cld updated (version: 27516, sigs: 2070915, f-level: 90, builder: raynman)\n"
    "main.cvd database is up-to-date (version: 62, sigs: 6647427, f-level: 90, builder: sigmgr)\n"
    "bytecode.cvd database is up-to-date (version: 335, sigs: 86, f-level: 90, builder: raynman)\n";

// One row of the count table: the printed text and the total expected from it.
struct CountCase {
    const char* name;
    const char* output;
    std::int64_t count;
};

void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

// A name of word characters, then .cld or .cvd and a word boundary, then the first "sigs: " with
// digits later on the same line. The last count for each name wins, and the totals are summed. For
// example, daily.cld 100, main.cvd 1000, then daily.cld 150 gives 150 + 1000 = 1150. A new name
// can start right after the previous match, so "a.cld sigs: 1b.cvd sigs: 2" gives 3.
const CountCase COUNT_CASES[] = {
    {"nothing", "", 0},
    {"update_run", UPDATE_TRANSCRIPT, 2070915 + 6647427 + 86},
    {"later_line_of_a_database_wins",
     "daily.cld updated (sigs: 100)\nmain.cvd database is up-to-date (sigs: 1000)\ndaily.cld updated (sigs: "
     "150)\n",
     1150},
    {"custom_database_is_not_counted", "test.hdb updated (version: custom database, sigs: 1)\n", 0},
    {"sigs_on_the_next_line_does_not_count", "daily.cld updated\n(sigs: 100)\n", 0},
    {"no_word_boundary_after_the_extension", "daily.cldx updated (sigs: 100)\n", 0},
    {"upper_case_extension", "DAILY.CLD updated (sigs: 100)\n", 0},
    {"first_sigs_after_the_name", "daily.cld sigs: 7 and sigs: 9\n", 7},
    {"one_match_per_line_start", "daily.cld main.cvd sigs: 5\n", 5},
    {"sigs_needs_digits", "daily.cld sigs: none, sigs: 12\n", 12},
    {"carriage_return_lines", "daily.cld updated (sigs: 3)\r\nmain.cvd updated (sigs: 4)\r\n", 7},
    {"name_resumes_after_a_match", "a.cld sigs: 1b.cvd sigs: 2\n", 3},
    {"underscore_and_digits_in_names", "daily_2.cld sigs: 20\nmain.cvd.sig main.cvd sigs: 30\n", 50},
    {"leading_zeros", "daily.cld sigs: 007\n", 7},
};

class SignatureCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(SignatureCount, SumsTheLastCountOfEachDatabase) {
    EXPECT_EQ(clamav_signature_count(GetParam().output), GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SignatureCount, ::testing::ValuesIn(COUNT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The count must be exactly what the pattern gives, also on text that no table foresaw: the
// same inputs go through Python's regular expressions.
TEST(SignatureCountPattern, AgreesWithPythonRegularExpressions) {
    // All table inputs, plus extra edge texts, are sent as one JSON array to a Python one-liner.
    // It applies the same pattern with re.findall, keeps the last count per name and prints each
    // sum on its own line. The sums are then compared in input order.
    Json inputs = Json::array();
    for (const auto& c : COUNT_CASES) {
        inputs.push_back(c.output);
    }
    for (const char* extra :
         {"x.cld.cvd sigs: 4", "..cld sigs: 1", "a.cldb.cvd sigs: 3\n", "_.cvd sigs: 99999999999999",
          "daily.cld  sigs: 1 main.cvd sigs: 2\ndaily.cvd sigs: 3", "sigs: 5 daily.cld", "a.c.cld sigs: 8",
          "q.cvd sigs:  9\nq.cvd sigs: 10", "w.cld sigs: 1\n\nw.cld sigs: 0", "a-b.cld sigs: 6"}) {
        inputs.push_back(extra);
    }
    // A 200,000-character name and 100,000 blanks before sigs make one very long line for the
    // pattern to cross.
    std::string long_line(200000, 'x');
    inputs.push_back(long_line + ".cld " + std::string(100000, ' ') + "sigs: 42");

    ProcessOptions python;
    python.argv = {"/usr/bin/python3", "-c",
                   "import json, re, sys\n"
                   "for text in json.load(sys.stdin):\n"
                   "    kept = {}\n"
                   "    for name, sigs in re.findall(r'(\\w+)\\.c[lv]d\\b[^\\n]*?sigs: (\\d+)', text):\n"
                   "        kept[name] = int(sigs)\n"
                   "    print(sum(kept.values()))\n"};
    python.input = inputs.dump();
    ProcessResult result = run_process(python);
    // A missing or failing python3 stops the test and shows its stderr, rather than comparing
    // against nothing.
    ASSERT_EQ(result.exit_code, 0) << result.err;

    std::istringstream lines(result.out);
    for (const auto& input : inputs) {
        // -1 stays if Python printed fewer lines than there are inputs, so every remaining
        // comparison fails.
        std::int64_t expected = -1;
        lines >> expected;
        EXPECT_EQ(clamav_signature_count(input.get<std::string>()), expected) << input.dump().substr(0, 200);
    }
}

TEST(SignatureCountPattern, ManyDatabaseNamesOnOneLongLineStayFast) {
    std::string line;
    // The first d.cld's match runs to the single sigs at the end and takes the rest of the line,
    // so the total is 5.
    for (int i = 0; i < 200000; ++i) {
        line += "d.cld ";
    }
    line += "sigs: 5";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(clamav_signature_count(line), 5);
    // Linear work: a quadratic search would take minutes here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(FreshclamCommand, LinuxPointsAtTheDatabaseFolderAndItsLog) {
    // On Linux freshclam gets the folder and its log on the command line, with the log inside that
    // folder.
    EXPECT_EQ(linux_freshclam_command("/usr/bin/freshclam", "/home/ana/.clamtk/db"),
              (std::vector<std::string>{"/usr/bin/freshclam", "--datadir=/home/ana/.clamtk/db",
                                        "--log=/home/ana/.clamtk/db/freshclam.log"}));
}

TEST(FreshclamCommand, WindowsNamesOnlyTheConfigurationFile) {
    // On Windows everything else lives in the configuration file, so only its path is passed.
    EXPECT_EQ(windows_freshclam_command("/opt/clamav/freshclam.exe", "/data/velmora/freshclam.conf"),
              (std::vector<std::string>{"/opt/clamav/freshclam.exe",
                                        "--config-file=/data/velmora/freshclam.conf"}));
}

TEST(FreshclamCommand, ExactlyTheFourConfigurationLines) {
    // With two arguments the mirror line names database.clamav.net. The text must end with a
    // newline after each of the four lines.
    EXPECT_EQ(freshclam_config_text("/data/velmora/clamav-db", "/data/velmora/freshclam.log"),
              "DatabaseDirectory /data/velmora/clamav-db\n"
              "UpdateLogFile /data/velmora/freshclam.log\n"
              "DatabaseMirror database.clamav.net\n"
              "Checks 1\n");
}

TEST(FreshclamCommand, RelativeProgramPathBecomesAbsolute) {
    // The run starts in freshclam's own folder, where a relative path would no longer lead to it.
    EXPECT_EQ(linux_freshclam_command("bin/freshclam", "/db").front(),
              (fs::current_path() / "bin/freshclam").string());
}

class FreshclamConfig : public DataDirTest {};

TEST_F(FreshclamConfig, WrittenIntoTheDataFolder) {
    // windows_freshclam_config writes the file and returns its path. The content must be exactly
    // the text for the ClamAV database folder, a log in the data folder and DATABASE_MIRROR.
    fs::path config = windows_freshclam_config();
    EXPECT_EQ(config, paths().DATA_DIR / "freshclam.conf");
    EXPECT_EQ(read_file(config), freshclam_config_text(clamav_database_dir(),
                                                       paths().DATA_DIR / "freshclam.log", DATABASE_MIRROR));
}

// The configuration format is the real freshclam's: its folder (with a blank in the path) and its
// log are the ones it uses.
TEST_F(FreshclamConfig, RealFreshclamUsesTheWrittenFolderAndLog) {
    // A folder name with a blank checks that freshclam reads unquoted paths with spaces from this
    // config.
    fs::path folder = root_ / "with blank" / "clamav-db";
    fs::create_directories(folder);
    fs::path log = root_ / "with blank" / "freshclam.log";
    fs::path config = root_ / "freshclam.conf";
    test::write_file(config, freshclam_config_text(folder, log) +
                                 test::local_database_settings(test::closed_local_port(),
                                                               test::write_test_hdb(root_ / "source")));

    ProcessOptions options;
    // The local database settings appended after the four lines point the run at a test database.
    // The 60-second timeout bounds a hung run.
    options.argv = {test::real_freshclam().string(), "--config-file=" + config.string(), "--no-dns"};
    options.timeout = std::chrono::seconds(60);
    ProcessResult result = run_process(options);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_TRUE(fs::exists(folder / "test.hdb"));
    EXPECT_NE(read_file(log).find("test.hdb updated"), std::string::npos);
}

// Fixture for seeding: system files live under root_/system-clamav. Each is given a chosen
// modification time so the tests can check that copies keep it.
class SeedDatabase : public DataDirTest {
  protected:
    fs::path system_ = root_ / "system-clamav";
    // The content is "database " plus the name, so each copy can be matched to its source.
    fs::path add_system_file(const std::string& name, long long mtime) {
        fs::path file = root_.write(fs::path("system-clamav") / name, "database " + name);
        set_mtime(file, mtime);
        return file;
    }
};

TEST_F(SeedDatabase, CopiesOnlyDatabaseFilesAndKeepsTheirTimes) {
    add_system_file("daily.cld", 1700000000);
    add_system_file("main.cvd", 1600000000);
    add_system_file("freshclam.dat", 1650000000);
    for (const char* other : {"bytecode.cvd.old", "README.txt", ".cld", "daily.CLD", "mirrors.dat.bak"}) {
        add_system_file(other, 1600000000);
    }
    fs::create_directories(system_ / "folder.cvd");

    fs::path folder = seed_linux_clamav_database(system_);

    EXPECT_EQ(folder, home() / ".clamtk" / "db");
    std::set<std::string> copied;
    for (const auto& entry : fs::directory_iterator(folder)) {
        copied.insert(entry.path().filename().string());
    }
    EXPECT_EQ(copied, (std::set<std::string>{"daily.cld", "main.cvd", "freshclam.dat"}));
    for (const char* name : {"daily.cld", "main.cvd", "freshclam.dat"}) {
        EXPECT_EQ(read_file(folder / name), std::string("database ") + name);
        EXPECT_EQ(fs::last_write_time(folder / name), fs::last_write_time(system_ / name)) << name;
    }
}

// A per-user folder that already holds a .cvd gets no system files, even though the system folder
// has other databases.
TEST_F(SeedDatabase, FolderWithADatabaseIsLeftAlone) {
    add_system_file("daily.cld", 1700000000);
    add_system_file("main.cvd", 1700000000);
    fs::path folder = clamav_database_dir();
    test::write_file(folder / "daily.cvd", "newer");

    seed_linux_clamav_database(system_);

    EXPECT_FALSE(fs::exists(folder / "main.cvd"));
    EXPECT_FALSE(fs::exists(folder / "daily.cld"));
}

// freshclam.dat alone in the per-user folder does not count as a database, so main.cvd is still
// copied.
TEST_F(SeedDatabase, StateFileAloneDoesNotCountAsADatabase) {
    add_system_file("main.cvd", 1700000000);
    test::write_file(clamav_database_dir() / "freshclam.dat", "state");

    seed_linux_clamav_database(system_);

    EXPECT_TRUE(fs::exists(clamav_database_dir() / "main.cvd"));
}

// A missing system folder is not an error: the per-user folder is still created, and left empty.
TEST_F(SeedDatabase, MissingSystemDatabaseGivesTheEmptyFolder) {
    fs::path folder = seed_linux_clamav_database(root_ / "absent");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
}

// Permissions none on daily.cld make it unreadable to an unprivileged process, so seeding runs in
// a child. The child must still return the folder and copy main.cvd. It must leave neither
// daily.cld nor a daily.cld.part behind.
TEST_F(SeedDatabase, UnreadableFileIsPassedOverAndTheRestCopied) {
    add_system_file("daily.cld", 1700000000);
    add_system_file("main.cvd", 1700000000);
    fs::permissions(system_ / "daily.cld", fs::perms::none);
    fs::path folder = clamav_database_dir();
    // The unprivileged copy must be able to write the folder.
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder.parent_path(), fs::perms::all);

    // The child's exit status carries the result: 0 when the returned folder is the expected one.
    int status = test::run_in_child([&] { return seed_linux_clamav_database(system_) == folder ? 0 : 1; });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(folder / "main.cvd"));
    EXPECT_FALSE(fs::exists(folder / "daily.cld"));
    EXPECT_FALSE(fs::exists(folder / "daily.cld.part"));
}

}  // namespace
}  // namespace velmora
