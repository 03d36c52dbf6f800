#pragma once
// OneDrive Files On-Demand (Windows): files that exist only in the cloud are recognised from their
// attribute bits, so a scan never makes OneDrive download them. Elsewhere there are no roots.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/system_paths.h"

namespace velmora {

inline constexpr std::uint32_t ATTRIBUTE_OFFLINE = 0x1000;
inline constexpr std::uint32_t ATTRIBUTE_RECALL_ON_OPEN = 0x40000;
inline constexpr std::uint32_t ATTRIBUTE_RECALL_ON_DATA_ACCESS = 0x400000;

// Absolute, "." and ".." collapsed, backslashes, lower case (Windows); the path's text elsewhere.
std::string normalize_onedrive_path(const std::filesystem::path& path);

// The roots from OneDrive, OneDriveConsumer and OneDriveCommercial, "OneDrive" under the home
// folder, and every folder directly under the home folder whose name begins with "OneDrive".
// Always empty on Linux.
std::set<std::string> compute_onedrive_roots(const EnvLookup& env, const std::filesystem::path& home);

// A file's attribute bits, read without touching its content; nothing when they cannot be read.
using AttributeReader = std::function<std::optional<std::uint32_t>(const std::filesystem::path&)>;
std::optional<std::uint32_t> read_file_attributes(const std::filesystem::path& path);

// True for a file under one of `roots` whose content is only in the cloud.
bool onedrive_online_only(const std::filesystem::path& path, const std::set<std::string>& roots,
                          const AttributeReader& attributes);

}  // namespace velmora
