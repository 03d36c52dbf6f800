/*
 * Reads environment variables and finds the user's home folder, the running program's file and
 * folder, and the folder of bundled resources on Windows, and sets the extra folder searched for
 * libraries.
 */
#include <windows.h>

#include "common/path_text.h"
#include "platform/system_paths.h"

namespace velmora {

std::optional<std::string> env_value(const std::string& name) {
    std::wstring wide_name = utf8_to_wide(name);
    // With no buffer the call returns the size needed, including the closing null, or 0. A 0 with
    // any error other than not-found gives an empty string, so only an unset variable gives
    // nullopt.
    DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::string();
    }
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    // got leaves out the closing null, so the resize drops it.
    value.resize(got);
    return wide_to_utf8(value);
}

std::filesystem::path home_dir() {
    if (auto profile = env_value("USERPROFILE"); profile && !profile->empty()) {
        return path_from_text(*profile);
    }
    auto drive = env_value("HOMEDRIVE").value_or("");
    auto path = env_value("HOMEPATH");
    if (path && !path->empty()) {
        return path_from_text(drive + *path);
    }
    return path_from_text("C:\\");
}

std::filesystem::path executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A full buffer means the name may have been cut off, so the buffer doubles (260, 520,
        // 1040, and so on) until the name fits with room to spare.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::filesystem::path(buffer);
}

std::filesystem::path executable_dir() {
    return executable_path().parent_path();
}

std::filesystem::path resource_dir() {
    std::filesystem::path exe = executable_dir();
    std::error_code ec;
    // Resources come from an "assets" folder beside the program when there is one, else from the
    // program's own folder; an error in the check counts as no folder.
    if (std::filesystem::is_directory(exe / L"assets", ec)) {
        return exe / L"assets";
    }
    return exe;
}

void add_library_search_dir(const std::filesystem::path& folder) {
    // Only one such folder is kept at a time, so each call replaces the folder set by the last
    // one.
    SetDllDirectoryW(folder.c_str());
}

}  // namespace velmora
