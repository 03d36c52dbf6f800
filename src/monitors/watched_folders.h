#pragma once
// The folders a folder monitor watches: fixed names directly under the home folder (or the
// candidates a caller gives instead), of which only those that are folders right now count, each
// folder once.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <vector>

namespace velmora {

// The candidates that exist as folders now, in their order; of several that are the same folder
// (links to one), the first.
std::vector<std::filesystem::path> existing_folders(const std::vector<std::filesystem::path>& candidates);

// `names` joined to the home folder, in their order.
std::vector<std::filesystem::path> home_folders(std::initializer_list<const char*> names);

// `chosen` when given, else the home folder's `names`; then only those that exist now.
std::vector<std::filesystem::path> watched_folders(
    const std::optional<std::vector<std::filesystem::path>>& chosen,
    std::initializer_list<const char*> names);

}  // namespace velmora
