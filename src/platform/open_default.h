#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// Opens a file or folder with the system's default program (the shell's "open" action on Windows,
// xdg-open on Linux) without waiting. Returns an empty text on success, else the error.
std::string open_with_default_app(const std::filesystem::path& path);

// Hands an address to the desktop's default web browser exactly as given (xdg-open on Linux, the
// shell's "open" action on Windows) without waiting. Returns an empty text when the hand-over
// started, else the error.
std::string open_in_default_browser(const std::string& address);

}  // namespace velmora
