// The stored general preferences applied at start-up, with the start-at-sign-in rule.

#include "app/pages/settings/settings_page.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"
#include "storage/autostart.h"
#include "storage/json_file.h"
#include "storage/preferences.h"

namespace velmora {

void SettingsPage::apply_general_preferences() {
    Json preferences = load_preferences();
    Scanner::heuristics = json_bool(preferences, "heuristics", true);
    apply_activity_log(json_bool(preferences, "activity_log", true));
    // Only the installed program registers itself, never a development build or the self-test: the
    // first run turns autostart on, later runs refresh a registration that is on.
    std::optional<bool> installed;
    if (Shell::installed_program) {
        installed = Shell::installed_program();
    }
    apply_autostart_at_start(Shell::self_test_mode, installed);
    shell_.change_language();
}

}  // namespace velmora
