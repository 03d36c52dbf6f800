#include "cleaner/entry_removal.h"

#include <vector>

#include "platform/file_ops.h"

namespace fs = std::filesystem;

namespace velmora {

void remove_tree(const fs::path& folder) {
    // Listed first, so that removing entries cannot disturb the listing.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
        entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) {
        if (!is_link_or_junction(entry) && fs::is_directory(fs::symlink_status(entry))) {
            remove_tree(entry);
        } else {
            remove_entry(entry);
        }
    }
    fs::remove(folder);
}

std::string failure_text(const std::exception& error) {
    if (const auto* fs_error = dynamic_cast<const fs::filesystem_error*>(&error)) {
        return fs_error->code().message();
    }
    return error.what();
}

}  // namespace velmora
