// The stored general preferences applied at start-up.

#include "app/velmora_secure.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/preferences.h"

namespace velmora {

void VelmoraSecure::apply_general_preferences() {
    Json preferences = load_preferences();
    Scanner::heuristics = json_bool(preferences, "heuristics", true);
    apply_activity_log(json_bool(preferences, "activity_log", true));
    // The first-run rule for start at sign-in belongs here, skipped in self-test mode.
    change_language();
}

}  // namespace velmora
