#pragma once
// Trees of many small files for the benchmarks, laid out as a home folder with Desktop,
// Documents and Downloads.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::bench {

// Writes `files` small files below `home`'s Desktop, Documents and Downloads: `top_level` of them
// directly inside Desktop and Downloads, the rest in folders of 50 files two levels deep. Returns
// the three folders.
std::vector<std::filesystem::path> make_home_tree(const std::filesystem::path& home, std::size_t files,
                                                  std::size_t top_level = 0);

// The peer of a shield snapshot: find ROOTS... -type f -printf '%s %T@\n'.
std::vector<std::string> find_states_command(const std::vector<std::filesystem::path>& roots);

// A new private folder in the temporary folder; remove it with std::filesystem::remove_all.
std::filesystem::path make_scratch_folder(const char* name);

}  // namespace velmora::bench
