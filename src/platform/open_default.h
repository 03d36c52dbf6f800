#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// Opens a file or folder with the system's default program (the shell's "open" action on Windows,
// xdg-open on Linux) without waiting. Returns an empty text on success, else the error.
std::string open_with_default_app(const std::filesystem::path& path);

}  // namespace velmora
