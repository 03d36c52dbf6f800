// The launcher on Windows: CreateProcessW with the hidden-console options, quoting that the child's
// CommandLineToArgvW undoes, pipes, time limit, stop and the job that ends the child's own children.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "common/path_text.h"
#include "platform/process.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/test_child.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Any argv the caller put in options is replaced: the test child program comes first, then args in
// order, and every other option passes through unchanged.
ProcessResult run_child(const std::vector<std::string>& args, ProcessOptions options = {}) {
    options.argv = {path_arg(test_child_program())};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return run_process(options);
}

// Each item ends at a NUL, and text after the last NUL is dropped, so empty items survive. For
// example, "a\0\0b\0" gives {"a", "", "b"}, while "x" with no NUL gives nothing.
std::vector<std::string> split_at_nul(const std::string& text) {
    std::vector<std::string> items;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\0', begin)) != std::string::npos; begin = end + 1) {
        items.push_back(text.substr(begin, end - begin));
    }
    return items;
}

// Reads the number after the first "pid=", and stoul stops at the first non-digit, so "pid=1234\n"
// gives 1234. Without the marker it returns 0, which the tests assert against as "no pid found".
DWORD pid_in(const std::string& out) {
    std::size_t at = out.find("pid=");
    return at == std::string::npos ? 0 : static_cast<DWORD>(std::stoul(out.substr(at + 4)));
}

// True once the process is gone (or never existed); waits a little, since ending is asynchronous.
bool process_ended(DWORD pid) {
    // SYNCHRONIZE is the only right the wait needs. If the open fails, the pid no longer names a
    // process, so that counts as ended.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) {
        return true;
    }
    // Waits up to 5000 ms. A timeout or a failed wait both report the process as still running.
    bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// arg is the UTF-8 argument as the caller gives it, and quoted is the exact wide text expected
// after "prog ".
struct QuotingCase {
    std::string arg;
    std::wstring quoted;
};

TEST(WindowsCommandLine, QuotesOnlyWhatTheChildWouldSplitOrUnescape) {
    const std::vector<QuotingCase> cases{
        {"plain", L"plain"},
        {"", L"\"\""},
        {"two words", L"\"two words\""},
        {"tab\there", L"\"tab\there\""},
        {"say \"hi\"", L"\"say \\\"hi\\\"\""},
        // Backslashes are literal unless a quote follows them.
        {"C:\\dir\\", L"C:\\dir\\"},
        {"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         L"Gr\u00FC\u00DFe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_command_line({"prog", c.arg}), L"prog " + c.quoted) << c.arg;
    }
}

TEST(RunProcessWindows, ArgumentsRoundTripThroughTheChildsCommandLine) {
    // The list ends with "" so an empty last argument is shown to reach the child too.
    // split_at_nul would lose it only if the child left out its closing NUL.
    const std::vector<std::string> args{
        "plain",
        "",
        "two words",
        "  ",
        "say \"hi\"",
        "\"",
        "\\",
        "\\\\server\\share",
        "C:\\dir\\",
        "C:\\my dir\\",
        "trailing\\\\",
        "a\\\\\"b",
        "tab\there",
        "line\nbreak",
        "Gr\xC3\xBC\xC3\x9F"
        "e",
        "\xE6\x97\xA5\xE6\x9C\xAC \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB",
        "emoji \xF0\x9F\x98\x80",
        "--database=C:\\Users\\Zo\xC3\xAB\\AppData\\Local\\velmora\\clamav-db",
        "%PATH% a&b|c>d ^e",
        "",
    };
    ProcessOptions options;
    // Raw mode, so that "line\nbreak" and any carriage returns come back byte for byte.
    options.text = false;
    // Prepends the child's "args" mode word. In that mode the child writes back each later
    // argument followed by a NUL.
    ProcessResult result = run_child(
        [&] {
            std::vector<std::string> all{"args"};
            all.insert(all.end(), args.begin(), args.end());
            return all;
        }(),
        options);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(split_at_nul(result.out), args);
}

TEST(RunProcessWindows, ChildStartsWithTheHiddenConsoleOptions) {
    // The options are checked as values first. The child then reports what it actually received.
    HiddenConsoleOptions hidden = hidden_console_options();
    EXPECT_EQ(hidden.startup_flags, static_cast<unsigned long>(STARTF_USESHOWWINDOW));
    EXPECT_EQ(hidden.show_window, SW_HIDE);
    EXPECT_EQ(hidden.creation_flags, 0x8000000UL);

    ProcessResult result = run_child({"startup"});
    ASSERT_TRUE(result.started) << result.error;
    // These starting values are never compared, because the ASSERT requires sscanf to fill both of
    // them.
    unsigned long flags = 0;
    unsigned show = 99;
    ASSERT_EQ(std::sscanf(result.out.c_str(), "flags=%lx show=%u", &flags, &show), 2) << result.out;
    EXPECT_TRUE(flags & STARTF_USESHOWWINDOW);
    // Set as well, since the child's standard streams are the launcher's pipes.
    EXPECT_TRUE(flags & STARTF_USESTDHANDLES);
    EXPECT_EQ(show, static_cast<unsigned>(SW_HIDE));
}

TEST(RunProcessWindows, CapturesBothStreamsAndTheExitStatus) {
    // The child writes "out" and "err" to its two streams and exits with 7. This checks that the
    // two streams are kept apart and that the status comes through.
    ProcessResult result = run_child({"exit", "7"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 7);
    EXPECT_EQ(result.out, "out");
    EXPECT_EQ(result.err, "err");
    EXPECT_FALSE(result.timed_out);
    EXPECT_FALSE(result.stopped);
}

TEST(RunProcessWindows, TextModeTurnsCarriageReturnsIntoNewlines) {
    // The child writes "a\r\nb\rc\n". In text mode both the CR LF pair and the lone CR become
    // "\n". Raw mode keeps them as they were.
    EXPECT_EQ(run_child({"crlf"}).out, "a\nb\nc\n");
    ProcessOptions raw;
    raw.text = false;
    EXPECT_EQ(run_child({"crlf"}, raw).out, "a\r\nb\rc\n");
}

TEST(RunProcessWindows, InputReachesTheChildAndWithoutInputItReadsNothing) {
    ProcessOptions options;
    options.text = false;
    // More than a pipe holds, so writing and reading must go on side by side.
    std::string input(200000, 'x');
    input.append("\nw\xC3\xB6rld");
    options.input = input;
    EXPECT_EQ(run_child({"stdin"}, options).out, input);

    // Without input the child's standard input reaches its end at once, so the read returns empty
    // instead of waiting.
    ProcessResult empty = run_child({"stdin"});
    ASSERT_TRUE(empty.started) << empty.error;
    EXPECT_EQ(empty.out, "");
}

TEST(RunProcessWindows, EnvironmentOverridesSetReplaceAndRemove) {
    ScopedEnv gone("VELMORA_TEST_GONE", "present");
    ScopedEnv kept("VELMORA_TEST_KEPT", "kept");
    ScopedEnv mixed("Velmora_Test_Case", "old");
    ProcessOptions options;
    // std::nullopt removes a variable from the child's environment. A variable the list does not
    // name, such as VELMORA_TEST_KEPT, is inherited as it is.
    options.env = {{"VELMORA_TEST_NEW", "wert \xC3\xA4"},
                   {"VELMORA_TEST_GONE", std::nullopt},
                   {"VELMORA_TEST_CASE", "new"}};
    EXPECT_EQ(run_child({"env", "VELMORA_TEST_NEW"}, options).out, "wert \xC3\xA4");
    EXPECT_EQ(run_child({"env", "VELMORA_TEST_GONE"}, options).out, "<unset>");
    EXPECT_EQ(run_child({"env", "VELMORA_TEST_KEPT"}, options).out, "kept");
    // Windows names are case-insensitive: the override replaces the variable, it does not add one.
    EXPECT_EQ(run_child({"env", "Velmora_Test_Case"}, options).out, "new");
}

TEST(RunProcessWindows, RunsInTheGivenWorkingFolder) {
    TempDir temp;
    // The folder's non-ASCII name checks that the working folder is passed to the child as wide
    // text.
    fs::path folder = temp / L"Arbeitsb\u00FCro";
    fs::create_directories(folder);
    ProcessOptions options;
    options.working_dir = folder;
    ProcessResult result = run_child({"cwd"}, options);
    ASSERT_TRUE(result.started) << result.error;
    // fs::equivalent compares the file the two paths name, not their spelling, so differences in
    // letter case or path form do not fail the test.
    EXPECT_TRUE(fs::equivalent(path_from_text(result.out), folder)) << result.out;
}

// A sleeping child that has announced itself in a file, so a test knows it runs before ending it.
class SleepingChildWindows : public ::testing::Test {
  protected:
    // The child writes its pid into the file once it runs, so a non-empty file means it has
    // started.
    bool announced() const { return !read_file(pid_file_).empty(); }
    ProcessResult run(ProcessOptions options) { return run_child({"sleep", path_arg(pid_file_)}, options); }
    DWORD pid() const { return pid_in(read_file(pid_file_)); }

    TempDir temp_;
    // Declared after temp_, so temp_ is constructed first and can supply the folder.
    fs::path pid_file_ = temp_ / L"pid.txt";
};

TEST_F(SleepingChildWindows, TimeLimitEndsTheChild) {
    ProcessOptions options;
    // The child would sleep for a minute, so only this limit can end it within the test's bound.
    options.timeout = std::chrono::milliseconds(300);
    // Asked before the limit is checked: holding here until the child runs makes the limit strike a
    // running child, however slowly it started.
    options.should_stop = [this] {
        // Blocks until the child has written its pid, then never asks for a stop. This leaves the
        // time limit as the only way the run can end.
        wait_until([this] { return announced(); });
        return false;
    };
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = run(options);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.timed_out);
    EXPECT_FALSE(result.stopped);
    // A child ended by the limit does not exit normally, so its status is not 0.
    EXPECT_NE(result.exit_code, 0);
    // The child sleeps for a minute; only the limit can have ended it this soon.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_NE(pid(), 0u);
    // The pid file proves which process ran, and it must be gone once the run returns.
    EXPECT_TRUE(process_ended(pid()));
}

TEST_F(SleepingChildWindows, StopPredicateEndsTheChild) {
    ProcessOptions options;
    // Returns true as soon as the child has announced itself, so the stop always ends a running
    // child.
    options.should_stop = [this] { return announced(); };
    auto start = std::chrono::steady_clock::now();
    ProcessResult result = run(options);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_NE(pid(), 0u);
    EXPECT_TRUE(process_ended(pid()));
}

TEST(RunProcessWindows, GrandchildHoldingThePipesNeitherBlocksNorOutlivesTheRun) {
    auto start = std::chrono::steady_clock::now();
    // The child starts a sleeping grandchild that inherits the pipes, prints "pid=" and the
    // grandchild's id, and exits with 0. The run still has to return within the bound, and the
    // grandchild must end along with it.
    ProcessResult result = run_child({"spawn-sleep"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    DWORD grandchild = pid_in(result.out);
    ASSERT_NE(grandchild, 0u) << result.out;
    EXPECT_TRUE(process_ended(grandchild));
}

// Another thread's launch holds inheritable pipe ends for a moment. A child started then must not
// take them along: the other run would wait for this child to end before it saw the end of its
// output (a clamscan check stuck behind a 15-minute freshclam).
TEST(RunProcessWindows, AChildInheritsOnlyItsOwnPipes) {
    // An inheritable pipe like the ones another launch holds for a moment. TRUE marks the handles
    // as inheritable.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
    ProcessResult result =
        run_child({"write-handle", std::to_string(reinterpret_cast<ULONG_PTR>(write_end))});
    ASSERT_TRUE(result.started) << result.error;
    DWORD available = 0;
    // PeekNamedPipe reports the waiting bytes without blocking. A count of 0 means nothing reached
    // the pipe.
    ASSERT_TRUE(PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(available, 0u) << "the child wrote into another launch's pipe";
    CloseHandle(read_end);
    CloseHandle(write_end);
}

TEST(RunProcessWindows, BareProgramNameIsLookedUpOnThePath) {
    // PATH holds only the test child's folder, so the bare name without ".exe" can be found only
    // there.
    ScopedEnv path("PATH", path_to_text(test_child_program().parent_path()));
    ProcessOptions options;
    options.argv = {"velmora_test_child", "args", "x"};
    options.text = false;
    ProcessResult result = run_process(options);
    ASSERT_TRUE(result.started) << result.error;
    // The "args" mode output for the single argument "x", which is "x" and its NUL.
    EXPECT_EQ(result.out, std::string("x\0", 2));
}

TEST(RunProcessWindows, MissingProgramIsReportedNotStarted) {
    TempDir temp;
    // Both a bare name that the PATH lookup cannot find and an absolute path to a missing file
    // must fail before starting, with error text.
    for (const std::string& program :
         {std::string("velmora-no-such-tool"), path_to_text(temp / L"missing.exe")}) {
        ProcessOptions options;
        options.argv = {program};
        ProcessResult result = run_process(options);
        EXPECT_FALSE(result.started) << program;
        EXPECT_FALSE(result.error.empty()) << program;
    }
}

TEST(RunProcessWindows, BatchFilesAreRefusedSinceCmdWouldReparseTheirArguments) {
    TempDir temp;
    fs::path marker = temp / L"ran.txt";
    // If cmd ever ran the file, it would create the marker, which the end of the test checks is
    // absent.
    const std::string body = "@echo ran > \"" + path_to_text(marker) + "\"\r\n";
    temp.write(L"tool.bat", body);
    temp.write(L"tool.cmd", body);
    // Windows drops trailing dots and blanks, so the last two name the same files.
    for (const wchar_t* name : {L"tool.bat", L"TOOL.CMD", L"tool.bat.", L"tool.cmd . "}) {
        ProcessOptions options;
        options.argv = {path_to_text(temp / name), "a&b"};
        ProcessResult result = run_process(options);
        EXPECT_FALSE(result.started) << path_to_text(name);
        EXPECT_NE(result.error.find("Batch files are not started"), std::string::npos) << result.error;
        EXPECT_NE(start_detached(options.argv), "") << path_to_text(name);
    }
    // Also when PATHEXT finds one for a bare name.
    ScopedEnv path("PATH", path_to_text(temp.path()));
    // With .BAT listed in PATHEXT, the bare "tool" would resolve to tool.bat, so the refusal must
    // also cover a name found by lookup.
    ScopedEnv pathext("PATHEXT", ".COM;.EXE;.BAT;.CMD");
    ProcessOptions options;
    options.argv = {"tool"};
    EXPECT_FALSE(run_process(options).started);
    // The marker is still missing, which shows that no earlier case in the loop reached cmd
    // either.
    EXPECT_FALSE(fs::exists(marker));
}

TEST(StartDetachedWindows, StartsWithoutWaitingAndReportsMissingPrograms) {
    for (DetachedKind kind : {DetachedKind::console_tool, DetachedKind::window_program}) {
        TempDir temp;
        fs::path marker = temp / L"st\u00E4rted.txt";
        // An empty result means the program started. The marker with "written" then shows the
        // child ran, without start_detached having waited for it.
        EXPECT_EQ(start_detached({path_arg(test_child_program()), "write", path_arg(marker)}, kind), "");
        EXPECT_TRUE(wait_until([&] { return read_file(marker) == "written"; }));
        EXPECT_NE(start_detached({path_arg(temp / L"missing.exe")}, kind), "");
    }
}

}  // namespace
}  // namespace velmora::test
