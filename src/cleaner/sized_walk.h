#pragma once
// The walk of scan/file_walk.h (same files, same order: a folder's files, then its sub-folders one
// by one; links to folders never followed; unlistable folders passed over) that also gives each
// file's size. On Linux the sizes are read relative to the open folder, which spares a lookup of
// the whole path per file, and paths are not built unless the caller builds them.

#include <cstdint>
#include <filesystem>
#include <functional>

namespace velmora {

// `folder` is the file's folder, `name` its name. With `include_file_links` a symbolic link to a
// regular file counts as a file of its target's size. A file that vanishes or cannot be measured
// while the walk lists it is left out.
using SizedVisit = std::function<void(const std::filesystem::path& folder,
                                      const std::filesystem::path::string_type& name, std::uintmax_t size)>;

void walk_sizes(const std::filesystem::path& root, bool include_file_links, const SizedVisit& visit);

}  // namespace velmora
