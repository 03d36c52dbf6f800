#pragma once
// Filling a snapshot from the file system, through the walk of platform/folder_walk.h. Neither ever
// fails: a folder that cannot be listed is passed over, and so is an entry that vanishes or cannot
// be examined between being listed and being examined; everything else in its folder is still
// recorded. A symbolic link to a file counts as that file (its target's state); links to folders
// are never followed below the root.

#include <filesystem>

#include "monitors/snapshot.h"
#include "platform/folder_walk.h"

namespace velmora {

// The regular files directly inside `root`, or anywhere below it (hidden files included).
void add_file_states(const std::filesystem::path& root, WalkDepth depth, Snapshot& snapshot);

inline void add_tree_states(const std::filesystem::path& root, Snapshot& snapshot) {
    add_file_states(root, WalkDepth::whole_tree, snapshot);
}

inline void add_folder_states(const std::filesystem::path& folder, Snapshot& snapshot) {
    add_file_states(folder, WalkDepth::top_level, snapshot);
}

}  // namespace velmora
