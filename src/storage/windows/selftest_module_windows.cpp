// The storage library checked on Windows: the registry, through the current user's hive.

#include <windows.h>

#include "storage/selftest_checks.h"

namespace velmora {

const char* platform_module_name() {
    return "advapi32";
}

bool platform_module_works() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

}  // namespace velmora
