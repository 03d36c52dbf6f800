#pragma once
// The three protection layers: their switches (remembered in the preferences), the monitor each
// switched-on layer runs, and the reactions to the monitors' alerts. It outlives the Protect page;
// the Settings page switches the real-time layer through it too.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/pages/protect/protection_monitors.h"
#include "common/ui_event.h"
#include "storage/json_file.h"

namespace velmora {

class Shell;

// The three protection layers, in layer order.
inline constexpr const char* PROTECTION_LAYERS[] = {"realtime", "usb", "ransomware"};

class Protection {
  public:
    explicit Protection(Shell& shell);

    // What the monitors watch; set before a window is built.
    static ProtectionMonitorOptions& monitor_options();

    // The stored switches; a layer without one is on.
    void load_switches(const Json& preferences);
    // Starts the monitor of every layer that is on and has none running, stops those of the layers
    // that are off, and shows the state; `save` remembers the switches.
    void apply_protection(bool save = false);
    // A page's switch of one layer.
    void set_layer(const std::string& layer, bool on);
    // On, with its monitor running.
    bool layer_active(const std::string& layer) const;

    void on_event(const MonitorStartedEvent& event);
    void on_event(const MonitorStoppedEvent& event);
    void on_event(const RansomAlertEvent& event);
    void on_event(const RealtimeAlertEvent& event);
    void on_event(const UsbInsertedEvent& event);

    std::map<std::string, bool> switches;
    // Called once the switches' state is shown: the Protect page mirrors it into its check boxes.
    std::function<void()> switches_shown;
    // A layer's monitor, held only while its thread runs.
    std::shared_ptr<RealtimeMonitor> realtime_monitor;
    std::shared_ptr<UsbMonitor> usb_monitor;
    std::shared_ptr<RansomwareMonitor> ransom_monitor;

  private:
    Shell& shell_;
    // A monitor whose thread ended by itself and that a new one replaced: what it posted before it
    // ended still counts.
    std::shared_ptr<RealtimeMonitor> realtime_ended_;
    std::shared_ptr<UsbMonitor> usb_ended_;
    std::shared_ptr<RansomwareMonitor> ransom_ended_;
};

}  // namespace velmora
