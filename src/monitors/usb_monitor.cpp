#include "monitors/usb_monitor.h"

#include <utility>

#include "common/path_text.h"

namespace velmora {

UsbMonitor::UsbMonitor(Report report, UsbMonitorOptions options)
    : MonitorThread("USB protection", std::move(report), options.interval, std::move(options.wait)),
      list_drives_(std::move(options.list_drives)) {
    if (!list_drives_) {
        list_drives_ = drives;
    }
}

std::shared_ptr<UsbMonitor> UsbMonitor::create(Report report, UsbMonitorOptions options) {
    return std::shared_ptr<UsbMonitor>(new UsbMonitor(std::move(report), std::move(options)));
}

DriveSet UsbMonitor::drives() {
    return system_drives();
}

void UsbMonitor::run() {
    DriveSet known = list_drives_();
    while (!wait_interval()) {
        DriveSet current = list_drives_();
        // In ascending order of the drive text: the set is ordered so.
        for (const auto& drive : current) {
            if (known.count(drive) == 0 && drive_ready(drive)) {
                report_(UsbInsertedEvent{path_from_text(drive), identity<UsbMonitor>()});
            }
        }
        // Drives found not ready stay known, so a card reader's empty slot is never reported
        // while it stays present.
        known = std::move(current);
    }
}

}  // namespace velmora
