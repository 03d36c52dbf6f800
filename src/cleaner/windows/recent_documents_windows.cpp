// Recent documents on Windows: the shortcuts of the Recent folder, the Explorer's RecentDocs tree
// in the registry, and the Start menu host's own list.

#include <windows.h>
// after windows.h, which it needs
#include <shlobj.h>

#include <chrono>

#include "cleaner/cleaner.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

constexpr const wchar_t* RECENT_DOCS_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs";

// Deletes `name` under `parent` with all its sub-keys, depth first. False on any registry failure.
bool delete_key_tree(HKEY parent, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
        return false;
    }
    bool ok = true;
    while (true) {
        wchar_t child[256];  // the longest key name the registry allows is 255 characters
        DWORD length = static_cast<DWORD>(std::size(child));
        if (RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        if (!delete_key_tree(key, child)) {
            ok = false;
            break;
        }
    }
    RegCloseKey(key);
    return ok && RegDeleteKeyW(parent, name) == ERROR_SUCCESS;
}

}  // namespace

void Cleaner::_clear_windows_recent_documents(const fs::path& recent) const {
    // The shortcuts and jump-list folders; a folder that cannot be listed ends the cleaning here.
    _empty_directory(recent);
    // A registry failure ends this step only.
    delete_key_tree(HKEY_CURRENT_USER, RECENT_DOCS_KEY);
    // So that the shell's view of the folder follows.
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, recent.c_str(), nullptr);
    // The Start menu host keeps its own list of recent items; ending it drops that list. It is not
    // started again by us.
    ProcessOptions options;
    options.argv = {"taskkill", "/f", "/im", "StartMenuExperienceHost.exe"};
    options.timeout = std::chrono::seconds(5);
    run_tool(options);
}

}  // namespace velmora
