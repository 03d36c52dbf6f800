#pragma once
// The ransomware shield: watches the whole trees of Desktop, Documents and Downloads and raises one
// alert when a burst of new and changed files, or one new file with a ransomware suffix, shows up
// between two polls. After its alert the shield ends; the window starts a fresh one.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "monitors/monitor_thread.h"
#include "monitors/snapshot.h"

namespace velmora {

struct RansomwareMonitorOptions {
    // The folders to watch instead of the home folder's Desktop, Documents and Downloads.
    std::optional<std::vector<std::filesystem::path>> folders;
    std::chrono::milliseconds interval = std::chrono::seconds(2);
    // Empty: the stop flag's timed wait.
    PollWait wait;
};

// What one poll found, counted over the newer snapshot; deleted files count nowhere.
struct SnapshotChanges {
    // New files with a ransomware suffix, in snapshot order.
    std::vector<std::filesystem::path> suspicious;
    // New files and files whose state differs.
    std::int64_t changed = 0;
    std::int64_t created = 0;
};

class RansomwareMonitor final : public MonitorThread {
  public:
    static constexpr std::array<std::string_view, 9> suspicious_extensions{
        ".ryk", ".crypt", ".wncry", ".locked", ".crypted", ".encrypt", ".lockbit", ".wannacry", ".encrypted"};
    // A burst: at least this many new-or-changed files, of which at least ALERT_CREATED are new.
    static constexpr std::int64_t ALERT_CHANGED = 12;
    static constexpr std::int64_t ALERT_CREATED = 6;

    static std::shared_ptr<RansomwareMonitor> create(Report report, RansomwareMonitorOptions options = {});

    // The watched folders that exist now, in order.
    std::vector<std::filesystem::path> folders() const;
    // Every regular file below the watched folders. Never fails.
    Snapshot snapshot() const;
    void run() override;

    static bool is_suspicious(const std::filesystem::path& path);
    static SnapshotChanges compare(const Snapshot& before, const Snapshot& after);
    static bool is_alert(const SnapshotChanges& changes);

  private:
    RansomwareMonitor(Report report, RansomwareMonitorOptions options);
    Snapshot snapshot_sized_like(const Snapshot* previous) const;

    std::optional<std::vector<std::filesystem::path>> chosen_folders_;
};

}  // namespace velmora
