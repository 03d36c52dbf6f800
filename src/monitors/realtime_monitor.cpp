/*
 * Polls the top level of the watched folders and hands each new or changed file with a risky
 * suffix to the scanner only after a full interval in which its size and time stayed the same.
 * Each poll first classifies the files queued at the previous poll, then queues the current poll's
 * new or changed ones, then makes the current snapshot the baseline.
 */
#include "monitors/realtime_monitor.h"

#include <utility>

#include "common/path_text.h"
#include "common/verdict.h"
#include "monitors/folder_states.h"
#include "monitors/watched_folders.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"

namespace fs = std::filesystem;

namespace velmora {

RealtimeMonitor::RealtimeMonitor(Report report, RealtimeMonitorOptions options)
    : MonitorThread("Real-time file monitoring", std::move(report), options.interval,
                    std::move(options.wait)),
      chosen_folders_(std::move(options.folders)) {}

std::shared_ptr<RealtimeMonitor> RealtimeMonitor::create(Report report, RealtimeMonitorOptions options) {
    return std::shared_ptr<RealtimeMonitor>(new RealtimeMonitor(std::move(report), std::move(options)));
}

std::vector<fs::path> RealtimeMonitor::folders() const {
    return watched_folders(chosen_folders_, {"Downloads", "Desktop"});
}

Snapshot RealtimeMonitor::snapshot() const {
    Snapshot snapshot;
    for (const auto& folder : folders()) {
        add_folder_states(folder, snapshot);
    }
    return snapshot;
}

void RealtimeMonitor::_classify(Scanner& scanner, const fs::path& path) {
    std::optional<Classification> result;
    try {
        result = scanner.classify(path);
    } catch (const std::exception& error) {
        // No verdict and no retry for this state of the file; it is looked at again once it changes.
        log_info("Real-time monitoring could not read " + path_to_text(path) + ": " + error.what());
        return;
    }
    // A missing result yields nothing; only verdicts other than SAFE are reported.
    if (result && result->first != SAFE) {
        report_(RealtimeAlertEvent{path, result->first, result->second, identity<RealtimeMonitor>()});
    }
}

void RealtimeMonitor::run() {
    // Used only to classify; it loads the signature list and finds ClamAV once, here.
    Scanner scanner(discard_events());
    // Files already present at start form the baseline and are classified only after they change.
    Snapshot seen = snapshot();
    std::vector<std::pair<Snapshot::text, FileState>> pending;
    while (!wait_interval()) {
        Snapshot current = snapshot();
        // Exchanging empties the queue so the loop below can refill it. A queued file is
        // classified only if its state now equals the queued one: a download queued at 10 bytes
        // and now at 20 is skipped here and queued again at 20 below.
        for (auto& [path, state] : std::exchange(pending, {})) {
            if (stopping()) {
                break;
            }
            const FileState* now = current.find(path);
            if (now != nullptr && *now == state) {
                _classify(scanner, fs::path(std::move(path)));
            }
        }
        for (const auto& entry : current) {
            const FileState* before = seen.find(entry.path);
            if ((before == nullptr || *before != entry.state) &&
                risky_extensions().count(file_extension(fs::path(entry.path))) > 0) {
                pending.emplace_back(Snapshot::text(entry.path), entry.state);
            }
        }
        seen = std::move(current);
    }
}

}  // namespace velmora
