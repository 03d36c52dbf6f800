#pragma once
// Start at sign-in: a value under the current user's Run key on Windows, an XDG autostart desktop
// entry on Linux (switched off by the same entry with "Hidden=true", which also hides a system-wide
// entry of that name). The registration is the state; the `autostart` preference only records the
// user's last choice.
//
// The program counts as its installed copy when its executable lies in the package's folder
// /opt/velmora (Linux; the package starts it as "velmora" from the search path), or when the
// installer's uninstaller "unins000.exe" lies beside it (Windows). A development build is neither,
// so it never registers itself.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmora {

inline constexpr const char* AUTOSTART_NAME = "Velmora Secure";
inline constexpr const char* RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* LINUX_INSTALL_DIR = "/opt/velmora";
inline constexpr const char* WINDOWS_UNINSTALLER = "unins000.exe";
// Provided by an installation, read only.
inline constexpr const char* SYSTEM_AUTOSTART_ENTRY = "/etc/xdg/autostart/velmora.desktop";

// ".config/autostart/velmora.desktop" in the user's home folder.
std::filesystem::path linux_autostart_entry();

// The desktop entry, one line feed after each line; "Hidden=true" last when `enabled` is false.
std::string autostart_desktop_entry(bool enabled);

// The Run value's data: the full path of the running executable in double quotes.
std::string autostart_command();

// Whether autostart is on now, read from the system. Any error counts as off.
bool autostart_enabled();

// Registers (true) or unregisters (false). Throws std::system_error (a filesystem_error on Linux)
// when the key or the folder cannot be written; the message is for the user.
void set_autostart(bool enabled);

#ifndef _WIN32
// The Linux rule for given entries: the user's entry decides ("Hidden=true" in it means off);
// without it, the system-wide entry's existence does.
bool autostart_enabled(const std::filesystem::path& user_entry, const std::filesystem::path& system_entry);
// Writes the whole entry (its folder created first); it is never deleted.
void set_autostart(bool enabled, const std::filesystem::path& user_entry);
#endif

// True when `executable_dir` is where an installation puts the program (see above).
bool is_installed_program_dir(const std::filesystem::path& executable_dir);

// True when the running executable is the installed program.
bool runs_as_installed_program();

// What the start-up rule works on; the defaults are this system's registration.
struct AutostartRegistration {
    std::function<bool()> enabled = [] { return autostart_enabled(); };
    std::function<void(bool)> set = [](bool on) { set_autostart(on); };
};

enum class AutostartRuleResult {
    not_applied,  // not the installed program, a self-test, or the user switched autostart off
    registered,   // registered (or refreshed) and `autostart` = true saved
    failed,       // the registration failed: logged as a WARNING, nothing saved
};

// The rule for one start of the window, given whether it is the installed program outside the
// self-test: when the preferences have no `autostart` key (first run) or autostart is on (refresh,
// for example after the program moved), register it and save `autostart` = true.
AutostartRuleResult apply_autostart_rule(bool installed, const AutostartRegistration& registration = {});

// The rule as the window applies it with the general preferences: never in the self-test, and only
// for the installed program (`installed`, when given, stands in for runs_as_installed_program()).
AutostartRuleResult apply_autostart_at_start(bool self_test_mode,
                                             std::optional<bool> installed = std::nullopt);

}  // namespace velmora
