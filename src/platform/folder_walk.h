#pragma once
// The walk over the regular files below a folder that the scan, the cleaner and the monitors share.
// A folder's files come first, in the order the system lists them, then its sub-folders one by
// one, each walked whole before the next. What an entry is follows walk_rule.h: links to folders
// and junctions are never entered, so the walk cannot loop or leave the tree. On Linux each
// sub-folder is opened relative to its open parent without following links, so a sub-folder
// swapped for a link after it was listed is passed over instead of entered; the root itself may be
// a link. A folder that cannot be listed is passed over, and so is an entry that vanishes or cannot
// be examined while it is listed; nothing else fails.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace velmora {

enum class WalkDepth { top_level, whole_tree };

struct FolderWalkOptions {
    WalkDepth depth = WalkDepth::whole_tree;
    // Whether a symbolic link to a regular file counts as a file (with its target's size and time).
    bool include_file_links = true;
    // Whether each file's size and modification time are read; without, a Linux walk reads no
    // more than the listings for plain files.
    bool file_states = false;
    // Asked for each folder below the root before it is entered; true passes over it and all below.
    std::function<bool(const std::filesystem::path&)> skip_folder;
};

using NativeName = std::basic_string_view<std::filesystem::path::value_type>;

struct WalkedFile {
    // The folder the file was listed in, spelt as the walk reached it from the root.
    const std::filesystem::path& folder;
    NativeName name;
    // With `file_states` only: the size in bytes and the modification time in nanoseconds since
    // 1970; a link's are its target's.
    std::uintmax_t size = 0;
    std::int64_t mtime_ns = 0;

    std::filesystem::path path() const { return folder / name; }
};

// Calls `visit` for each file; `visit` returns false to end the walk, and walk_folder then returns
// false.
bool walk_folder(const std::filesystem::path& root, const FolderWalkOptions& options,
                 const std::function<bool(const WalkedFile&)>& visit);

}  // namespace velmora
