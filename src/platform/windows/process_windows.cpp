/*
 * Runs child programs on Windows, either waiting for them with their output captured or starting
 * them detached. Both paths resolve argv[0] through resolve_program, build one command line with
 * windows_command_line, and pass the child only the handles named in an InheritList. run_process
 * joins the child to three pipes and puts it in a job before it resumes. It then pumps the pipes
 * on three threads while the calling thread polls for exit, a stop request, the timeout or too
 * much output. start_detached joins the child to the null device and returns without waiting.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "common/path_text.h"
#include "common/text_util.h"
#include "platform/find_executable.h"
#include "platform/process.h"

namespace velmora {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::string last_error_text(DWORD code) {
    return windows_error_text(code);
}

// Owns one Windows handle and closes it on reset or destruction. nullptr and INVALID_HANDLE_VALUE
// both count as empty, and reset always leaves nullptr. Copying is deleted so a handle is never
// closed twice.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (h && h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
        h = nullptr;
    }
};

// Quotes by the rules the Microsoft C runtime uses to split a command line, where backslashes are
// literal unless a quote follows. Before an embedded quote, n backslashes become 2n+1, and before
// the closing quote they become 2n. So `a "b"` becomes `"a \"b\""` and `C:\my dir\` becomes
// `"C:\my dir\\"`.
std::wstring quote_argument(const std::wstring& arg) {
    // An argument with no blank or quote goes through unchanged; an empty one still becomes "" so
    // it keeps its place.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
            out += L'"';
            backslashes = 0;
        } else {
            out.append(backslashes, L'\\');
            out += c;
            backslashes = 0;
        }
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

// The child's environment block: ours with the overrides applied, sorted as Windows expects.
std::wstring environment_block(const std::map<std::string, std::optional<std::string>>& overrides) {
    std::vector<std::wstring> entries;
    wchar_t* block = GetEnvironmentStringsW();
    for (wchar_t* p = block; p && *p; p += wcslen(p) + 1) {
        std::wstring entry(p);
        // Entries such as "=C:=C:\dir" start with '=', so the search for the separator begins
        // after it and the name is "=C:".
        std::size_t eq = entry.find(L'=', entry[0] == L'=' ? 1 : 0);
        std::wstring name = entry.substr(0, eq);
        bool replaced = false;
        // Names are matched without regard to case, as Windows treats them. An override with no
        // value drops the variable, because it is skipped here and not added back below.
        for (const auto& [key, value] : overrides) {
            if (CompareStringOrdinal(name.c_str(), -1, utf8_to_wide(key).c_str(), -1, TRUE) == CSTR_EQUAL) {
                replaced = true;
            }
        }
        if (!replaced) {
            entries.push_back(entry);
        }
    }
    if (block) {
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [key, value] : overrides) {
        if (value) {
            entries.push_back(utf8_to_wide(key) + L"=" + utf8_to_wide(*value));
        }
    }
    // CreateProcessW expects the block sorted by name without regard to case.
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    std::wstring out;
    for (const auto& e : entries) {
        out += e;
        out += L'\0';
    }
    // Each entry ends in a null and the whole block ends in one more.
    out += L'\0';
    return out;
}

// Reads a pipe to its end. `total` counts the bytes of both pipes; beyond `limit` the rest is read
// and dropped, so the child never blocks on a full pipe while it is being ended.
void read_all(HANDLE pipe, std::string* sink, std::atomic<std::size_t>* total, std::size_t limit) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        // Once the shared count passes limit, reading goes on but the bytes are dropped;
        // run_process watches the same count and ends the child.
        if (total->load() <= limit) {
            sink->append(buffer, got);
        }
        *total += got;
    }
}

// cmd.exe re-parses a batch file's arguments by rules that no quoting makes safe for outside text
// (a file name with "&" would start a command), so batch files are not started. Windows drops
// trailing dots and blanks from a name, so "x.bat." is a batch file too.
bool is_batch_file(const std::filesystem::path& program) {
    std::wstring name = program.filename().native();
    // For example, "run.bat. " is trimmed to "run.bat", whose lower-cased extension ".bat"
    // matches.
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
        name.pop_back();
    }
    std::wstring extension = std::filesystem::path(name).extension().native();
    CharLowerBuffW(extension.data(), static_cast<DWORD>(extension.size()));
    return extension == L".bat" || extension == L".cmd";
}

// argv[0] as the program to start: a name without a folder is looked up on the search path.
std::optional<std::filesystem::path> resolve_program(const std::string& name, std::string& error) {
    std::filesystem::path program = path_from_text(name);
    // Only a bare name is looked up; a name with a folder part is used as given but is still
    // checked for being a batch file.
    if (!program.has_parent_path()) {
        auto found = find_executable(name);
        if (!found) {
            error = "The system cannot find the file specified: '" + name + "'";
            return std::nullopt;
        }
        program = *found;
    }
    if (is_batch_file(program)) {
        error = "Batch files are not started: '" + path_to_text(program) + "'";
        return std::nullopt;
    }
    return program;
}

// A process attribute list naming the only handles a child inherits.
struct InheritList {
    std::vector<char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    InheritList() = default;
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    ~InheritList() {
        if (list) {
            DeleteProcThreadAttributeList(list);
        }
    }
    // `handles` must stay alive until the child is created.
    bool init(HANDLE* handles, std::size_t bytes) {
        SIZE_T size = 0;
        // This first call only reports the size needed for one attribute, so its result is not
        // checked.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.resize(size);
        auto* candidate = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(candidate, 1, 0, &size)) {
            return false;
        }
        // list is set only after the list is initialized, so the destructor deletes only a list
        // that was set up.
        list = candidate;
        return UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, bytes, nullptr,
                                         nullptr) != FALSE;
    }
};

void apply_hidden_console(STARTUPINFOW& si, DWORD& flags) {
    // Adds the hidden-window flags to any the caller already set without clearing them.
    HiddenConsoleOptions hidden = hidden_console_options();
    si.dwFlags |= hidden.startup_flags;
    si.wShowWindow = hidden.show_window;
    flags |= hidden.creation_flags;
}

}  // namespace

std::string windows_error_text(unsigned long code) {
    wchar_t* message = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // Falls back to "error <code>" when the system has no message for the code.
    std::string text = message ? wide_to_utf8(message) : "error " + std::to_string(code);
    if (message) {
        LocalFree(message);
    }
    // System messages end in a line break, which is trimmed so the text fits inside a longer
    // sentence.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

HiddenConsoleOptions hidden_console_options() {
    // Starts any window hidden and gives a console program no console window.
    return {STARTF_USESHOWWINDOW, SW_HIDE, CREATE_NO_WINDOW};
}

std::string path_arg(const std::filesystem::path& path) {
    return wide_to_utf8(path.native());
}

std::wstring windows_command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i) {
            line += L' ';
        }
        line += quote_argument(utf8_to_wide(argv[i]));
    }
    return line;
}

ProcessResult run_process(const ProcessOptions& options) {
    ProcessResult result;
    if (options.argv.empty()) {
        result.error = "no program given";
        return result;
    }
    std::vector<std::string> argv = options.argv;
    auto program = resolve_program(argv[0], result.error);
    if (!program) {
        return result;
    }

    // All three pipes are made inheritable, then the parent's own ends are made not inheritable,
    // so only the child's ends can pass.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle out_read, out_write, err_read, err_write, in_read, in_write;
    if (!CreatePipe(&out_read.h, &out_write.h, &inherit, 0) ||
        !CreatePipe(&err_read.h, &err_write.h, &inherit, 0) ||
        !CreatePipe(&in_read.h, &in_write.h, &inherit, 0)) {
        result.error = last_error_text(GetLastError());
        return result;
    }
    SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(in_write.h, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = in_read.h;
    si.StartupInfo.hStdOutput = out_write.h;
    si.StartupInfo.hStdError = err_write.h;
    // CREATE_SUSPENDED keeps the child from running until it is in the job, so nothing it starts
    // can be left outside the job.
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT;
    apply_hidden_console(si.StartupInfo, flags);
    // Only these three handles go to the child. Another thread's launch holds inheritable pipe ends
    // for a moment too; a child that took those along would keep that run waiting for the end of
    // its output until this child ends.
    HANDLE own_handles[] = {in_read.h, out_write.h, err_write.h};
    InheritList inherit_only;
    if (!inherit_only.init(own_handles, sizeof own_handles)) {
        result.error = last_error_text(GetLastError());
        return result;
    }
    si.lpAttributeList = inherit_only.list;

    std::wstring command_line = windows_command_line(argv);
    std::wstring env = environment_block(options.env);
    // An empty cwd passes nullptr, so the child starts in our current folder.
    std::wstring cwd = options.working_dir ? options.working_dir->native() : std::wstring();
    PROCESS_INFORMATION pi{};
    // bInheritHandles must be TRUE for any handle to pass; the attribute list then limits that to
    // own_handles.
    if (!CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, env.data(),
                        cwd.empty() ? nullptr : cwd.c_str(), &si.StartupInfo, &pi)) {
        result.error = last_error_text(GetLastError());
        return result;
    }
    result.started = true;
    Handle process, thread, job;
    process.h = pi.hProcess;
    thread.h = pi.hThread;
    // A job, so that ending the child also ends what it started.
    job.h = CreateJobObjectW(nullptr, nullptr);
    // Without a job the child still runs, and ending it ends only the child.
    if (job.h) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        AssignProcessToJobObject(job.h, process.h);
    }
    // Our copies of the child's pipe ends are closed once it starts, so each reader gets end of
    // file only when the child side has closed them.
    ResumeThread(thread.h);
    out_write.reset();
    err_write.reset();
    in_read.reset();

    std::string out_raw, err_raw;
    std::atomic<std::size_t> output_size{0};
    // With no limit the threshold is SIZE_MAX, which the count never passes.
    const std::size_t limit = options.output_limit.value_or(SIZE_MAX);
    std::thread out_reader(read_all, out_read.h, &out_raw, &output_size, limit);
    std::thread err_reader(read_all, err_read.h, &err_raw, &output_size, limit);
    // Input is written on its own thread so a child that fills its output pipes before reading
    // cannot stall the launch. Closing in_write gives the child end of input, even when there is
    // no input at all.
    std::thread in_writer([&] {
        if (options.input) {
            DWORD put = 0;
            std::size_t done = 0;
            while (done < options.input->size() &&
                   WriteFile(in_write.h, options.input->data() + done,
                             static_cast<DWORD>(options.input->size() - done), &put, nullptr)) {
                done += put;
            }
        }
        in_write.reset();
    });

    auto start = SteadyClock::now();
    auto end_child = [&] {
        if (job.h) {
            TerminateJobObject(job.h, 1);
        }
        TerminateProcess(process.h, 1);
    };
    while (true) {
        // Waits one poll interval, cut to the time left. With a 50 ms poll and 20 ms of a 120 ms
        // timeout left, it waits 20 ms; once the timeout has passed, it waits 0.
        DWORD wait = static_cast<DWORD>(options.poll_interval.count());
        if (options.timeout) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*options.timeout -
                                                                              (SteadyClock::now() - start));
            wait = static_cast<DWORD>(std::max<long long>(0, std::min<long long>(wait, left.count())));
        }
        if (WaitForSingleObject(process.h, wait) == WAIT_OBJECT_0) {
            break;
        }
        bool stop = options.should_stop && options.should_stop();
        bool late = options.timeout && SteadyClock::now() - start >= *options.timeout;
        bool flooded = output_size.load() > limit;
        // When several causes hold, stop wins, then the output limit, then the timeout, so exactly
        // one flag is set.
        if (stop || late || flooded) {
            result.stopped = stop;
            result.output_limited = !stop && flooded;
            result.timed_out = !stop && !flooded && late;
            // Windows has no polite request for a console tool; terminate is the end.
            end_child();
            // A child still running after terminate_grace is ended once more and then waited for
            // without limit.
            if (WaitForSingleObject(process.h, static_cast<DWORD>(options.terminate_grace.count())) !=
                WAIT_OBJECT_0) {
                end_child();
                WaitForSingleObject(process.h, INFINITE);
            }
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.h, &code);
    result.exit_code = static_cast<int>(code);
    // Helpers of the child may keep the pipes open; ending the job closes them.
    if (job.h) {
        TerminateJobObject(job.h, 0);
    }
    // Joins come after the job is ended, since each reader blocks until every writer to its pipe
    // has closed.
    in_writer.join();
    out_reader.join();
    err_reader.join();
    // In text mode line endings are normalized; otherwise the raw bytes are moved out.
    result.out = options.text ? normalize_newlines(out_raw) : std::move(out_raw);
    result.err = options.text ? normalize_newlines(err_raw) : std::move(err_raw);
    return result;
}

std::string start_detached(const std::vector<std::string>& argv, DetachedKind kind) {
    if (argv.empty()) {
        return "no program given";
    }
    std::string error;
    auto program = resolve_program(argv[0], error);
    if (!program) {
        return error;
    }
    // The child reads from and writes to the null device, and inherits nothing else of ours.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle null_in, null_out;
    // Inheritable handles to the null device, which the handle list below lets the child take.
    null_in.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                            0, nullptr);
    null_out.h = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    if (null_in.h == INVALID_HANDLE_VALUE || null_out.h == INVALID_HANDLE_VALUE) {
        return last_error_text(GetLastError());
    }
    HANDLE own_handles[] = {null_in.h, null_out.h};
    InheritList inherit_only;
    if (!inherit_only.init(own_handles, sizeof own_handles)) {
        return last_error_text(GetLastError());
    }
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = null_in.h;
    si.StartupInfo.hStdOutput = null_out.h;
    si.StartupInfo.hStdError = null_out.h;
    si.lpAttributeList = inherit_only.list;
    DWORD flags = EXTENDED_STARTUPINFO_PRESENT;
    // Only console tools are hidden; other programs show their windows as normal.
    if (kind == DetachedKind::console_tool) {
        apply_hidden_console(si.StartupInfo, flags);
    }
    std::wstring command_line = windows_command_line(argv);
    PROCESS_INFORMATION pi{};
    // No environment block and no folder, so the child gets our environment and starts in our
    // current folder.
    if (!CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        nullptr, &si.StartupInfo, &pi)) {
        return last_error_text(GetLastError());
    }
    // Both handles are closed at once, since nothing waits for or ends a detached child.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {};
}

}  // namespace velmora
