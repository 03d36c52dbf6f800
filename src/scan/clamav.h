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

// Where Windows installs keep a ClamAV tool ("clamscan", "freshclam"), in the order they are tried:
// {exe}/clamav/{name}.exe, {exe}/clamav/bin/{name}.exe, {resources}/clamav/{name}.exe,
// {resources}/dist/clamav/{name}.exe, {ProgramFiles, else "C:/Program Files"}/ClamAV/{name}.exe.
std::vector<std::filesystem::path> windows_clamav_locations(const std::string& name,
                                                            const std::filesystem::path& exe_dir,
                                                            const std::filesystem::path& resources,
                                                            const std::optional<std::string>& program_files);

// The tool on the search path, then (Windows) the first of its windows_clamav_locations that exists.
std::optional<std::filesystem::path> find_clamav_tool(const std::string& name);

// find_clamav_tool("clamscan").
std::optional<std::filesystem::path> find_clamscan_executable();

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
