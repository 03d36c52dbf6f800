/*
 * Finds a browser's executable on Windows by trying, in order, the App Paths registry entries, the
 * search path, and the install folders below the program roots, and hands the first existing file
 * to the launcher as one argument. The registry reader copes with missing keys, expandable strings
 * and quoted paths, answering empty whenever a step fails, so the caller simply moves on to the
 * next source.
 */
#include <windows.h>

#include <vector>

#include "browser/browser_program.h"
#include "common/path_text.h"
#include "platform/find_executable.h"
#include "platform/process.h"
#include "platform/system_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

const wchar_t* const APP_PATHS = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The default value of the executable's App Paths key in one hive, without the double quotes
// around it; empty when the key or the value is missing or unreadable.
std::wstring app_path(HKEY hive, std::string_view executable) {
    // For example "...\\App Paths\\chrome.exe", whose default value holds the full path.
    std::wstring subkey = APP_PATHS + utf8_to_wide(executable);
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return {};
    }
    DWORD type = REG_NONE;
    DWORD size = 0;
    std::wstring value;
    // A first query with no buffer only learns the type and the size in bytes.
    LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        // One wide character more than the byte size, all zero, keeps the text terminated even
        // when the stored value lacks its own terminator.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
        status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_SUCCESS) {
            value.assign(data.data());
        }
    }
    RegCloseKey(key);
    // Expanding after the key is closed turns "%ProgramFiles%\\..." into a real path.
    if (type == REG_EXPAND_SZ && !value.empty()) {
        // The count returned includes the terminator; a count larger than the buffer means the
        // result did not fit, and the value becomes empty.
        std::vector<wchar_t> expanded(32768);
        DWORD n =
            ExpandEnvironmentStringsW(value.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        value = n > 0 && n <= expanded.size() ? std::wstring(expanded.data()) : std::wstring();
    }
    // Strips surrounding quotes: "\"C:\\x.exe\"" gives first 1 and last the index before the
    // closing quote, leaving C:\\x.exe.
    std::size_t first = value.find_first_not_of(L'"');
    std::size_t last = value.find_last_not_of(L'"');
    return first == std::wstring::npos ? std::wstring() : value.substr(first, last - first + 1);
}

}  // namespace

std::optional<fs::path> find_windows_browser(BrowserKey key) {
    const BrowserInfo* browser = browser_info(key);
    if (!browser) {
        return std::nullopt;
    }
    // The current user's entry wins over the machine's.
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        std::wstring registered = app_path(hive, browser->windows_executable);
        if (!registered.empty() && is_file(registered)) {
            return fs::path(registered);
        }
    }
    if (auto found = find_executable(std::string(browser->windows_executable))) {
        return found;
    }
    // The fixed paths stand in only when the variable is unset; LOCALAPPDATA has none, so without
    // it that root is skipped.
    const std::pair<const char*, std::optional<std::string>> roots[] = {
        {"ProgramFiles", "C:/Program Files"},
        {"ProgramFiles(x86)", "C:/Program Files (x86)"},
        {"LOCALAPPDATA", std::nullopt},
    };
    for (const auto& [name, fallback] : roots) {
        std::optional<std::string> root = env_value(name);
        if (!root) {
            root = fallback;
        }
        if (!root || root->empty()) {
            continue;
        }
        fs::path candidate = path_from_text(*root) / path_from_text(browser->windows_install_folder) /
                             path_from_text(browser->windows_executable);
        candidate.make_preferred();
        if (is_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> browser_program(const BrowserInfo& browser) {
    auto found = find_windows_browser(browser.key);
    if (!found) {
        return std::nullopt;
    }
    // path_arg turns the found path into the text passed as the program argument.
    return path_arg(*found);
}

}  // namespace velmora
