// ClamAV checks through a loaded daemon, against the real clamd and clamscan: the same verdicts
// through a system-style daemon, our own daemon and clamscan; our daemon's life (one per scan,
// stopped at the end and by a stop, never outliving the program); a daemon killed mid-scan.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "common/verdict.h"
#include "platform/find_executable.h"
#include "platform/owned_process.h"
#include "platform/process.h"
#include "scan/clamav_engine.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"
#include "support/data_dir_fixture.h"
#include "support/requirement.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

const std::string PAYLOAD = "velmora clamd test payload\n";

// Gone, or a zombie nobody has reaped yet: either way it no longer runs.
bool process_ended(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    std::size_t after_name = line.rfind(')');
    return after_name != std::string::npos && line.size() > after_name + 2 && line[after_name + 2] == 'Z';
}

// Where the checks of one case go, and the route the engine must have taken.
struct RouteCase {
    const char* name;
    ClamavSetup setup;
    ClamavEngine::Route route;
};

class ClamdTest : public test::DataDirTest {
  protected:
    void SetUp() override {
        init_storage();
        auto clamscan = find_executable("clamscan");
        std::error_code ec;
        VELMORA_REQUIRE(clamscan && fs::exists(CLAMD, ec),
                        "clamscan or clamd is not installed (scripts/install-deps installs them)");
        // The system-style daemon runs as another user: it may enter these folders but not read
        // what the test keeps private.
        fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        shared_ = root_ / "shared";
        fs::create_directories(shared_ / "daemon");
        fs::permissions(shared_, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
        fs::permissions(shared_ / "daemon", fs::perms::all);
        database_ = shared_ / "db";
        fs::create_directories(database_);
        fs::path sample = root_.write("sample", PAYLOAD);
        ProcessOptions sigtool;
        sigtool.argv = {"sigtool", "--md5", sample.string()};
        std::string line = run_process(sigtool).out;
        test::write_file(database_ / "test.hdb",
                         line.substr(0, line.rfind(':') + 1) + "Velmora.Test.Payload\n");
        fs::permissions(database_ / "test.hdb", fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);

        // clamscan as installed, with the test's database; every file it is asked about is recorded.
        calls_ = root_ / "clamscan-calls";
        clamscan_ = root_ / "install" / "bin" / "clamscan";
        fs::create_directories(clamscan_.parent_path());
        test::write_file(clamscan_, "#!/bin/sh\nfor last; do :; done\nprintf '%s\\n' \"$last\" >> '" +
                                        calls_.string() + "'\nexec '" + clamscan->string() +
                                        "' --database='" + database_.string() + "' \"$@\"\n");
        fs::permissions(clamscan_, fs::perms::owner_all);
    }

    void TearDown() override {
        if (system_daemon_ > 0) {
            end_owned_process(system_daemon_, 2s);
        }
    }

    ClamavSetup clamscan_only() const { return {clamscan_, std::nullopt, std::nullopt, std::nullopt}; }
    ClamavSetup own_daemon() const { return {clamscan_, clamd_, std::nullopt, database_}; }

    // A daemon as a system would run it: its own settings file, a socket open to all, and (when
    // the tests run as root) the unprivileged user "nobody".
    ClamavSetup system_daemon() {
        fs::path socket = shared_ / "daemon" / "clamd.sock";
        fs::path config = shared_ / "clamd.conf";
        std::string text = "LocalSocket " + socket.string() +
                           "\nLocalSocketMode 666\nFixStaleSocket yes\nForeground yes\nLogSyslog no\n"
                           "DatabaseDirectory " +
                           database_.string() + "\n";
        if (::geteuid() == 0) {
            text += "User nobody\n";
        }
        test::write_file(config, text);
        OwnedProcess daemon =
            start_owned_process({CLAMD, "--config-file=" + config.string()}, root_ / "system-clamd.log");
        EXPECT_GT(daemon.pid, 0) << daemon.error;
        system_daemon_ = daemon.pid;
        EXPECT_TRUE(test::wait_until(
            [&] {
                auto pong = clamd_command(socket, "PING", 1s);
                return pong && *pong == "PONG";
            },
            60s))
            << test::read_file(root_ / "system-clamd.log");
        return {clamscan_, std::nullopt, config, std::nullopt};
    }

    // What the daemon's keeper logged: why a daemon did not start or was given up.
    std::string log() const {
        auto file = log_destination();
        return file && fs::exists(*file) ? test::read_file(*file) : "";
    }

    std::vector<std::string> clamscan_calls() const {
        std::vector<std::string> calls;
        std::ifstream in(calls_);
        for (std::string line; std::getline(in, line);) {
            calls.push_back(fs::path(line).filename().string());
        }
        return calls;
    }

    static constexpr const char* CLAMD = "/usr/sbin/clamd";
    fs::path clamd_ = CLAMD;  // what our daemon is started from
    fs::path shared_;
    fs::path database_;
    fs::path clamscan_;
    fs::path calls_;
    long system_daemon_ = -1;
};

TEST_F(ClamdTest, EveryRouteGivesTheSameVerdicts) {
    fs::path hit = root_.write("files/hit.exe", PAYLOAD);
    fs::path clean = root_.write("files/clean.exe", "nothing to see\n");
    fs::path blanks = root_.write("files/name with  blanks é ü.exe", PAYLOAD);
    // Only we may read this one: a daemon running as another user gets it through us.
    fs::path ours = root_.write("private/ours.exe", PAYLOAD);
    fs::permissions(root_ / "private", fs::perms::owner_all);
    fs::path vanished = root_ / "files" / "vanished.exe";
    const std::vector<std::pair<fs::path, bool>> files = {
        {hit, true}, {clean, false}, {blanks, true}, {ours, true}, {vanished, false}};

    const RouteCase routes[] = {
        {"clamscan", clamscan_only(), ClamavEngine::Route::clamscan},
        {"our daemon", own_daemon(), ClamavEngine::Route::private_daemon},
        {"system daemon", system_daemon(), ClamavEngine::Route::system_daemon},
    };
    for (const RouteCase& route : routes) {
        SCOPED_TRACE(route.name);
        fs::remove(calls_);
        ClamavEngine engine(route.setup);
        std::atomic<bool> stop{false};
        for (const auto& [file, infected] : files) {
            EXPECT_EQ(engine.detect(file, stop), infected) << file;
        }
        EXPECT_EQ(engine.route(), route.route);
        if (route.route == ClamavEngine::Route::clamscan) {
            EXPECT_EQ(clamscan_calls().size(), files.size());
        } else {
            // A daemon checks every file it can be given; the one it could not is checked again by
            // clamscan.
            EXPECT_EQ(clamscan_calls(), std::vector<std::string>{"vanished.exe"});
        }
    }

    // Streamed instead of passed: the same answers from the system-style daemon.
    fs::path socket = shared_ / "daemon" / "clamd.sock";
    std::atomic<bool> stop{false};
    EXPECT_EQ(clamd_check_file(socket, ours, ClamdTransfer::stream, stop), ClamdVerdict::found);
    EXPECT_EQ(clamd_check_file(socket, clean, ClamdTransfer::stream, stop), ClamdVerdict::clean);
    EXPECT_EQ(clamd_check_file(socket, vanished, ClamdTransfer::stream, stop), ClamdVerdict::failed);
}

class ScanThroughOurDaemon : public ClamdTest {
  protected:
    struct Outcome {
        std::map<std::string, std::string> verdicts;
        std::vector<std::string> order;  // the files in the order of their results
        std::set<long> daemons;          // the daemon's pid at each result
    };

    // Our daemon starts from a script that runs clamd as installed, until clamd_fails_from_now().
    void start_clamd_through_a_script() {
        clamd_ = root_ / "install" / "sbin" / "clamd";
        write_clamd_script(std::string("exec '") + CLAMD + "' \"$@\"");
    }
    void clamd_fails_from_now() { write_clamd_script("echo 'clamd: no start in this test' >&2\nexit 1"); }
    void write_clamd_script(const std::string& body) {
        // Replaced whole, so that a start at this moment runs the old script or the new one.
        fs::create_directories(clamd_.parent_path());
        fs::path next = clamd_.string() + ".next";
        test::write_file(next, "#!/bin/sh\n" + body + "\n");
        fs::permissions(next, fs::perms::owner_all);
        fs::rename(next, clamd_);
    }

    // `workers` 1 checks one file after the other, so a test can act between two checks.
    Outcome scan(const fs::path& folder, const std::function<void(Scanner&, int results)>& on_result = {},
                 int workers = 0) {
        Outcome outcome;
        int results = 0;
        Scanner* running = nullptr;
        Scanner scanner([&](UiEvent event) {
            if (auto* result = std::get_if<ResultEvent>(&event)) {
                outcome.verdicts[result->path.filename().string()] = result->verdict;
                outcome.order.push_back(result->path.filename().string());
                outcome.daemons.insert(PrivateClamd::instance().pid());
                if (on_result) {
                    on_result(*running, ++results);
                }
            }
        });
        running = &scanner;
        if (workers > 0) {
            scanner.workers = workers;
        }
        scanner.clamav_setup_for = [this](const fs::path&) { return own_daemon(); };
        scanner.scan(folder);
        return outcome;
    }
};

TEST_F(ScanThroughOurDaemon, OneDaemonPerScanStoppedAtItsEnd) {
    fs::path folder = root_ / "scan";
    root_.write("scan/a.exe", PAYLOAD);
    root_.write("scan/b.exe", PAYLOAD);
    root_.write("scan/c.exe", "clean\n");
    root_.write("scan/notes.txt", PAYLOAD);  // not risky: never sent to ClamAV
    for (int round = 0; round < 2; ++round) {
        int starts = PrivateClamd::instance().starts();
        Outcome outcome = scan(folder);
        EXPECT_EQ(outcome.verdicts,
                  (std::map<std::string, std::string>{
                      {"a.exe", THREAT}, {"b.exe", THREAT}, {"c.exe", SAFE}, {"notes.txt", SAFE}}));
        EXPECT_EQ(PrivateClamd::instance().starts(), starts + 1) << log();
        outcome.daemons.erase(-1);  // before the first risky file
        ASSERT_EQ(outcome.daemons.size(), 1u) << log();
        EXPECT_EQ(PrivateClamd::instance().pid(), -1);
        EXPECT_TRUE(process_ended(*outcome.daemons.begin()));
        EXPECT_TRUE(clamscan_calls().empty()) << log();
    }
}

TEST_F(ScanThroughOurDaemon, AStopEndsTheScanAndTheDaemon) {
    fs::path folder = root_ / "scan";
    for (int i = 0; i < 20; ++i) {
        root_.write("scan/f" + std::to_string(i) + ".exe", "clean\n");
    }
    Outcome outcome = scan(folder, [](Scanner& scanner, int) { scanner.stop = true; });
    EXPECT_EQ(outcome.verdicts.size(), 1u);
    outcome.daemons.erase(-1);
    ASSERT_EQ(outcome.daemons.size(), 1u);
    EXPECT_EQ(PrivateClamd::instance().pid(), -1);
    EXPECT_TRUE(process_ended(*outcome.daemons.begin()));
}

// The daemon killed after the first result, with no daemon able to start again. One worker: it
// dies between two checks. Several: checks of later files may be under way or done when it dies.
// Each process has one daemon keeper, so each case runs in a test of its own.
class DaemonKilledMidScan : public ScanThroughOurDaemon, public ::testing::WithParamInterface<int> {};

TEST_P(DaemonKilledMidScan, LeavesTheRestToClamscan) {
    const int workers = GetParam();
    fs::path folder = root_ / "scan";
    const int files = 6;
    for (int i = 0; i < files; ++i) {
        root_.write("scan/f" + std::to_string(i) + ".exe", PAYLOAD);
    }
    // Whether the keeper notices the death before the next check (and starts another daemon) or
    // the next check fails first is the scheduler's choice: with no daemon able to start again,
    // both roads lead every later file to clamscan.
    start_clamd_through_a_script();
    Outcome outcome = scan(
        folder,
        [this](Scanner&, int results) {
            if (results == 1) {
                clamd_fails_from_now();
                long pid = PrivateClamd::instance().pid();
                ASSERT_GT(pid, 0) << "no daemon to kill: " << log();
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            }
        },
        workers);
    ASSERT_EQ(outcome.verdicts.size(), static_cast<std::size_t>(files));
    for (const auto& [name, verdict] : outcome.verdicts) {
        EXPECT_EQ(verdict, THREAT) << name;
    }
    std::vector<std::string> later(outcome.order.begin() + 1, outcome.order.end());
    std::vector<std::string> calls = clamscan_calls();
    std::sort(later.begin(), later.end());
    std::sort(calls.begin(), calls.end());
    if (workers == 1) {
        // The first file was the daemon's; each later one had its check from clamscan, once.
        EXPECT_EQ(calls, later) << log();
    } else {
        // Never the first file, whose result came from the daemon; each file at most once.
        EXPECT_TRUE(std::includes(later.begin(), later.end(), calls.begin(), calls.end())) << log();
        EXPECT_EQ(std::adjacent_find(calls.begin(), calls.end()), calls.end()) << log();
    }
    EXPECT_EQ(PrivateClamd::instance().pid(), -1);
}

INSTANTIATE_TEST_SUITE_P(Workers, DaemonKilledMidScan, ::testing::Values(1, 4));

TEST_F(ScanThroughOurDaemon, ADaemonFoundDeadBetweenChecksIsStartedAgain) {
    fs::path folder = root_ / "scan";
    const int files = 4;
    for (int i = 0; i < files; ++i) {
        root_.write("scan/f" + std::to_string(i) + ".exe", PAYLOAD);
    }
    int starts = PrivateClamd::instance().starts();
    long killed = -1;
    Outcome outcome = scan(
        folder,
        [&](Scanner&, int results) {
            if (results == 1) {
                killed = PrivateClamd::instance().pid();
                ASSERT_GT(killed, 0) << "no daemon to kill: " << log();
                ::kill(static_cast<pid_t>(killed), SIGKILL);
                // The next check comes only after the keeper has seen the daemon gone.
                EXPECT_TRUE(test::wait_until([] { return PrivateClamd::instance().pid() == -1; }, 60s));
            }
        },
        1);
    ASSERT_EQ(outcome.verdicts.size(), static_cast<std::size_t>(files));
    for (const auto& [name, verdict] : outcome.verdicts) {
        EXPECT_EQ(verdict, THREAT) << name;
    }
    // Every later file went to a second daemon, none to clamscan.
    EXPECT_TRUE(clamscan_calls().empty()) << log();
    EXPECT_EQ(PrivateClamd::instance().starts(), starts + 2) << log();
    outcome.daemons.erase(-1);
    outcome.daemons.erase(killed);
    ASSERT_EQ(outcome.daemons.size(), 1u) << log();
    EXPECT_TRUE(process_ended(*outcome.daemons.begin()));
    EXPECT_EQ(PrivateClamd::instance().pid(), -1);
}

TEST_F(ClamdTest, OurDaemonEndsWithAProgramKilledOutright) {
    fs::path file = root_.write("files/hit.exe", PAYLOAD);
    fs::path answer = root_ / "answer";
    OwnedProcess owner = start_owned_process(
        {CLAMD_OWNER, clamscan_.string(), CLAMD, database_.string(), file.string(), answer.string()},
        root_ / "owner.log");
    ASSERT_GT(owner.pid, 0) << owner.error;
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(answer); }, 60s))
        << test::read_file(root_ / "owner.log");
    std::istringstream words(test::read_file(answer));
    long daemon = -1;
    std::string verdict;
    words >> daemon >> verdict;
    EXPECT_EQ(verdict, "found");
    ASSERT_GT(daemon, 0);
    EXPECT_FALSE(process_ended(daemon));

    ::kill(static_cast<pid_t>(owner.pid), SIGKILL);
    end_owned_process(owner.pid, 0ms);
    EXPECT_TRUE(test::wait_until([&] { return process_ended(daemon); }, 10s));
    if (!process_ended(daemon)) {
        ::kill(static_cast<pid_t>(daemon), SIGKILL);
    }
}

TEST_F(ClamdTest, ADaemonThatCannotStartLeavesTheChecksToClamscan) {
    fs::path hit = root_.write("files/hit.exe", PAYLOAD);
    fs::path clean = root_.write("files/clean.exe", "nothing to see\n");
    fs::path empty = root_ / "empty-db";
    fs::create_directories(empty);
    ClamavSetup setup = own_daemon();
    setup.database = empty;  // the daemon refuses to run without signatures
    int starts = PrivateClamd::instance().starts();
    ClamavEngine engine(setup);
    std::atomic<bool> stop{false};
    EXPECT_TRUE(engine.detect(hit, stop));
    EXPECT_FALSE(engine.detect(clean, stop));
    EXPECT_EQ(engine.route(), ClamavEngine::Route::clamscan);
    // One attempt for the scan, not one per file.
    EXPECT_EQ(PrivateClamd::instance().starts(), starts + 1);
    EXPECT_EQ(PrivateClamd::instance().pid(), -1);
    EXPECT_EQ(clamscan_calls(), (std::vector<std::string>{"hit.exe", "clean.exe"}));
    EXPECT_NE(log().find("The ClamAV daemon did not start"), std::string::npos) << log();
}

TEST_F(ClamdTest, AnIdleDaemonIsStoppedAndStartsAgainWhenNeeded) {
    fs::path file = root_.write("files/hit.exe", PAYLOAD);
    ClamavEngine monitor(own_daemon());  // like a monitor: it keeps the daemon between checks
    std::atomic<bool> stop{false};
    ASSERT_TRUE(monitor.detect(file, stop));
    int starts = PrivateClamd::instance().starts();
    long first = PrivateClamd::instance().pid();
    ASSERT_GT(first, 0);
    PrivateClamd::instance().set_idle_limit(200ms);
    EXPECT_TRUE(test::wait_until([] { return PrivateClamd::instance().pid() == -1; }));
    EXPECT_TRUE(process_ended(first));
    PrivateClamd::instance().set_idle_limit(std::chrono::minutes(5));
    EXPECT_TRUE(monitor.detect(file, stop));
    EXPECT_EQ(PrivateClamd::instance().starts(), starts + 1);
    EXPECT_TRUE(clamscan_calls().empty());
}

TEST_F(ClamdTest, AfterADatabaseUpdateTheDaemonKnowsTheNewSignatures) {
    const std::string later = "a payload signed only later\n";
    fs::path file = root_.write("files/later.exe", later);
    ClamavEngine engine(own_daemon());
    std::atomic<bool> stop{false};
    ASSERT_FALSE(engine.detect(file, stop));
    ProcessOptions sigtool;
    sigtool.argv = {"sigtool", "--md5", file.string()};
    std::string line = run_process(sigtool).out;
    test::write_file(database_ / "later.hdb", line.substr(0, line.rfind(':') + 1) + "Velmora.Test.Later\n");
    PrivateClamd::instance().database_updated();
    EXPECT_TRUE(test::wait_until([&] { return engine.detect(file, stop); }, 30s));
    EXPECT_EQ(engine.route(), ClamavEngine::Route::private_daemon);
    EXPECT_TRUE(clamscan_calls().empty());
}

// The workers of a scan check their files at once through the one engine of the scan: each daemon
// takes a connection from every worker, and answers each as it would alone.
TEST_F(ClamdTest, ChecksFromSeveralThreadsAtOnceGoThroughOneDaemon) {
    std::vector<std::pair<fs::path, bool>> files;
    for (int i = 0; i < 24; ++i) {
        bool infected = i % 3 == 0;
        files.emplace_back(root_.write("many/f" + std::to_string(i) + ".exe", infected ? PAYLOAD : "clean\n"),
                           infected);
    }
    const RouteCase routes[] = {
        {"our daemon", own_daemon(), ClamavEngine::Route::private_daemon},
        {"system daemon", system_daemon(), ClamavEngine::Route::system_daemon},
    };
    for (const RouteCase& route : routes) {
        SCOPED_TRACE(route.name);
        int starts = PrivateClamd::instance().starts();
        ClamavEngine engine(route.setup);
        std::atomic<bool> stop{false};
        std::atomic<std::size_t> next{0};
        std::vector<int> answers(files.size(), -1);
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w) {
            workers.emplace_back([&] {
                for (std::size_t i; (i = next++) < files.size();) {
                    answers[i] = engine.detect(files[i].first, stop) ? 1 : 0;
                }
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(answers[i], files[i].second ? 1 : 0) << files[i].first;
        }
        EXPECT_EQ(engine.route(), route.route);
        EXPECT_EQ(PrivateClamd::instance().starts(),
                  starts + (route.route == ClamavEngine::Route::private_daemon ? 1 : 0));
        engine.finish();
        EXPECT_EQ(PrivateClamd::instance().pid(), -1);
    }
    EXPECT_TRUE(clamscan_calls().empty()) << log();
}

}  // namespace
}  // namespace velmora
