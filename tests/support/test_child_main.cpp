// A small Windows program that launcher tests start as a child. The first argument picks what it
// does; it answers on standard output so the test can see what the child saw.
//
//   args ...        every further argument (as CommandLineToArgvW splits the command line) in UTF-8,
//                   each followed by a NUL byte
//   startup         "flags=<hex> show=<n>" from the startup information it was given
//   sleep [file]    prints "pid=<n>" (and writes it to the file, when given) and sleeps for a minute
//   spawn-sleep     starts a grandchild "sleep" that inherits its output, prints the grandchild's
//                   "pid=<n>" and exits at once
//   exit <n>        prints "out" and, to standard error, "err"; exits with status n
//   stdin           copies standard input to standard output
//   env <name>      the variable's value, or "<unset>"
//   cwd             the current folder
//   crlf            "a\r\nb\rc\n"
//   write <file>    creates the file with the text "written" and exits
//   write-handle <n> writes "leaked" to the handle of that value, which exists here only when the
//                   child inherited it
//
// Copied under the name powershell.exe or rasdial.exe it stands in for that tool: it records its
// arguments (UTF-8, each followed by a NUL byte) and its standard input in the folder named by
// VELMORA_STAND_IN_RECORDS, as "<n>-<tool>.args" and "<n>-<tool>.stdin" numbered in order, then prints
// VELMORA_STAND_IN_<TOOL>_OUT and, to standard error, VELMORA_STAND_IN_<TOOL>_ERR ("\n" in them
// becomes a line break) and exits with VELMORA_STAND_IN_<TOOL>_EXIT (default 0).
//
// Copied under the name clamscan.exe it stands in for ClamAV's scanner: "--version" prints a version
// line; otherwise every argument that is not an option names a file, and a file that holds the
// EICAR test text is reported as "<file>: Eicar-Test-Signature FOUND" with exit status 1, a missing
// file as an ERROR with status 2, else the status is 0.
//
// Copied under the name freshclam.exe it stands in for ClamAV's updater instead: it prints the
// folder it runs in and its arguments, follows the "--config-file=" it is given (a database file in
// its DatabaseDirectory, a line in its UpdateLogFile) and reports two databases with their
// signature counts. With VELMORA_FRESHCLAM_EXIT set to a status other than 0 it prints an ERROR
// line and exits with that status.

// windows.h first: the other system headers build on its types.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

void put(HANDLE stream, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(stream, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) {
            return;
        }
        done += n;
    }
}

void out(const std::string& bytes) {
    put(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

std::wstring wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string read_all(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        bytes.append(buffer, n);
    }
    CloseHandle(file);
    return bytes;
}

void write_all(const std::wstring& path, const std::string& bytes, bool append) {
    HANDLE file = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, 0, nullptr,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        put(file, bytes);
        CloseHandle(file);
    }
}

// The value of "Setting value" in a freshclam configuration, or empty.
std::string setting(const std::string& config, const std::string& name) {
    std::size_t begin = 0;
    while (begin < config.size()) {
        std::size_t end = config.find('\n', begin);
        if (end == std::string::npos) {
            end = config.size();
        }
        std::string line = config.substr(begin, end - begin);
        if (line.rfind(name + " ", 0) == 0) {
            return line.substr(name.size() + 1);
        }
        begin = end + 1;
    }
    return {};
}

int stand_in_freshclam(const std::vector<std::wstring>& args) {
    wchar_t folder[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
    out("cwd=" + utf8(std::wstring(folder, n)) + "\n");
    std::string config;
    for (std::size_t i = 1; i < args.size(); ++i) {
        out("arg=" + utf8(args[i]) + "\n");
        if (args[i].rfind(L"--config-file=", 0) == 0) {
            config = read_all(args[i].substr(14));
        }
    }
    wchar_t status[16];
    DWORD length = GetEnvironmentVariableW(L"VELMORA_FRESHCLAM_EXIT", status, 16);
    int exit_code = length > 0 && length < 16 ? _wtoi(status) : 0;
    if (exit_code != 0) {
        out("ClamAV update process started\n");
        put(GetStdHandle(STD_ERROR_HANDLE),
            "ERROR: Can't download daily.cvd from database.clamav.net\n"
            "ERROR: Update failed for database: daily\n");
        return exit_code;
    }
    std::string database = setting(config, "DatabaseDirectory");
    std::string log = setting(config, "UpdateLogFile");
    if (database.empty() || log.empty()) {
        put(GetStdHandle(STD_ERROR_HANDLE),
            "ERROR: no DatabaseDirectory or UpdateLogFile in the configuration\n");
        return 56;
    }
    write_all(wide(database + "/daily.cld"), "ClamAV-Diff", false);
    write_all(wide(log), "daily.cld updated (version: 27516)\n", true);
    out("daily.cld updated (version: 27516, sigs: 2070915, f-level: 90, builder: raynman)\n"
        "main.cvd database is up-to-date (version: 62, sigs: 6647427, f-level: 90, builder: sigmgr)\n");
    return 0;
}

std::wstring environment(const std::wstring& name) {
    static wchar_t value[32767];
    DWORD n = GetEnvironmentVariableW(name.c_str(), value, 32767);
    return n > 0 && n < 32767 ? std::wstring(value, n) : std::wstring();
}

std::string read_stdin() {
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0) {
        bytes.append(buffer, n);
    }
    return bytes;
}

std::string with_line_breaks(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

int stand_in_tool(const std::wstring& tool, const std::vector<std::wstring>& args) {
    std::wstring folder = environment(L"VELMORA_STAND_IN_RECORDS");
    if (!folder.empty()) {
        int count = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*.args").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                ++count;
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        wchar_t number[16];
        wsprintfW(number, L"%04d-", count);
        std::wstring base = folder + L"\\" + number + tool;
        std::string text;
        for (std::size_t i = 1; i < args.size(); ++i) {
            text += utf8(args[i]);
            text += '\0';
        }
        write_all(base + L".stdin", read_stdin(), false);
        write_all(base + L".args", text, false);
    }
    std::wstring prefix = L"VELMORA_STAND_IN_";
    for (wchar_t c : tool) {
        prefix += static_cast<wchar_t>(towupper(c));
    }
    out(with_line_breaks(utf8(environment(prefix + L"_OUT"))));
    put(GetStdHandle(STD_ERROR_HANDLE), with_line_breaks(utf8(environment(prefix + L"_ERR"))));
    return _wtoi(environment(prefix + L"_EXIT").c_str());
}

int stand_in_clamscan(const std::vector<std::wstring>& args) {
    const std::string eicar = "EICAR-STANDARD-ANTIVIRUS-TEST-FILE";
    int status = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == L"--version") {
            out("ClamAV 1.0.7/27490/Thu Dec 17 09:00:00 2026\r\n");
            return 0;
        }
        if (args[i].rfind(L"--", 0) == 0) {
            continue;
        }
        if (GetFileAttributesW(args[i].c_str()) == INVALID_FILE_ATTRIBUTES) {
            out(utf8(args[i]) + ": No such file or directory. ERROR\r\n");
            status = 2;
        } else if (read_all(args[i]).find(eicar) != std::string::npos) {
            out(utf8(args[i]) + ": Eicar-Test-Signature FOUND\r\n");
            status = std::max(status, 1);
        }
    }
    return status;
}

int spawn_sleeper(const std::wstring& self) {
    std::wstring command = L"\"" + self + L"\" sleep";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return 3;
    }
    out("pid=" + std::to_string(pi.dwProcessId) + "\n");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args(argv, argv + count);
    LocalFree(argv);
    wchar_t self[MAX_PATH];
    DWORD self_length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring self_name(self, self_length);
    self_name = self_name.substr(self_name.find_last_of(L"\\/") + 1);
    if (CompareStringOrdinal(self_name.c_str(), -1, L"freshclam.exe", -1, TRUE) == CSTR_EQUAL) {
        return stand_in_freshclam(args);
    }
    if (CompareStringOrdinal(self_name.c_str(), -1, L"clamscan.exe", -1, TRUE) == CSTR_EQUAL) {
        return stand_in_clamscan(args);
    }
    for (const wchar_t* tool : {L"powershell", L"rasdial"}) {
        if (CompareStringOrdinal(self_name.c_str(), -1, (std::wstring(tool) + L".exe").c_str(), -1, TRUE) ==
            CSTR_EQUAL) {
            return stand_in_tool(tool, args);
        }
    }
    if (args.size() < 2) {
        return 2;
    }
    const std::wstring& mode = args[1];
    if (mode == L"args") {
        std::string text;
        for (std::size_t i = 2; i < args.size(); ++i) {
            text += utf8(args[i]);
            text += '\0';
        }
        out(text);
    } else if (mode == L"startup") {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        GetStartupInfoW(&si);
        char line[64];
        wsprintfA(line, "flags=%lx show=%u", si.dwFlags, static_cast<unsigned>(si.wShowWindow));
        out(line);
    } else if (mode == L"sleep") {
        std::string pid = "pid=" + std::to_string(GetCurrentProcessId()) + "\n";
        out(pid);
        if (args.size() > 2) {
            // Whole or not at all: written aside, then renamed into place.
            std::wstring aside = args[2] + L".part";
            HANDLE file = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                put(file, pid);
                CloseHandle(file);
                MoveFileExW(aside.c_str(), args[2].c_str(), MOVEFILE_REPLACE_EXISTING);
            }
        }
        Sleep(60000);
    } else if (mode == L"spawn-sleep") {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        return spawn_sleeper(self);
    } else if (mode == L"exit" && args.size() > 2) {
        out("out");
        put(GetStdHandle(STD_ERROR_HANDLE), "err");
        return _wtoi(args[2].c_str());
    } else if (mode == L"stdin") {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n > 0) {
            out(std::string(buffer, n));
        }
    } else if (mode == L"env" && args.size() > 2) {
        wchar_t value[32767];
        SetLastError(0);
        DWORD n = GetEnvironmentVariableW(args[2].c_str(), value, 32767);
        out(n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::string("<unset>")
                                                               : utf8(std::wstring(value, n)));
    } else if (mode == L"cwd") {
        wchar_t folder[MAX_PATH];
        DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
        out(utf8(std::wstring(folder, n)));
    } else if (mode == L"crlf") {
        out("a\r\nb\rc\n");
    } else if (mode == L"write" && args.size() > 2) {
        HANDLE file = CreateFileW(args[2].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 4;
        }
        put(file, "written");
        CloseHandle(file);
    } else if (mode == L"write-handle" && args.size() > 2) {
        HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(_wtoi64(args[2].c_str())));
        DWORD n = 0;
        return WriteFile(handle, "leaked", 6, &n, nullptr) ? 0 : 5;
    } else {
        return 2;
    }
    return 0;
}
