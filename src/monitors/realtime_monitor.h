#pragma once
// The real-time file monitor: watches the top level of Downloads and Desktop and classifies every
// new or changed file with a risky suffix once it has kept its size and time for one whole poll
// interval (a download in progress is classified only once it is complete). Each verdict other
// than SAFE is reported with the file's digest.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "monitors/monitor_thread.h"
#include "monitors/snapshot.h"

namespace velmora {

class Scanner;

struct RealtimeMonitorOptions {
    // The folders to watch instead of the home folder's Downloads and Desktop.
    std::optional<std::vector<std::filesystem::path>> folders;
    std::chrono::milliseconds interval = std::chrono::seconds(3);
    // Empty: the stop flag's timed wait.
    PollWait wait;
};

class RealtimeMonitor final : public MonitorThread {
  public:
    static std::shared_ptr<RealtimeMonitor> create(Report report, RealtimeMonitorOptions options = {});

    // The watched folders that exist now, in order.
    std::vector<std::filesystem::path> folders() const;
    // The regular files directly inside the watched folders. Never fails.
    Snapshot snapshot() const;
    void run() override;

  private:
    RealtimeMonitor(Report report, RealtimeMonitorOptions options);
    void _classify(Scanner& scanner, const std::filesystem::path& path);

    std::optional<std::vector<std::filesystem::path>> chosen_folders_;
};

}  // namespace velmora
