#pragma once
// Where every file of the program lives. The paths are computed once at start.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/system_paths.h"

namespace velmora {

inline constexpr const char* APP_NAME = "velmora";

struct StoragePaths {
    std::filesystem::path DATA_ROOT;
    std::filesystem::path DATA_DIR;
    std::filesystem::path QUARANTINE;
    std::filesystem::path QUARANTINE_INDEX;
    std::filesystem::path SIGNATURES;
    std::filesystem::path LOG_FILE;
    std::filesystem::path PREFERENCES;
    std::filesystem::path REPORT_HISTORY;
    std::filesystem::path VENDOR_DIR;
};

// The paths for a given environment and home folder: LOCALAPPDATA on Windows (else AppData/Local
// in the home folder), XDG_DATA_HOME on Linux (else .local/share in the home folder, also when it
// is set but empty).
StoragePaths compute_storage_paths(const EnvLookup& env, const std::filesystem::path& home,
                                   const std::filesystem::path& resources);

// The paths of this process: computed from the real environment on first use, unless
// set_storage_paths chose them first (program start and tests). The object returned is never
// changed: a later set_storage_paths makes a new one, and the old one stays valid as it was.
const StoragePaths& storage_paths();
void set_storage_paths(const StoragePaths& paths);

}  // namespace velmora
