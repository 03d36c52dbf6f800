#pragma once
// The one launcher for external tools: an argument vector (never a shell), captured output, a time
// limit, a stop predicate, terminate then kill. On Windows every child starts with the hidden-console
// options, so no console window flashes up.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct ProcessOptions {
    // argv[0] is the program: an absolute path, or a name looked up on the search path.
    std::vector<std::string> argv;
    std::optional<std::filesystem::path> working_dir;
    // Variables to set (a value) or remove (nullopt) in the child's copy of our environment.
    std::map<std::string, std::optional<std::string>> env;
    // Written to the child's standard input, which is then closed; without it the child reads nothing.
    std::optional<std::string> input;
    // Linux: written to a pipe that the child reads as descriptor SECRET_INPUT_FD, then closed. For
    // a secret that a tool can take from a descriptor (smbclient's PASSWD_FD), so that it is in no
    // file, argument or environment variable.
    std::optional<std::string> secret_input;
    // Linux: the child is killed when the calling thread ends, so it never outlives the program,
    // even one that ends without unwinding (std::_Exit) or is killed.
    bool end_with_caller = false;
    std::optional<std::chrono::milliseconds> timeout;
    // Asked every poll_interval while the child runs; true ends the child.
    std::function<bool()> should_stop;
    std::chrono::milliseconds poll_interval{50};
    // Standard output and standard error together may hold this many bytes; a child that writes more
    // is ended like a stopped one, and what it wrote beyond the limit is dropped.
    std::optional<std::size_t> output_limit;
    // After the terminate request, how long the child gets before it is killed.
    std::chrono::milliseconds terminate_grace{500};
    // Text mode: "\r\n" and lone "\r" in the output become "\n".
    bool text = true;
};

inline constexpr int SECRET_INPUT_FD = 3;

struct ProcessResult {
    bool started = false;
    int exit_code = -1;  // the child's status; minus the signal number when a signal ended it
    std::string out;
    std::string err;
    bool timed_out = false;
    bool stopped = false;         // ended because should_stop answered true
    bool output_limited = false;  // ended because it wrote more than output_limit
    std::string error;            // why the child could not be started
};

ProcessResult run_process(const ProcessOptions& options);

// What a detached program is. On Windows a console tool starts with the hidden-console options; a
// program with a window of its own (a browser) starts without them, since they would hide its
// window. On Linux both start alike.
enum class DetachedKind { console_tool, window_program };

// Starts a program in a session of its own and does not wait for it (the opener of folders and
// files, the browsers). Its standard input reads nothing and its output is discarded. Returns an
// empty text on success, else the reason it could not start.
std::string start_detached(const std::vector<std::string>& argv,
                           DetachedKind kind = DetachedKind::console_tool);

// A path as one launcher argument: the native bytes on Linux, UTF-8 on Windows.
std::string path_arg(const std::filesystem::path& path);

#ifdef _WIN32
// The hidden-console launch options that every child starts with, so no console window flashes up:
// STARTF_USESHOWWINDOW with SW_HIDE in the startup information, and CREATE_NO_WINDOW.
struct HiddenConsoleOptions {
    unsigned long startup_flags;
    unsigned short show_window;
    unsigned long creation_flags;
};
HiddenConsoleOptions hidden_console_options();

// The command line CreateProcessW receives for argv (UTF-8 items), quoted so that the child's
// CommandLineToArgvW gives argv back unchanged. Exposed for tests.
std::wstring windows_command_line(const std::vector<std::string>& argv);

// The system's message for a Windows error code (GetLastError, a registry status).
std::string windows_error_text(unsigned long code);
#endif

}  // namespace velmora
