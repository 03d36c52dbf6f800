/*
 * Detects Wine, checks that this process's Wine prefix and data home lie inside the scratch folder
 * named by VELMORA_WINE_SCRATCH, and converts paths between Windows and Unix form through
 * conversion functions that Wine's kernel32 exports. Each conversion looks its function up by name
 * on every call and returns an empty result when the lookup or the conversion yields null.
 */
#include "support/wine_scratch.h"

#include <windows.h>

#include "common/path_text.h"
#include "platform/system_paths.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Wine's own conversions between its two kinds of paths, exported by its kernel32.
using UnixNameOf = char*(CDECL*)(const wchar_t*);
using DosNameOf = wchar_t*(CDECL*)(const char*);

template <typename F>
F kernel32_function(const char* name) {
    // A null from GetProcAddress comes back as a null function pointer, which the callers check
    // before calling.
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// Requires a strict subfolder: with folder "/s", "/s/p" passes, while "/s" and "/sp" fail because
// the character right after the prefix must be '/'.
bool inside(const std::optional<std::string>& path, const std::string& folder) {
    return path && path->size() > folder.size() && path->compare(0, folder.size(), folder) == 0 &&
           (*path)[folder.size()] == '/';
}

}  // namespace

bool running_under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::optional<std::string> outside_wine_scratch() {
    if (!running_under_wine()) {
        return "not running under Wine";
    }
    auto scratch = env_value("VELMORA_WINE_SCRATCH");
    if (!scratch || scratch->empty()) {
        return "VELMORA_WINE_SCRATCH is not set (scripts/test-windows sets it)";
    }
    if (!inside(env_value("WINEPREFIX"), *scratch) || !inside(env_value("XDG_DATA_HOME"), *scratch)) {
        return "WINEPREFIX and XDG_DATA_HOME are not inside " + *scratch;
    }
    return std::nullopt;
}

std::string wine_unix_path(const fs::path& path) {
    auto unix_name_of = kernel32_function<UnixNameOf>("wine_get_unix_file_name");
    char* name = unix_name_of ? unix_name_of(path.c_str()) : nullptr;
    if (!name) {
        return {};
    }
    std::string text = name;
    // The text is copied out before the buffer is given back to the process heap.
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

fs::path wine_windows_path(const std::string& unix_path) {
    auto dos_name_of = kernel32_function<DosNameOf>("wine_get_dos_file_name");
    wchar_t* name = dos_name_of ? dos_name_of(unix_path.c_str()) : nullptr;
    if (!name) {
        return {};
    }
    fs::path path = name;
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

fs::path wine_trash_files() {
    // The Recycle Bin folder is taken from this process's XDG_DATA_HOME, the same variable
    // outside_wine_scratch checks.
    return wine_windows_path(env_value("XDG_DATA_HOME").value_or("") + "/Trash/files");
}

}  // namespace velmora::test
