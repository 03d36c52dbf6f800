#pragma once
// The USB monitor: polls the removable drives and reports each one that is plugged in while it
// runs and is ready, so that the window can offer to scan it. Drives present at its start are
// never reported; a drive that is removed and plugged in again is reported again.

#include <chrono>
#include <functional>
#include <memory>

#include "monitors/drives.h"
#include "monitors/monitor_thread.h"

namespace velmora {

struct UsbMonitorOptions {
    // Lists the drives at every poll; empty: UsbMonitor::drives().
    std::function<DriveSet()> list_drives;
    std::chrono::milliseconds interval = std::chrono::seconds(3);
    // Empty: the stop flag's timed wait.
    PollWait wait;
};

class UsbMonitor final : public MonitorThread {
  public:
    static std::shared_ptr<UsbMonitor> create(Report report, UsbMonitorOptions options = {});

    // The removable drives attached now (see system_drives). Never fails.
    static DriveSet drives();
    void run() override;

  private:
    UsbMonitor(Report report, UsbMonitorOptions options);

    std::function<DriveSet()> list_drives_;
};

}  // namespace velmora
