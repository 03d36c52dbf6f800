#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>

#include <fcntl.h>

#include "platform/descriptor.h"
#include "platform/owned_process.h"
#include "platform/process.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "support/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

// Alive means running: a zombie waiting for its reaper has ended.
bool alive(pid_t pid) {
    std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

ProcessResult run(std::vector<std::string> argv) {
    ProcessOptions options;
    options.argv = std::move(argv);
    return run_process(options);
}

TEST(RunProcess, ArgumentsArriveUnchangedAndNoShellReadsThem) {
    // Each item is one argument; shell syntax inside stays literal.
    std::vector<std::string> args{"printf", "[%s]\\n", "two words", "$(echo hi)",
                                  "a;b",    "'q'",     "",          "back\\slash"};
    ProcessResult r = run(args);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "[two words]\n[$(echo hi)]\n[a;b]\n['q']\n[]\n[back\\slash]\n");
}

TEST(RunProcess, CapturesBothStreamsAndTheStatus) {
    ProcessResult r = run({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_FALSE(r.timed_out);
    EXPECT_FALSE(r.stopped);
}

TEST(RunProcess, LargeOutputOnBothStreamsNeverBlocksTheChild) {
    // Far more than a pipe holds, on both streams at once.
    ProcessResult r = run(
        {"sh", "-c", "head -c 3000000 /dev/zero | tr '\\0' a; head -c 3000000 /dev/zero | tr '\\0' b >&2"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.size(), 3000000u);
    EXPECT_EQ(r.err.size(), 3000000u);
}

TEST(RunProcess, TextModeTurnsCarriageReturnsIntoLineBreaks) {
    ProcessResult r = run({"printf", "a\\r\\nb\\rc\\n"});
    EXPECT_EQ(r.out, "a\nb\nc\n");
    ProcessOptions raw;
    raw.argv = {"printf", "a\\r\\n"};
    raw.text = false;
    EXPECT_EQ(run_process(raw).out, "a\r\n");
}

TEST(RunProcess, MissingProgramIsNotStarted) {
    ProcessResult r = run({"velmora-no-such-program"});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
    ProcessResult absolute = run({"/nonexistent/tool"});
    EXPECT_FALSE(absolute.started);
}

TEST(RunProcess, WorkingFolderEnvironmentAndInput) {
    test::TempDir dir;
    ProcessOptions options;
    options.argv = {"sh", "-c", "pwd; echo \"$VELMORA_SET|${HOME-unset}\"; cat"};
    options.working_dir = dir.path();
    options.env["VELMORA_SET"] = "value with blank";
    options.env["HOME"] = std::nullopt;
    options.input = "from stdin";
    ProcessResult r = run_process(options);
    EXPECT_EQ(r.out, dir.path().string() + "\nvalue with blank|unset\nfrom stdin");
}

TEST(RunProcess, AChildThatLeavesItsInputUnreadDoesNotEndTheCaller) {
    // In a child process, so that a broken-pipe signal shows as a status instead of ending the run.
    int status = test::run_in_child(
        [] {
            ProcessOptions options;
            options.argv = {"true"};
            options.input = std::string(4 << 20, 'x');
            ProcessResult r = run_process(options);
            return r.started && r.exit_code == 0 ? 0 : 1;
        },
        false);
    EXPECT_EQ(status, 0);
}

TEST(RunProcess, TimeLimitTerminatesTheChild) {
    ProcessOptions options;
    options.argv = {"sleep", "30"};
    options.timeout = 200ms;
    auto start = std::chrono::steady_clock::now();
    ProcessResult r = run_process(options);
    // Far sooner than the child would end by itself, even on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.exit_code, -SIGTERM);
}

// A child that writes without end is ended once its output passes the ceiling, and what it wrote
// beyond it is not kept.
TEST(RunProcess, AnOutputCeilingEndsAChildThatFloods) {
    ProcessOptions options;
    options.argv = {"sh", "-c", "yes 'a long line of output' & yes 'on standard error' >&2; wait"};
    options.output_limit = 1024 * 1024;
    options.timeout = 60s;
    auto start = std::chrono::steady_clock::now();
    ProcessResult r = run_process(options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_TRUE(r.output_limited);
    EXPECT_FALSE(r.timed_out);
    EXPECT_FALSE(r.stopped);
    EXPECT_GT(r.out.size() + r.err.size(), 1024u * 1024u);
    EXPECT_LE(r.out.size() + r.err.size(), 1024u * 1024u + 2 * 65536u);
}

TEST(RunProcess, StopPredicateEndsTheChildAndKillsOneThatIgnoresTerminate) {
    test::TempDir dir;
    fs::path ready = dir / "ready";
    ProcessOptions options;
    // Ignores SIGTERM, so only the kill after the grace period ends it. It says when the trap is
    // set: a stop before that would be obeyed by a shell that has not got so far.
    options.argv = {"sh", "-c",
                    "trap '' TERM; echo ready; : > '" + ready.string() + "'; while :; do sleep 0.05; done"};
    options.should_stop = [&] { return fs::exists(ready); };
    options.terminate_grace = 300ms;
    ProcessResult r = run_process(options);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.exit_code, -SIGKILL);
    EXPECT_EQ(r.out, "ready\n");
}

TEST(RunProcess, HelpersOfTheChildEndWithIt) {
    test::TempDir dir;
    fs::path pid_file = dir / "helper.pid";
    ProcessOptions options;
    options.argv = {"sh", "-c",
                    "sleep 30 & echo $! > '" + pid_file.string() + ".part'; mv '" + pid_file.string() +
                        ".part' '" + pid_file.string() + "'; wait"};
    options.timeout = 300ms;
    // Asked before the limit is checked: holding here until the helper is named makes the limit
    // strike a child with its helper, however slowly it started.
    options.should_stop = [&] {
        test::wait_until([&] { return fs::exists(pid_file); }, 60s);
        return false;
    };
    run_process(options);
    pid_t helper = std::stoi(test::read_file(pid_file));
    // Well before its 30 s would end it.
    EXPECT_TRUE(test::wait_until([&] { return !alive(helper); }, 20s)) << "helper " << helper << " survived";
}

TEST(StartDetached, DoesNotWaitAndReportsAMissingProgram) {
    test::TempDir dir;
    fs::path go = dir / "go";
    fs::path marker = dir / "marker";
    // The child ends only after the test says so (or after a minute): a launcher that waited for it
    // would come back with the marker already there.
    EXPECT_EQ(start_detached({"sh", "-c",
                              "i=0; while [ ! -e '" + go.string() +
                                  "' ] && [ $i -lt 6000 ]; do sleep 0.01; "
                                  "i=$((i+1)); done; touch '" +
                                  marker.string() + "'"}),
              "");
    EXPECT_FALSE(fs::exists(marker));
    test::write_file(go, "");
    EXPECT_TRUE(test::wait_until([&] { return fs::exists(marker); }));
    EXPECT_NE(start_detached({"velmora-no-such-opener"}), "");
}

TEST(RunProcess, ASecretArrivesOnDescriptorThreeAndNowhereElse) {
    // Both ways of starting a child: posix_spawn, and the fork that ends the child with its caller.
    for (bool end_with_caller : {false, true}) {
        SCOPED_TRACE(end_with_caller);
        ProcessOptions options;
        options.argv = {"/bin/sh", "-c",
                        "cat <&3; printf '|'; cat; printf '|%s' \"$(tr '\\0' ' ' </proc/$$/environ)\""};
        options.input = "on stdin";
        options.secret_input = " s3cret with blanks ";
        options.end_with_caller = end_with_caller;
        options.working_dir = "/";
        ProcessResult r = run_process(options);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.substr(0, r.out.find('|', r.out.find('|') + 1)), " s3cret with blanks |on stdin");
        EXPECT_EQ(r.out.find("s3cret", 10), std::string::npos) << "the secret in the environment";
    }
    // Without a secret the descriptor is closed.
    ProcessResult none = run({"/bin/sh", "-c", "cat <&3"});
    EXPECT_NE(none.exit_code, 0);
    // More than a pipe holds for sure is refused before anything starts.
    ProcessOptions big;
    big.argv = {"/bin/true"};
    big.secret_input = std::string(PIPE_BUF + 1, 'x');
    EXPECT_FALSE(run_process(big).started);
}

TEST(RunProcess, AChildThatEndsWithItsCallerStillReportsWhyItCouldNotStart) {
    ProcessOptions options;
    options.argv = {"/nonexistent/velmora-tool"};
    options.end_with_caller = true;
    ProcessResult r = run_process(options);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find("No such file or directory"), std::string::npos) << r.error;
}

// A descriptor of ours that is not marked close-on-exec (opened by a library, say) reaches no
// child, whichever way the child is started; the secret pipe still does.
TEST(RunProcess, AChildInheritsNoDescriptorBeyondTheOnesGivenToIt) {
    test::TempDir dir;
    fs::path marker = dir / "inherited-marker";
    test::write_file(marker, "");
    // Above the secret's descriptor, which would otherwise take its place in the child.
    Descriptor opened(::open(marker.c_str(), O_RDONLY));
    ASSERT_TRUE(opened.is_open());
    Descriptor leaked(::fcntl(opened.get(), F_DUPFD, 10));
    ASSERT_GE(leaked.get(), 10);
    // ls lists its own descriptors: its standard ones and the listing of the folder itself.
    const std::string list = "ls -l /proc/self/fd";
    for (bool end_with_caller : {false, true}) {
        for (bool secret : {false, true}) {
            SCOPED_TRACE(std::string(end_with_caller ? "ending with its caller" : "posix_spawn") +
                         (secret ? ", with a secret" : ""));
            ProcessOptions options;
            options.argv = {"/bin/sh", "-c", list + "; cat <&3"};
            options.end_with_caller = end_with_caller;
            if (secret) {
                options.secret_input = "the secret";
            }
            ProcessResult r = run_process(options);
            ASSERT_TRUE(r.started) << r.error;
            EXPECT_EQ(r.out.find(marker.string()), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("/proc/"), std::string::npos) << "no listing: " << r.out << r.err;
            EXPECT_EQ(r.out.find("the secret") != std::string::npos, secret) << r.out;
        }
    }
    fs::path detached = dir / "detached";
    ASSERT_EQ(start_detached({"/bin/sh", "-c",
                              list + " > '" + detached.string() + ".part'; mv '" + detached.string() +
                                  ".part' '" + detached.string() + "'"}),
              "");
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(detached); }, 60s));
    std::string detached_listing = test::read_file(detached);
    EXPECT_EQ(detached_listing.find(marker.string()), std::string::npos) << detached_listing;
    EXPECT_NE(detached_listing.find("/proc/"), std::string::npos) << detached_listing;

    fs::path owned_output = dir / "owned";
    OwnedProcess owned = start_owned_process({"/bin/sh", "-c", list}, owned_output);
    ASSERT_GT(owned.pid, 0) << owned.error;
    EXPECT_TRUE(test::wait_until([&] { return !owned_process_running(owned.pid); }, 60s));
    std::string owned_listing = test::read_file(owned_output);
    EXPECT_EQ(owned_listing.find(marker.string()), std::string::npos) << owned_listing;
    EXPECT_NE(owned_listing.find("/proc/"), std::string::npos) << owned_listing;
}

}  // namespace
}  // namespace velmora
