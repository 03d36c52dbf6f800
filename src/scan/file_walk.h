#pragma once
// A lazy walk over the regular files below a folder, one folder listed at a time. Links to
// folders (symbolic links, junctions) are never followed, so the walk cannot loop or leave the
// tree; a folder that cannot be listed is passed over; FIFOs, sockets and devices are no files.

#include <filesystem>
#include <functional>

namespace velmora {

struct WalkOptions {
    // Whether a symbolic link to a regular file counts as a file.
    bool include_file_links = true;
    // Asked for every folder below the root; true passes over the folder and all below it.
    std::function<bool(const std::filesystem::path&)> skip_folder;
};

// Calls `visit` for each file; `visit` returns false to end the walk. Returns false when the walk
// was ended that way.
bool walk_files(const std::filesystem::path& root,
                const std::function<bool(const std::filesystem::path&)>& visit,
                const WalkOptions& options = {});

}  // namespace velmora
