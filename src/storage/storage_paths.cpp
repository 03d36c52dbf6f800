#include "storage/storage_paths.h"

#include <deque>
#include <mutex>

#include "common/path_text.h"
#include "platform/system_paths.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Every set of paths ever chosen stays alive and unchanged: a reference that storage_paths()
// gave out (a worker thread may still hold one) never sees its paths overwritten by a later
// set_storage_paths, it keeps naming the paths of its time. A deque never moves its elements.
// Neither is ever destroyed: a monitor thread still running while the program exits reads them
// after the static destructors have run.
std::mutex& paths_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::deque<StoragePaths>& chosen_paths() {
    static auto* chosen = new std::deque<StoragePaths>;
    return *chosen;
}
const StoragePaths* current_paths = nullptr;

}  // namespace

StoragePaths compute_storage_paths(const EnvLookup& env, const fs::path& home, const fs::path& resources) {
    StoragePaths p;
#ifdef _WIN32
    auto local = env("LOCALAPPDATA");
    p.DATA_ROOT = local && !local->empty() ? path_from_text(*local) : home / "AppData" / "Local";
#else
    auto xdg = env("XDG_DATA_HOME");
    p.DATA_ROOT = xdg && !xdg->empty() ? path_from_text(*xdg) : home / ".local" / "share";
#endif
    p.DATA_DIR = p.DATA_ROOT / APP_NAME;
    p.QUARANTINE = p.DATA_DIR / "quarantine";
    p.QUARANTINE_INDEX = p.QUARANTINE / "index.json";
    p.SIGNATURES = p.DATA_DIR / "signatures.json";
    p.LOG_FILE = p.DATA_DIR / "velmora.log";
    p.PREFERENCES = p.DATA_DIR / "preferences.json";
    p.REPORT_HISTORY = p.DATA_DIR / "report_history.json";
    p.VENDOR_DIR = resources / "vendor";
    return p;
}

const StoragePaths& storage_paths() {
    std::lock_guard lock(paths_mutex());
    if (!current_paths) {
        current_paths =
            &chosen_paths().emplace_back(compute_storage_paths(env_value, home_dir(), resource_dir()));
    }
    return *current_paths;
}

void set_storage_paths(const StoragePaths& paths) {
    std::lock_guard lock(paths_mutex());
    current_paths = &chosen_paths().emplace_back(paths);
}

}  // namespace velmora
