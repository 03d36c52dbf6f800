#pragma once
// ClamAV's database updater: where it is, how each system points it at the per-user database
// folder, its command line, one run of it, and the signature count in its output.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The host of ClamAV's official database mirror, written to the Windows configuration.
inline constexpr const char* DATABASE_MIRROR = "database.clamav.net";

// A stuck download ends here.
inline constexpr std::chrono::seconds FRESHCLAM_TIME_LIMIT{900};

// The system's own database on Linux, the source of the first per-user copy.
inline constexpr const char* SYSTEM_CLAMAV_DATABASE = "/var/lib/clamav";

// freshclam on the search path, then (Windows) the bundled and installed locations.
std::optional<std::filesystem::path> find_freshclam();

// The Linux database folder (clamav_database_dir). When it holds no .cld or .cvd file yet, the
// .cvd, .cld and .dat files of `system_database` are copied into it with their modification times,
// so freshclam only downloads the difference. A file that cannot be copied is passed over.
std::filesystem::path seed_linux_clamav_database(
    const std::filesystem::path& system_database = SYSTEM_CLAMAV_DATABASE);

// The four lines of the Windows configuration: DatabaseDirectory, UpdateLogFile, DatabaseMirror,
// "Checks 1". The paths are written with forward slashes.
std::string freshclam_config_text(const std::filesystem::path& database_dir,
                                  const std::filesystem::path& log_file,
                                  const std::string& mirror = DATABASE_MIRROR);

// Writes DATA_DIR/"freshclam.conf" (the database folder clamav_database_dir, the log
// DATA_DIR/"freshclam.log") and returns its path. Throws std::filesystem::filesystem_error.
std::filesystem::path windows_freshclam_config();

// Windows: program, "--config-file={config}".
std::vector<std::string> windows_freshclam_command(const std::filesystem::path& freshclam,
                                                   const std::filesystem::path& config);

// Linux: program, "--datadir={folder}", "--log={folder}/freshclam.log".
std::vector<std::string> linux_freshclam_command(const std::filesystem::path& freshclam,
                                                 const std::filesystem::path& database_dir);

// This system's command: writes the Windows configuration, or seeds the Linux folder from
// `system_database`, first.
std::vector<std::string> freshclam_command(
    const std::filesystem::path& freshclam,
    const std::filesystem::path& system_database = SYSTEM_CLAMAV_DATABASE);

// What one run gave: on success the standard output followed by the standard error; on failure an
// error text (the last "ERROR" line, "exit code {status}", or why it could not run).
struct FreshclamOutcome {
    std::string output;
    std::string error;
};

// How an update runs freshclam.
struct FreshclamRun {
    std::chrono::milliseconds limit = FRESHCLAM_TIME_LIMIT;
    std::filesystem::path system_database = SYSTEM_CLAMAV_DATABASE;  // the Linux seed
};

// Runs `command` (freshclam_command of `freshclam`) from the folder of `freshclam` with the time limit.
FreshclamOutcome run_freshclam(const std::filesystem::path& freshclam,
                               const std::vector<std::string>& command,
                               std::chrono::milliseconds limit = FRESHCLAM_TIME_LIMIT);

// The signatures freshclam reports: every match of (\w+)\.c[lv]d\b[^\n]*?sigs: (\d+), the last
// match of each database name counting, summed over the names; 0 when nothing matches.
std::int64_t clamav_signature_count(std::string_view output);

}  // namespace velmora
