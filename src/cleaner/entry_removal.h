#pragma once
// Removing what a cleaned folder holds without ever reaching through a link.

#include <filesystem>
#include <string>

namespace velmora {

// True for a Windows directory junction; always false on Linux.
bool is_directory_junction(const std::filesystem::path& path);

// Removes a file or a link (to a file or a folder) itself; a link's target is never touched.
// Throws std::filesystem::filesystem_error.
void remove_entry(const std::filesystem::path& path);

// Removes a folder with everything below it. Links met inside are removed as links and never
// descended into. Stops at the first failure, leaving the rest in place, and throws it.
void remove_tree(const std::filesystem::path& folder);

// The text of a failure for the log and the window: the system's message, without the path.
std::string failure_text(const std::exception& error);

}  // namespace velmora
