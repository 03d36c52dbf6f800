#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora {

// The program `name` as found on the executable search path (PATH; on Windows also with the
// extensions of PATHEXT), or nothing. A name with a folder part is checked as it stands.
std::optional<std::filesystem::path> find_executable(const std::string& name);

}  // namespace velmora
