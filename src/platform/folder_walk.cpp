#include "platform/folder_walk.h"

#include <utility>
#include <vector>

#include "platform/folder_listing.h"

namespace fs = std::filesystem;

namespace velmora {

using folder_listing::Listing;
using folder_listing::OpenFolder;

bool walk_folder(const fs::path& root, const FolderWalkOptions& options,
                 const std::function<bool(const WalkedFile&)>& visit) {
    // A folder whose files were handed out and whose sub-folders are being walked; it stays open
    // while they are, so each is opened relative to it.
    struct Level {
        OpenFolder folder;
        fs::path path;
        Listing listing;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    Listing listing;
    auto enter = [&](OpenFolder folder, fs::path path) {
        listing.clear();
        folder.list(path, options, listing);
        for (const Listing::File& file : listing.files()) {
            if (!visit(WalkedFile{path, listing.name(file), file.size, file.mtime_ns})) {
                return false;
            }
        }
        if (!listing.folders().empty()) {
            levels.push_back({std::move(folder), std::move(path), std::move(listing)});
            listing = Listing();
        }
        return true;
    };

    OpenFolder top = OpenFolder::open_root(root);
    if (!top.is_open()) {
        return true;
    }
    if (!enter(std::move(top), root)) {
        return false;
    }
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.listing.folders().size()) {
            levels.pop_back();
            continue;
        }
        NativeName name = level.listing.name(level.listing.folders()[level.next++]);
        fs::path path = level.path / name;
        if (options.skip_folder && options.skip_folder(path)) {
            continue;
        }
        OpenFolder sub = level.folder.open_sub(name, path);
        // `level` is not used past this point: entering may add a level and move the others.
        if (sub.is_open() && !enter(std::move(sub), std::move(path))) {
            return false;
        }
    }
    return true;
}

}  // namespace velmora
