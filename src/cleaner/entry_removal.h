#pragma once
// Removing what a cleaned folder holds without ever reaching through a link. Other processes of the
// user can write in the folders the cleaner empties (the trash, the temporary folders), so a
// sub-folder may be swapped for a link at any moment: folders are opened without following links
// and emptied through the opened folder, never by a path looked up again.

#include <filesystem>
#include <functional>
#include <string>

namespace velmora {

// Removes a file or a link (to a file or a folder) itself; a link's target is never touched.
// Throws std::filesystem::filesystem_error.
void remove_entry(const std::filesystem::path& path);

// An entry directly inside an emptied folder that could not be removed, with the failure's text.
using SkippedEntry = std::function<void(const std::filesystem::path& entry, const std::string& error)>;

// Removes the entries directly inside `folder` (a link to a folder is followed for `folder` itself
// only), except those that `keep` answers true for; the folder stays. A sub-folder goes with
// everything below it: links met inside are removed as links and never descended into, and its
// removal stops at the first failure, which counts once. On Windows a junction directly inside is
// left in place and counts. Returns how many entries could not be removed; a `folder` that does
// not exist gives 0; one that cannot be listed throws std::filesystem::filesystem_error.
int empty_folder(const std::filesystem::path& folder,
                 const std::function<bool(const std::filesystem::path&)>& keep, const SkippedEntry& skipped);

// The text of a failure for the log and the window: the system's message, without the path.
std::string failure_text(const std::exception& error);

// For tests: called with each sub-folder's path once it was found to be a folder and before it is
// opened, so that a test can swap it for a link there. Empty in the program.
void set_before_folder_open(std::function<void(const std::filesystem::path&)> hook);
// Runs that hook, if any.
void before_folder_open(const std::filesystem::path& folder);

}  // namespace velmora
