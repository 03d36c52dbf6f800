/*
 * Keeps autostart as a value named AUTOSTART_NAME under the current user's RUN_KEY.
 * autostart_enabled only tests whether that value exists and reads any failure as false.
 * set_autostart writes or deletes the value and throws RegistryError, whose text joins the action
 * with the system's message for the status code.
 */
#include <windows.h>

#include <system_error>

#include "common/path_text.h"
#include "platform/process.h"
#include "storage/autostart.h"

namespace velmora {
namespace {

// A registry failure with the system's own message.
class RegistryError : public std::system_error {
  public:
    RegistryError(LSTATUS code, const std::string& action)
        : std::system_error(static_cast<int>(code), std::system_category()),
          text_(action + ": " + windows_error_text(static_cast<unsigned long>(code))) {}
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::string text_;
};

}  // namespace

bool autostart_enabled() {
    HKEY key = nullptr;
    // A Run key that cannot be opened, including one that does not exist, reads as disabled.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, utf8_to_wide(RUN_KEY).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    LSTATUS status =
        RegQueryValueExW(key, utf8_to_wide(AUTOSTART_NAME).c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void set_autostart(bool enabled) {
    HKEY key = nullptr;
    // Created when missing: a fresh profile may not have the Run key yet.
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, utf8_to_wide(RUN_KEY).c_str(), 0, nullptr, 0,
                                     KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        throw RegistryError(status, "Cannot open the Run key");
    }
    std::wstring name = utf8_to_wide(AUTOSTART_NAME);
    if (enabled) {
        std::wstring command = utf8_to_wide(autostart_command());
        status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteValueW(key, name.c_str());
        if (status == ERROR_FILE_NOT_FOUND) {
            // Removing a value that is already gone counts as success, so disabling twice does not
            // throw.
            status = ERROR_SUCCESS;
        }
    }
    // The key is closed before the throw below, so a failure does not leave the handle open.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        throw RegistryError(status, enabled ? "Cannot register autostart" : "Cannot remove autostart");
    }
}

}  // namespace velmora
