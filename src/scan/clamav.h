#pragma once
// ClamAV's command-line scanner, run once per file that the scanner decides to check.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// Windows: DATA_DIR/"clamav-db"; Linux: ~/.clamtk/db. Created (with its parents) on every call.
std::filesystem::path clamav_database_dir();

// True when the folder holds a ClamAV database: a file whose name ends in ".cld" or ".cvd".
bool folder_has_clamav_database(const std::filesystem::path& folder);

// clamscan on the search path, then (Windows) the bundled and installed locations.
std::optional<std::filesystem::path> find_clamscan_executable();

// A ClamAV program ("clamscan", "freshclam") in the same places, in the same order: the search
// path, then on Windows "{program}.exe" in the executable's "clamav" and "clamav/bin" folders, the
// resource folder's "clamav" and "dist/clamav" folders and ProgramFiles/"ClamAV".
std::optional<std::filesystem::path> find_clamav_program(const std::string& program);

// The command for one file: program, "--database={folder}" (always on Windows; on Linux when the
// database folder holds a database), "--infected", "--no-summary", file.
std::vector<std::string> clamav_command(const std::filesystem::path& clamscan,
                                        const std::filesystem::path& file);

// Runs clamscan on one file: true when it reports the file infected (status 1, or " FOUND" in its
// output). Every failure gives false, and so does a stop: `stop` is polled every 50 ms, and once set
// the check is terminated, given 0.5 s, then killed.
bool clamav_check(const std::filesystem::path& clamscan, const std::filesystem::path& file,
                  const std::atomic<bool>& stop);

}  // namespace velmora
