#include "storage/storage_init.h"

#include "storage/activity_log.h"
#include "storage/json_file.h"
#include "storage/storage_paths.h"

namespace fs = std::filesystem;

namespace velmora {

void init_storage() {
    const StoragePaths& p = storage_paths();
    fs::create_directories(p.DATA_DIR);
    fs::create_directories(p.QUARANTINE);
    std::error_code ec;
    if (!fs::exists(p.SIGNATURES, ec) && !ec) {
        Json seed = Json::object();
        seed["version"] = 1;
        seed["hashes"] = Json::array();
        try {
            write_json_file(p.SIGNATURES, seed);
        } catch (const fs::filesystem_error&) {
            // A missing seed reads as an empty signature list; the folders are what callers need.
        }
    }
    set_log_destination(p.LOG_FILE);
}

}  // namespace velmora
