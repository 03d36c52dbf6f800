#pragma once
// How the window makes its three protection monitors: what each watches and how it paces its
// polls. The program keeps the defaults (the home folder's folders, the system's drives, the real
// intervals); window tests point them at folders and drive lists of their own.

#include "monitors/ransomware_monitor.h"
#include "monitors/realtime_monitor.h"
#include "monitors/usb_monitor.h"

namespace velmora {

struct ProtectionMonitorOptions {
    RealtimeMonitorOptions realtime;
    UsbMonitorOptions usb;
    RansomwareMonitorOptions ransomware;
};

}  // namespace velmora
