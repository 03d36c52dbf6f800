#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "common/verdict.h"
#include "platform/find_executable.h"
#include "platform/process.h"
#include "scan/clamav.h"
#include "scan/scanner.h"
#include "support/data_dir_fixture.h"
#include "support/stand_in.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

class ClamAv : public test::DataDirTest {
  protected:
    void SetUp() override {
        real_clamscan_ = find_executable("clamscan");
        if (!real_clamscan_) {
            GTEST_SKIP() << "clamscan is not installed (scripts/install-deps installs it)";
        }
    }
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
    std::optional<fs::path> real_clamscan_;
};

TEST_F(ClamAv, TheDatabaseFolderIsCreatedInTheHomeFolder) {
    fs::path folder = clamav_database_dir();
    EXPECT_EQ(folder, home() / ".clamtk" / "db");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ClamAv, TheCommandNamesTheDatabaseOnlyWhenTheFolderHoldsOne) {
    fs::path file = root_.write("sample.exe", "x");
    fs::path clamscan = *real_clamscan_;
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
    auto command = clamav_command(*real_clamscan_, "-r");
    EXPECT_EQ(command.back(), (fs::current_path() / "-r").string());
}

TEST_F(ClamAv, RealClamscanFindsThePayloadAndPassesACleanFile) {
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

TEST_F(ClamAv, RealClamscanWithoutADatabaseIsNoDetection) {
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
    EXPECT_LT(took, 1500ms);  // 50 ms poll, 0.5 s grace, then the kill
    pid_t pid = std::stoi(test::read_file(pid_file));
    EXPECT_NE(::kill(pid, 0) == 0 &&
                  test::read_file("/proc/" + std::to_string(pid) + "/stat").find(") Z") == std::string::npos,
              true)
        << "clamscan still runs";
}

}  // namespace
}  // namespace velmora
