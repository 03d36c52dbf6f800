#include "monitors/folder_states.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace velmora {

namespace {

bool is_separator(fs::path::value_type c) {
    return c == '/' || c == fs::path::preferred_separator;
}

}  // namespace

void add_file_states(const fs::path& root, WalkDepth depth, Snapshot& snapshot) {
    // A root given with trailing separators gives the same paths as one without.
    fs::path::string_type top = root.native();
    const std::size_t keep = std::max<std::size_t>(root.root_path().native().size(), 1);
    while (top.size() > keep && is_separator(top.back())) {
        top.pop_back();
    }
    FolderWalkOptions options;
    options.depth = depth;
    options.file_states = true;
    // Each file's path is built in one buffer, without a path object per file; a folder's files
    // come one after another.
    fs::path::string_type folder;
    fs::path::string_type path;
    std::size_t base = 0;
    walk_folder(fs::path(top), options, [&](const WalkedFile& file) {
        if (base == 0 || file.folder.native() != folder) {
            folder = file.folder.native();
            path = folder;
            if (!is_separator(path.back())) {
                path += fs::path::preferred_separator;
            }
            base = path.size();
        }
        path.resize(base);
        path += file.name;
        snapshot.add(path, FileState{static_cast<std::int64_t>(file.size), file.mtime_ns});
        return true;
    });
}

}  // namespace velmora
