/*
 * Removes the installed program. On Linux, remove_linux runs pkexec apt-get remove under a time
 * limit and folds the outcome into one UninstallDoneEvent for the Report callback, and
 * start_remove_linux moves that onto a detached thread. On Windows, windows_uninstaller looks for
 * the uninstaller file and start_windows_uninstaller opens it through the default handler.
 */
#include "storage/uninstall.h"

#include <thread>

#include "common/time_text.h"
#include "platform/open_default.h"
#include "platform/process.h"
#include "storage/autostart.h"
#include "storage/json_file.h"

namespace fs = std::filesystem;

namespace velmora {

std::vector<std::string> linux_uninstall_command() {
    return {"pkexec", "apt-get", "remove", "-y", PACKAGE_NAME};
}

void remove_linux(const Report& report, std::chrono::milliseconds limit) {
    // The event starts as failure status 1; only a command that started and ended in time replaces
    // it with its exit code.
    UninstallDoneEvent event{1, {}};
    try {
        ProcessOptions options;
        options.argv = linux_uninstall_command();
        options.timeout = limit;
        ProcessResult result = run_process(options);
        if (!result.started) {
            event.output = result.error.empty() ? "pkexec could not be started" : result.error;
        } else if (result.timed_out) {
            event.output =
                "The removal did not finish within " + seconds_text(limit) + " seconds and was stopped.";
        } else {
            event.status = result.exit_code;
            event.output = !result.err.empty() ? result.err : result.out;
        }
    } catch (const std::exception& error) {
        // Any exception replaces a partly filled event, so report is still called exactly once.
        event = UninstallDoneEvent{1, error_text(error)};
    }
    report(std::move(event));
}

void start_remove_linux(Report report, std::chrono::milliseconds limit) {
    try {
        // The lambda copies report and limit because the detached thread outlives this call.
        std::thread([report, limit] { remove_linux(report, limit); }).detach();
    } catch (const std::system_error& error) {
        report(UninstallDoneEvent{1, error_text(error)});
    }
}

std::optional<fs::path> windows_uninstaller(const fs::path& program_dir) {
    fs::path uninstaller = program_dir / WINDOWS_UNINSTALLER;
    std::error_code ec;
    if (fs::is_regular_file(uninstaller, ec)) {
        return uninstaller;
    }
    return std::nullopt;
}

std::string start_windows_uninstaller(const fs::path& uninstaller) {
    return open_with_default_app(uninstaller);
}

}  // namespace velmora
