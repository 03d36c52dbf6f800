#pragma once
// The duplicate finder: files below a folder that are byte-for-byte copies of one another. Files
// are compared by size first; only files that share their size are read, each byte at most once.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

// Each set of identical files, ordered so that its first file is the copy that stays; the sets by
// size (in the order each size was first met in the walk), then by the position of their first file.
// Empty files and symbolic links are never part of a set; unreadable files are left out.
// `threads` 0 hashes on as many threads as the search uses by default. When files of some sizes
// could not be compared (no memory for them), the sets of the others are returned and `failure`,
// if given, receives what failed; otherwise it is left as it was. Throws when the folder cannot be
// walked at all (no memory).
std::vector<std::vector<std::filesystem::path>> duplicate_groups(const std::filesystem::path& folder,
                                                                 unsigned threads = 0,
                                                                 std::string* failure = nullptr);

// The order of the files of one size: on Windows the path in lower case with backslashes, on
// Linux the path itself, compared by character codes.
std::filesystem::path::string_type duplicate_sort_key(const std::filesystem::path& path);

}  // namespace velmora
