/*
 * Guards folders against mass file changes. run() records the size and modification time of every
 * regular file below the watched folders, then after each interval records them again and
 * compares. A new file with a suspicious extension, or many changes that include many new files,
 * reports one alert and ends the monitor; stopping ends it with a stopped event instead.
 */
#include "monitors/ransomware_monitor.h"

#include <algorithm>
#include <utility>

#include "monitors/folder_states.h"
#include "monitors/watched_folders.h"
#include "scan/scanner.h"

namespace fs = std::filesystem;

namespace velmora {

RansomwareMonitor::RansomwareMonitor(Report report, RansomwareMonitorOptions options)
    : MonitorThread("Ransomware shield", std::move(report), options.interval, std::move(options.wait)),
      chosen_folders_(std::move(options.folders)) {}

// Built with new inside a shared_ptr, since start() and identity() need shared_from_this.
std::shared_ptr<RansomwareMonitor> RansomwareMonitor::create(Report report,
                                                             RansomwareMonitorOptions options) {
    return std::shared_ptr<RansomwareMonitor>(new RansomwareMonitor(std::move(report), std::move(options)));
}

std::vector<fs::path> RansomwareMonitor::folders() const {
    return watched_folders(chosen_folders_, {"Desktop", "Documents", "Downloads"});
}

Snapshot RansomwareMonitor::snapshot_sized_like(const Snapshot* previous) const {
    Snapshot snapshot;
    if (previous != nullptr) {
        // A little headroom, so a few new files do not double the buffers.
        snapshot.reserve(previous->size() + previous->size() / 16 + 64,
                         previous->text_size() + previous->text_size() / 16 + 4096);
    }
    // The folders are looked up again for every snapshot.
    for (const auto& folder : folders()) {
        add_tree_states(folder, snapshot);
    }
    return snapshot;
}

Snapshot RansomwareMonitor::snapshot() const {
    return snapshot_sized_like(nullptr);
}

bool RansomwareMonitor::is_suspicious(const fs::path& path) {
    std::string suffix = file_extension(path);
    return std::find(suspicious_extensions.begin(), suspicious_extensions.end(), suffix) !=
           suspicious_extensions.end();
}

SnapshotChanges RansomwareMonitor::compare(const Snapshot& before, const Snapshot& after) {
    SnapshotChanges changes;
    // Only files present afterwards are visited, so deletions are not counted. A new file counts
    // as both created and changed: 3 new files and 2 modified ones give created 3, changed 5.
    for (const auto& entry : after) {
        const FileState* earlier = before.find(entry.path);
        if (earlier == nullptr) {
            ++changes.created;
            ++changes.changed;
            fs::path path(entry.path);
            if (is_suspicious(path)) {
                changes.suspicious.push_back(std::move(path));
            }
        } else if (*earlier != entry.state) {
            ++changes.changed;
        }
    }
    return changes;
}

bool RansomwareMonitor::is_alert(const SnapshotChanges& changes) {
    // Both thresholds must be reached together, unless a suspicious file was seen.
    return !changes.suspicious.empty() ||
           (changes.changed >= ALERT_CHANGED && changes.created >= ALERT_CREATED);
}

void RansomwareMonitor::run() {
    Snapshot before = snapshot();
    report_(MonitorStartedEvent{static_cast<std::int64_t>(before.size()), identity<RansomwareMonitor>()});
    // Ends when wait_interval() reports a stop.
    while (!wait_interval()) {
        Snapshot after = snapshot_sized_like(&before);
        SnapshotChanges changes = compare(before, after);
        if (is_alert(changes)) {
            // The shield has done its work; the window re-arms a new one with a fresh baseline.
            report_(RansomAlertEvent{std::move(changes.suspicious), changes.changed, changes.created,
                                     identity<RansomwareMonitor>()});
            return;
        }
        // The baseline moves forward, so each comparison covers one interval.
        before = std::move(after);
    }
    // Reported only after a stop, never after an alert.
    report_(MonitorStoppedEvent{identity<RansomwareMonitor>()});
}

}  // namespace velmora
