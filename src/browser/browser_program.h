#pragma once
// Where each system finds a browser's program.

#include <filesystem>
#include <optional>
#include <string>

#include "browser/browser_commands.h"

namespace velmora {

// The program argument that starts `browser`: on Linux its program name, looked up on the search
// path as the process starts; on Windows the full path that find_windows_browser gives. Nothing
// when the browser is not installed.
std::optional<std::string> browser_program(const BrowserInfo& browser);

#ifdef _WIN32
// The full path of a browser's executable on Windows: its App Paths entry (the current user's, then
// the machine's), then the search path, then its install folder below ProgramFiles,
// ProgramFiles(x86) and LOCALAPPDATA. Nothing for the default browser or when none exists.
std::optional<std::filesystem::path> find_windows_browser(BrowserKey browser);
#endif

}  // namespace velmora
