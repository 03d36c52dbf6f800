/*
 * Compares the installer's identifier file beside the executable with the stored install_id
 * preference. On a new, non-empty UTF-8 identifier it empties the report history and then stores
 * the identifier. A missing file, non-UTF-8 text or an unchanged identifier leaves everything as
 * it was.
 */
#include "storage/install_reset.h"

#include "common/text_util.h"
#include "common/utf8.h"
#include "platform/read_file.h"
#include "platform/system_paths.h"
#include "storage/preferences.h"
#include "storage/report_history.h"

namespace velmora {

void reset_history_after_install() {
    reset_history_after_install(executable_dir() / "install-id");
}

void reset_history_after_install(const std::filesystem::path& install_id_file) {
    auto text = read_whole_file(install_id_file);
    if (!text) {
        return;
    }
    std::string id = trim(*text);
    if (!is_utf8(id)) {
        return;  // unreadable as an identifier
    }
    Json preferences = load_preferences();
    if (id.empty() || json_string(preferences, "install_id") == id) {
        return;
    }
    // The history is emptied before the identifier is saved, so a failed save makes the next start
    // empty it again.
    save_report_history(ReportHistory{});
    preferences["install_id"] = id;
    save_preferences(preferences);
}

}  // namespace velmora
