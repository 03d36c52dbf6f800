#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// Opens a file or folder with the system's default program (the shell's "open" action on Windows,
// xdg-open on Linux) without waiting. Returns an empty text on success, else the error.
std::string open_with_default_app(const std::filesystem::path& path);

// Opens a folder in the system's file manager without waiting: the shell's "explore" action on
// Windows, which opens folders only and never runs a program of the same name, xdg-open on Linux.
// Returns an empty text on success, else the error.
std::string open_folder(const std::filesystem::path& folder);

// Hands an address to the desktop's default web browser without waiting: exactly as given to
// xdg-open on Linux; on Windows only as web_address() allows it, since the shell's "open" action
// would run a program or open a file just as well. Returns an empty text when the hand-over
// started, else the error.
std::string open_in_default_browser(const std::string& address);

}  // namespace velmora
