#include "storage/install_reset.h"

#include <fstream>
#include <sstream>

#include "common/text_util.h"
#include "common/utf8.h"
#include "platform/system_paths.h"
#include "storage/preferences.h"
#include "storage/report_history.h"

namespace velmora {

void reset_history_after_install() {
    reset_history_after_install(executable_dir() / "install-id");
}

void reset_history_after_install(const std::filesystem::path& install_id_file) {
    std::ifstream in(install_id_file, std::ios::binary);
    if (!in) {
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return;
    }
    std::string id = trim(text.str());
    if (!is_utf8(id)) {
        return;  // unreadable as an identifier
    }
    Json preferences = load_preferences();
    if (id.empty() || json_string(preferences, "install_id") == id) {
        return;
    }
    save_report_history(ReportHistory{});
    preferences["install_id"] = id;
    save_preferences(preferences);
}

}  // namespace velmora
