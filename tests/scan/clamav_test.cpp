#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "common/verdict.h"
#include "platform/find_executable.h"
#include "platform/process.h"
#include "scan/clamav.h"
#include "scan/scanner.h"
#include "support/data_dir_fixture.h"
#include "support/event_sink.h"
#include "support/requirement.h"
#include "support/stand_in.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

// Where clamscan stands does not matter to the tests that only build its command.
const fs::path SOME_CLAMSCAN = "/usr/bin/clamscan";

class ClamAv : public test::DataDirTest {
  protected:
    // A signature database of our own: an MD5 line for the test payload, made by sigtool.
    fs::path write_database(const fs::path& payload) {
        fs::path db = root_ / "testdb";
        fs::create_directories(db);
        ProcessOptions sigtool;
        sigtool.argv = {"sigtool", "--md5", payload.string()};
        std::string line = run_process(sigtool).out;
        line = line.substr(0, line.rfind(':') + 1) + "Example.Test.Payload\n";
        test::write_file(db / "test.hdb", line);
        return db;
    }
};

// Only the cases that run the real ClamAV need it installed; the others use stand-ins.
class RealClamAv : public ClamAv {
  protected:
    void SetUp() override {
        real_clamscan_ = find_executable("clamscan");
        VELMORA_REQUIRE(real_clamscan_, "clamscan is not installed (scripts/install-deps installs it)");
    }
    std::optional<fs::path> real_clamscan_;
};

TEST_F(ClamAv, TheDatabaseFolderIsCreatedInTheHomeFolder) {
    fs::path folder = clamav_database_dir();
    EXPECT_EQ(folder, home() / ".clamtk" / "db");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ClamAv, TheCommandNamesTheDatabaseOnlyWhenTheFolderHoldsOne) {
    fs::path file = root_.write("sample.exe", "x");
    const fs::path& clamscan = SOME_CLAMSCAN;
    EXPECT_EQ(clamav_command(clamscan, file),
              (std::vector<std::string>{clamscan.string(), "--infected", "--no-summary", file.string()}));
    test::write_file(clamav_database_dir() / "bytecode.dat", "");  // .dat files alone are no database
    EXPECT_EQ(clamav_command(clamscan, file).size(), 4u);
    test::write_file(clamav_database_dir() / "daily.cld", "");
    EXPECT_EQ(clamav_command(clamscan, file),
              (std::vector<std::string>{clamscan.string(), "--database=" + clamav_database_dir().string(),
                                        "--infected", "--no-summary", file.string()}));
}

TEST_F(ClamAv, ARelativeFileNameCannotBeReadAsAnOption) {
    auto command = clamav_command(SOME_CLAMSCAN, "-r");
    EXPECT_EQ(command.back(), (fs::current_path() / "-r").string());
}

TEST_F(RealClamAv, FindsThePayloadAndPassesACleanFile) {
    fs::path payload = root_.write("payload.bin", "velmora test payload");
    fs::path clean = root_.write("clean.bin", "nothing to see");
    fs::path db = write_database(payload);
    // A stand-in that hands every call to the real scanner with our database, as an installed
    // database would be used.
    test::StandInPath tools(root_ / "bin");
    tools.add("clamscan", "exec '" + real_clamscan_->string() + "' --database='" + db.string() + "' \"$@\"");
    std::atomic<bool> stop{false};
    EXPECT_TRUE(clamav_check(root_ / "bin" / "clamscan", payload, stop));
    EXPECT_FALSE(clamav_check(root_ / "bin" / "clamscan", clean, stop));

    // Through the scanner: a single file is always checked.
    Scanner scanner(discard_events());
    ASSERT_EQ(scanner.clamscan, root_ / "bin" / "clamscan");
    EXPECT_EQ(scanner.classify(payload, true)->first, THREAT);
    EXPECT_EQ(scanner.classify(clean, true)->first, SAFE);
}

TEST_F(RealClamAv, WithoutADatabaseIsNoDetection) {
    // Status 2 ("No supported database files found") must never count as a virus.
    fs::path empty_db = root_ / "empty-db";
    fs::create_directories(empty_db);
    test::StandInPath tools(root_ / "bin");
    tools.add("clamscan",
              "exec '" + real_clamscan_->string() + "' --database='" + empty_db.string() + "' \"$@\"");
    fs::path file = root_.write("x.exe", "x");
    ProcessOptions direct;
    direct.argv = {(root_ / "bin" / "clamscan").string(), "--infected", "--no-summary", file.string()};
    EXPECT_EQ(run_process(direct).exit_code, 2);
    std::atomic<bool> stop{false};
    EXPECT_FALSE(clamav_check(root_ / "bin" / "clamscan", file, stop));
}

TEST_F(ClamAv, StatusAndOutputDecideTogether) {
    struct Case {
        const char* script;
        bool detected;
    };
    const Case cases[] = {
        {"exit 1", true},                            // found, nothing printed
        {"echo \"$4: Sig FOUND\"; exit 0", true},    // found by text
        {"echo 'FOUND' ; exit 0", false},            // without the leading blank
        {"echo 'x: Sig FOUND' >&2; exit 0", false},  // standard error is not read
        {"exit 2", false},
        {"kill -9 $$", false},
    };
    fs::path file = root_.write("f.exe", "x");
    std::atomic<bool> stop{false};
    for (const auto& c : cases) {
        test::StandInPath tools(root_ / "bin");
        fs::path tool = tools.add("clamscan", c.script);
        EXPECT_EQ(clamav_check(tool, file, stop), c.detected) << c.script;
    }
    EXPECT_FALSE(clamav_check(root_ / "missing" / "clamscan", file, stop));
}

TEST_F(ClamAv, AStopEndsALongCheckWithinHalfASecondAndCountsAsClean) {
    test::StandInPath tools(root_ / "bin");
    fs::path pid_file = root_ / "clamscan.pid";
    // A check that never ends and ignores the polite request.
    fs::path tool = tools.add(
        "clamscan", "echo $$ > '" + pid_file.string() + "'; trap '' TERM; while :; do sleep 0.05; done");
    fs::path file = root_.write("f.exe", "x");
    std::atomic<bool> stop{false};
    std::atomic<bool> answer{true};
    std::thread check([&] { answer = clamav_check(tool, file, stop); });
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
    auto stopped_at = std::chrono::steady_clock::now();
    stop = true;
    check.join();
    auto took = std::chrono::steady_clock::now() - stopped_at;
    EXPECT_FALSE(answer);
    // 50 ms poll, 0.5 s grace, then the kill; what is more is the machine's delay, never seconds.
    EXPECT_LT(took, 5s);
    pid_t pid = std::stoi(test::read_file(pid_file));
    EXPECT_NE(::kill(pid, 0) == 0 &&
                  test::read_file("/proc/" + std::to_string(pid) + "/stat").find(") Z") == std::string::npos,
              true)
        << "clamscan still runs";
}

// A file chosen alone is always checked by ClamAV, whatever its name; in a folder scan the same
// file is not (it is neither risky nor suspicious).
TEST_F(ClamAv, ASingleFileTargetIsCheckedByClamAvThroughTheScan) {
    Scanner::heuristics = true;
    test::StandInPath tools(root_ / "bin");
    tools.add("clamscan", "exit 1");  // found
    fs::path file = root_.write("folder/notes.txt", "plain words");
    struct Case {
        fs::path target;
        const char* verdict;
    };
    for (const Case& c : {Case{file, THREAT}, Case{file.parent_path(), SAFE}}) {
        SCOPED_TRACE(c.target);
        test::EventSink sink;
        Scanner scanner(sink.callback());
        scanner.scan(c.target);
        auto results = sink.of<ResultEvent>();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].path, file);
        EXPECT_EQ(results[0].verdict, c.verdict);
        ASSERT_EQ(sink.of<ScanDoneEvent>().size(), 1u);
        EXPECT_EQ(sink.of<ScanDoneEvent>()[0].counted, 1);
        EXPECT_TRUE(std::holds_alternative<ScanDoneEvent>(sink.events().back()));
    }
}

// "Stop" while ClamAV checks a file: the check ends (its process too), no further file is
// scanned and the scan ends with its one done event.
TEST_F(ClamAv, AStopWhileClamAvChecksAFileEndsTheScan) {
    test::StandInPath tools(root_ / "bin");
    fs::path pid_file = root_ / "clamscan.pid";
    tools.add("clamscan",
              "echo $$ > '" + pid_file.string() + "'; trap '' TERM; while :; do sleep 0.05; done");
    root_.write("scan/a.exe", "first");
    root_.write("scan/b.exe", "second");
    test::EventSink sink;
    Scanner scanner(sink.callback());
    std::thread scan([&] { scanner.scan(root_ / "scan"); });
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; }));
    scanner.stop = true;
    scan.join();

    auto events = sink.events();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(std::holds_alternative<ScanDoneEvent>(events.back()));
    EXPECT_EQ(sink.of<ScanDoneEvent>().size(), 1u);
    EXPECT_LE(sink.of<ResultEvent>().size(), 1u) << "the file after the stopped check is not scanned";
    pid_t pid = std::stoi(test::read_file(pid_file));
    EXPECT_TRUE(::kill(pid, 0) != 0 ||
                test::read_file("/proc/" + std::to_string(pid) + "/stat").find(") Z") != std::string::npos)
        << "clamscan still runs";
}

}  // namespace
}  // namespace velmora
