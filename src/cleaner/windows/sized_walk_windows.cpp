/*
 * Feeds each file that walk_files finds under root to the visitor as its folder, native name and
 * size, passing the file-link choice through.
 */
#include "cleaner/sized_walk.h"
#include "scan/file_walk.h"

namespace fs = std::filesystem;

namespace velmora {

void walk_sizes(const fs::path& root, bool include_file_links, const SizedVisit& visit) {
    WalkOptions options;
    options.include_file_links = include_file_links;
    walk_files(
        root,
        [&](const fs::path& file) {
            std::error_code ec;
            std::uintmax_t size = fs::file_size(file, ec);
            // A file whose size cannot be read is skipped.
            if (!ec) {
                visit(file.parent_path(), file.filename().native(), size);
            }
            return true;
        },
        options);
}

}  // namespace velmora
