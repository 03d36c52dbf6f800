/*
 * Builds the start-at-sign-in data (the desktop entry text and the quoted Run command), decides
 * whether the running executable is an installed copy, and applies the start-up rule.
 * apply_autostart_at_start chooses the installed flag, forcing false in the self-test, and passes
 * it to apply_autostart_rule. That function reads the preferences, consults the registration's
 * enabled and set callbacks, and saves autostart = true only after set(true) has succeeded. A
 * failure in that step is logged and returned as failed, with nothing saved.
 */
#include "storage/autostart.h"

#include <algorithm>

#include "common/path_text.h"
#include "platform/system_paths.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/preferences.h"

namespace fs = std::filesystem;

namespace velmora {

fs::path linux_autostart_entry() {
    return home_dir() / ".config" / "autostart" / "velmora.desktop";
}

std::string autostart_desktop_entry(bool enabled) {
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Velmora Secure\n"
        "Exec=velmora\n"
        "Icon=/opt/velmora/velmora-tech-logo.png\n"
        "Terminal=false\n";
    if (!enabled) {
        entry += "Hidden=true\n";
    }
    return entry;
}

// The quotes keep a path that contains spaces read as a single command.
std::string autostart_command() {
    return "\"" + path_to_text(executable_path()) + "\"";
}

bool is_installed_program_dir(const fs::path& executable_dir) {
#ifdef _WIN32
    std::error_code ec;
    return fs::is_regular_file(executable_dir / WINDOWS_UNINSTALLER, ec);
#else
    std::error_code ec;
    // weakly_canonical resolves links and ".." in the existing part of the path, so a link that
    // leads into the install folder still counts.
    fs::path folder = fs::weakly_canonical(executable_dir, ec);
    if (ec) {
        return false;
    }
    // The package's folder itself or one inside it; "/opt/velmora-dev" is neither.
    fs::path install(LINUX_INSTALL_DIR);
    // std::mismatch compares path components, not characters. "/opt/velmora/bin" matches every
    // component of "/opt/velmora", so mismatch reaches install.end(). "/opt/velmora-dev" differs
    // at its third component, and "/opt" runs out first.
    auto [mismatch, rest] = std::mismatch(install.begin(), install.end(), folder.begin(), folder.end());
    return mismatch == install.end();
#endif
}

bool runs_as_installed_program() {
    return is_installed_program_dir(executable_dir());
}

AutostartRuleResult apply_autostart_rule(bool installed, const AutostartRegistration& registration) {
    if (!installed) {
        return AutostartRuleResult::not_applied;
    }
    try {
        // load_preferences sits inside the try, so a failure to read them is logged and reported
        // as failed.
        bool first_run = !load_preferences().contains("autostart");
        if (!first_run && !registration.enabled()) {
            // The user switched it off; that choice stays.
            return AutostartRuleResult::not_applied;
        }
        registration.set(true);
    } catch (const std::exception& error) {
        log_warning("Cannot enable autostart: " + error_text(error));
        return AutostartRuleResult::failed;
    }
    // Reached only after set(true) succeeded; this call is outside the try, so an exception from
    // it is not caught here.
    set_preference("autostart", true);
    return AutostartRuleResult::registered;
}

AutostartRuleResult apply_autostart_at_start(bool self_test_mode, std::optional<bool> installed) {
    if (self_test_mode) {
        return apply_autostart_rule(false);
    }
    return apply_autostart_rule(installed ? *installed : runs_as_installed_program());
}

}  // namespace velmora
