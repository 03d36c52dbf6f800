/*
 * Keeps every page's settings in one JSON object on disk. Loads fall back to an empty object, and
 * each save rewrites the whole object after creating the data folder, logging a failure instead of
 * throwing.
 */
#include "storage/preferences.h"

#include "storage/activity_log.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {

Json load_preferences() {
    auto value = read_json_file(storage_paths().PREFERENCES);
    if (!value || !value->is_object()) {
        return Json::object();
    }
    return *value;
}

void save_preferences(const Json& preferences) {
    const StoragePaths& p = storage_paths();
    try {
        fs::create_directories(p.DATA_DIR);
        write_json_file(p.PREFERENCES, preferences, 0600);
    } catch (const std::exception& error) {
        log_warning("Cannot save preferences: " + error_text(error));
    }
}

void set_preference(const std::string& key, const Json& value) {
    Json preferences = load_preferences();
    // Only this key changes; every other key in the loaded object is written back as it was read.
    preferences[key] = value;
    save_preferences(preferences);
}

}  // namespace velmora
