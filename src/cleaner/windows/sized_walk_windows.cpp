#include "cleaner/entry_removal.h"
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
            // The walk lists links to files as files here.
            if (!include_file_links && is_file_link(file)) {
                return true;
            }
            std::error_code ec;
            std::uintmax_t size = fs::file_size(file, ec);
            if (!ec) {
                visit(file.parent_path(), file.filename().native(), size);
            }
            return true;
        },
        options);
}

}  // namespace velmora
