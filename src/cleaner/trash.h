#pragma once
// The freedesktop trash: files moved into its files folder under a name not yet taken there.

#include <filesystem>
#include <string>

namespace velmora {

// The trash's files folder in the user's home: .local/share/Trash/files.
std::filesystem::path trash_files_folder();

// Where a file called `name` goes in `trash`: trash/name when that is free, else
// trash/"{stem} ({n}){suffix}" with the first free n = 1, 2, 3... (the suffix is the last
// dot-suffix; a name whose only dot is its first character, like .profile, has none).
std::filesystem::path trash_destination(const std::filesystem::path& trash,
                                        const std::filesystem::path& name);

// Moves `path` into `trash` (created with its parents when missing; a failure there throws).
// Returns false when the move itself fails. Never replaces a file already in the trash.
bool move_to_trash(const std::filesystem::path& path, const std::filesystem::path& trash);

}  // namespace velmora
