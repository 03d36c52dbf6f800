/*
 * Walks a tree depth-first with an explicit stack of folders instead of recursion. Each folder is
 * listed completely, its files are visited before any of its subfolders is pushed, and the
 * subfolders are pushed in reverse so they are popped in listing order. An entry whose type cannot
 * be read is skipped.
 */
#include "scan/file_walk.h"

#include <vector>

#include "platform/file_ops.h"

namespace fs = std::filesystem;

namespace velmora {

bool walk_files(const fs::path& root, const std::function<bool(const fs::path&)>& visit,
                const WalkOptions& options) {
    std::vector<fs::path> pending{root};
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    while (!pending.empty()) {
        fs::path folder = std::move(pending.back());
        pending.pop_back();
        files.clear();
        folders.clear();
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // increment(ec) ends the listing of this folder on an error without throwing; entries
        // gathered before it are still visited.
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            std::error_code type_ec;
            fs::file_status own = entry.symlink_status(type_ec);
            if (type_ec) {
                continue;
            }
            if (fs::is_symlink(own)) {
                // status follows the link, so a broken link or a link to a folder is dropped.
                if (options.include_file_links && fs::is_regular_file(entry.status(type_ec)) && !type_ec) {
                    files.push_back(entry.path());
                }
            } else if (fs::is_directory(own)) {
#ifdef _WIN32
                // Junctions are not reported as symbolic links here, so they are checked
                // separately and never entered.
                if (is_link_or_junction(entry.path())) {
                    continue;
                }
#endif
                folders.push_back(entry.path());
            } else if (fs::is_regular_file(own)) {
#ifdef _WIN32
                // symlink_status follows links here, so a link to a file reads as the file itself.
                if (!options.include_file_links && is_link_or_junction(entry.path())) {
                    continue;
                }
#endif
                files.push_back(entry.path());
            }
        }
        for (const auto& file : files) {
            if (!visit(file)) {
                return false;
            }
        }
        // Reversed onto the stack, so folders are visited in the order they were listed.
        for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
            // skip_folder is asked only for folders below the root; a skipped folder is never
            // pushed, so nothing below it is listed.
            if (!options.skip_folder || !options.skip_folder(*f)) {
                pending.push_back(std::move(*f));
            }
        }
    }
    return true;
}

}  // namespace velmora
