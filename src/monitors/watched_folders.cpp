#include "monitors/watched_folders.h"

#include <algorithm>

#include "platform/system_paths.h"

namespace fs = std::filesystem;

namespace velmora {

std::vector<fs::path> existing_folders(const std::vector<fs::path>& candidates) {
    std::vector<fs::path> folders;
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (!fs::is_directory(candidate, ec)) {
            continue;
        }
        // Desktop, Documents and Downloads may all be links to one folder (Wine makes them links
        // to the home folder, a redirected profile may share one): walked once, its changes count once.
        bool seen = std::any_of(folders.begin(), folders.end(), [&](const fs::path& kept) {
            std::error_code same_ec;
            return fs::equivalent(kept, candidate, same_ec);
        });
        if (!seen) {
            folders.push_back(candidate);
        }
    }
    return folders;
}

std::vector<fs::path> home_folders(std::initializer_list<const char*> names) {
    fs::path home = home_dir();
    std::vector<fs::path> folders;
    for (const char* name : names) {
        folders.push_back(home / name);
    }
    return folders;
}

std::vector<fs::path> watched_folders(const std::optional<std::vector<fs::path>>& chosen,
                                      std::initializer_list<const char*> names) {
    return existing_folders(chosen ? *chosen : home_folders(names));
}

}  // namespace velmora
