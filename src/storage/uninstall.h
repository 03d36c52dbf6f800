#pragma once
// Removing the program with the platform's means: the installer's uninstaller beside the
// executable on Windows; on Debian the package through pkexec and apt-get, on a worker thread that
// reports exactly one UninstallDoneEvent.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ui_event.h"

namespace velmora {

inline constexpr const char* PACKAGE_NAME = "velmora";

// The administrator authenticates and the package is removed within this time, or the removal
// is stopped and reported as failed.
inline constexpr std::chrono::seconds UNINSTALL_TIME_LIMIT{300};

// pkexec apt-get remove -y velmora
std::vector<std::string> linux_uninstall_command();

// Runs the removal on the calling thread and reports (exit code, standard error when it is not
// empty, else standard output). A command that cannot start, or that passes `limit` (it is then
// terminated), is reported as (1, the reason).
void remove_linux(const Report& report, std::chrono::milliseconds limit = UNINSTALL_TIME_LIMIT);

// remove_linux on a detached worker thread; when no thread can be started the failure is reported
// from the calling thread.
void start_remove_linux(Report report, std::chrono::milliseconds limit = UNINSTALL_TIME_LIMIT);

// The installer's uninstaller ("unins000.exe") in `program_dir`, when it is there.
std::optional<std::filesystem::path> windows_uninstaller(const std::filesystem::path& program_dir);

// Starts the uninstaller without waiting, through the shell so that it can ask for elevation and
// shows its own windows. Returns an empty text on success, else the reason.
std::string start_windows_uninstaller(const std::filesystem::path& uninstaller);

}  // namespace velmora
