#pragma once
// A whole file read at once (small files: settings, logs, identifiers).

#include <filesystem>
#include <optional>
#include <string>

namespace velmora {

// The file's bytes; nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace velmora
