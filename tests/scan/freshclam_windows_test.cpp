// The virus database update on Windows: the configuration file that points freshclam at the data
// folder's clamav-db, the command line that names it, and whole updates through a stand-in
// freshclam.exe (the test child under that name) that follows the configuration it is given.
#include <gtest/gtest.h>

#include "common/path_text.h"
#include "platform/system_paths.h"
#include "scan/clamav.h"
#include "scan/database_update.h"
#include "scan/freshclam.h"
#include "storage/json_file.h"
#include "storage/storage_init.h"
#include "support/data_dir_fixture.h"
#include "support/env_guard.h"
#include "support/event_sink.h"
#include "support/test_child.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The path as freshclam reads it: UTF-8 with forward slashes.
std::string forward_slashes(const fs::path& path) {
    // path_to_text gives UTF-8, and every backslash then becomes '/', so C:\Data\x becomes
    // C:/Data/x; multibyte characters are untouched, since no UTF-8 byte of them equals '\\'.
    std::string text = path_to_text(path);
    for (char& c : text) {
        c = c == '\\' ? '/' : c;
    }
    return text;
}

// Splits on '\n' only: "a\nb\n" gives {"a", "b"} with no empty last line, "a\n\nb" keeps its empty
// middle line, an empty text gives none, and a '\r' stays in its line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// A data folder whose path has blanks and letters beyond ASCII, as user names often do.
class FreshclamWindows : public DataDirTest {
  protected:
    // local_ is built before the constructor body runs, so compute_storage_paths already sees the
    // overridden LOCALAPPDATA through env_value.
    FreshclamWindows() : local_("LOCALAPPDATA", path_to_text(root_ / L"J\u00F6rg M\u00FCller" / L"AppData")) {
        set_storage_paths(compute_storage_paths(env_value, home(), root_ / L"resources"));
    }

    fs::path data() const { return paths().DATA_DIR; }

    // freshclam.exe in a folder of its own, with a blank and an accent in its name.
    fs::path stand_in() const {
        // overwrite_existing lets a test call stand_in() more than once; without it copy_file
        // throws on an existing target.
        fs::path program = root_ / L"ClamAV \u00E9" / L"freshclam.exe";
        fs::create_directories(program.parent_path());
        fs::copy_file(test_child_program(), program, fs::copy_options::overwrite_existing);
        return program;
    }

    ScopedEnv local_;
    EventSink sink;
};

TEST_F(FreshclamWindows, ConfigurationHoldsExactlyTheFourLinesWithForwardSlashes) {
    // Writing the configuration also creates clamav-db, as the last check of this test requires.
    fs::path config = windows_freshclam_config();

    EXPECT_EQ(config, data() / L"freshclam.conf");
    EXPECT_EQ(read_file(config), "DatabaseDirectory " + forward_slashes(data() / L"clamav-db") + "\n" +
                                     "UpdateLogFile " + forward_slashes(data() / L"freshclam.log") + "\n" +
                                     "DatabaseMirror database.clamav.net\n" + "Checks 1\n");
    // Lines end in '\n' alone, with no '\r' anywhere in the file.
    EXPECT_EQ(read_file(config).find('\r'), std::string::npos);
    EXPECT_EQ(clamav_database_dir(), data() / L"clamav-db");
    EXPECT_TRUE(fs::is_directory(data() / L"clamav-db")) << "freshclam refuses a folder that is not there";
}

TEST_F(FreshclamWindows, CommandNamesTheProgramAndOnlyTheConfigurationFile) {
    // An absolute program path is passed through unchanged.
    const fs::path installed = L"C:\\Program Files\\ClamAV\\freshclam.exe";
    EXPECT_EQ(windows_freshclam_command(installed, data() / L"freshclam.conf"),
              (std::vector<std::string>{path_to_text(installed),
                                        "--config-file=" + path_to_text(data() / L"freshclam.conf")}));

    // The run starts in freshclam's folder, where a relative path would lead elsewhere.
    EXPECT_EQ(
        windows_freshclam_command(L"clamav\\freshclam.exe", L"freshclam.conf"),
        (std::vector<std::string>{path_to_text(fs::current_path() / L"clamav" / L"freshclam.exe"),
                                  "--config-file=" + path_to_text(fs::current_path() / L"freshclam.conf")}));

    // This system's command writes the configuration first.
    ASSERT_FALSE(fs::exists(data() / L"freshclam.conf"));
    // On this system freshclam_command gives the Windows form and, as a side effect, writes the
    // configuration checked as absent above.
    EXPECT_EQ(freshclam_command(installed), windows_freshclam_command(installed, data() / L"freshclam.conf"));
    EXPECT_TRUE(fs::exists(data() / L"freshclam.conf"));
}

TEST_F(FreshclamWindows, AnUpdateRunsFreshclamInItsFolderWithTheWrittenConfigurationAndRecordsTheCount) {
    fs::path freshclam = stand_in();
    std::vector<std::string> command = freshclam_command(freshclam);
    // The test child under the name freshclam.exe prints its working folder and its argument as
    // its first two lines.
    FreshclamOutcome outcome = run_freshclam(freshclam, command);

    ASSERT_EQ(outcome.error, "");
    auto lines = lines_of(outcome.output);
    ASSERT_GE(lines.size(), 3u) << outcome.output;
    // The working folder is the program's own folder, not the test's.
    EXPECT_EQ(lines[0], "cwd=" + path_to_text(freshclam.parent_path()));
    EXPECT_EQ(lines[1], "arg=--config-file=" + path_to_text(data() / L"freshclam.conf"));
    // The stand-in followed the configuration's folder and log.
    EXPECT_TRUE(fs::exists(data() / L"clamav-db" / L"daily.cld"));
    // The log went where UpdateLogFile in the written configuration points.
    EXPECT_EQ(read_file(data() / L"freshclam.log"), "daily.cld updated (version: 27516)\n");

    // run_database_update runs the whole update and reports through the sink exactly one
    // DatabaseDoneEvent.
    run_database_update(sink.callback(), freshclam);
    auto done = sink.of<DatabaseDoneEvent>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, 0) << done[0].message;
    // The message groups the count with commas, while the record below keeps the plain integer
    // 8718342.
    EXPECT_EQ(done[0].message, "Virus database updated: 8,718,342 ClamAV signatures");
    auto signatures = read_json_file(paths().SIGNATURES);
    ASSERT_TRUE(signatures);
    EXPECT_EQ(json_int(*signatures, "clamav_sigs"), 8718342);
    EXPECT_EQ(json_string(*signatures, "source"), "ClamAV");
}

TEST_F(FreshclamWindows, AFailedUpdateReportsFreshclamsLastErrorLineAndLeavesTheRecord) {
    // With this variable set to 1 the update is expected to fail with status 1.
    ScopedEnv failing("VELMORA_FRESHCLAM_EXIT", "1");
    init_storage();
    // A known record, read back byte for byte after the failed update.
    write_json_file(paths().SIGNATURES, Json{{"version", 3}, {"clamav_sigs", 17}});
    std::string before = read_file(paths().SIGNATURES);
    run_database_update(sink.callback(), stand_in());

    auto done = sink.of<DatabaseDoneEvent>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, 1);
    // The message is freshclam's last error line after a "FreshClam: " prefix.
    EXPECT_EQ(done[0].message, "FreshClam: ERROR: Update failed for database: daily");
    // A failed update leaves the signature record exactly as it was.
    EXPECT_EQ(read_file(paths().SIGNATURES), before);
}

TEST_F(FreshclamWindows, WithoutFreshclamTheUpdateSaysToReinstall) {
    // No freshclam program at all gives status 1 and the reinstall message.
    run_database_update(sink.callback(), std::nullopt);
    auto done = sink.of<DatabaseDoneEvent>();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, 1);
    EXPECT_EQ(
        done[0].message,
        "ClamAV FreshClam tidak ditemukan. Install ulang Velmora Secure agar engine ClamAV ikut terpasang.");
}

TEST_F(FreshclamWindows, AnUpdateIsDueWhileTheDataFoldersDatabaseHoldsNoSignatures) {
    // PATH holds only the folder of the copied freshclam.exe, so find_freshclam can find it there.
    ScopedEnv path("PATH", path_to_text(stand_in().parent_path()));
    ASSERT_TRUE(find_freshclam());
    init_storage();
    // The record claims an update just now, yet an update is still due because clamav-db holds no
    // database file.
    write_json_file(paths().SIGNATURES, Json{{"version", 3}, {"updated", iso_local_time(Clock::now())}});
    EXPECT_TRUE(database_needs_update()) << "clamav-db is empty";
    // A single main.cvd in clamav-db is enough to make the update no longer due.
    write_file(clamav_database_dir() / L"main.cvd", "ClamAV-VDB");
    EXPECT_FALSE(database_needs_update());
}

}  // namespace
}  // namespace velmora::test
