#include "app/pages/protect/protection.h"

#include <QStringList>

#include "app/events/event_queue.h"
#include "app/pages/protect/protect_page.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "storage/activity_log.h"
#include "storage/preferences.h"

namespace velmora {
namespace {

const char* layer_status_name(const std::string& layer) {
    if (layer == "realtime") {
        return "Real-time";
    }
    if (layer == "usb") {
        return "USB";
    }
    return "Ransomware";
}

// Starts a monitor for a layer that is on and has none running, and keeps it only once its thread
// runs; stops and forgets the monitor of a layer that is off. A running monitor is never restarted.
// The field is emptied in the same step as the stop, so whatever the old monitor still posts is
// stale from here on.
template <typename Monitor, typename Options>
void switch_layer(const char* layer, bool on, std::shared_ptr<Monitor>& field,
                  std::shared_ptr<Monitor>& ended, const Report& report, const Options& options) {
    if (on && field && !field->running()) {
        ended = std::move(field);  // its thread ended by itself: a new one takes its place
        field.reset();
    }
    if (on && !field) {
        auto monitor = Monitor::create(report, options);
        monitor->start();
        if (monitor->running()) {
            field = std::move(monitor);
        } else {
            log_warning(std::string("The ") + layer + " protection could not start");
        }
    } else if (!on) {
        if (field) {
            field->stop();
            field.reset();
        }
        ended.reset();
    }
}

}  // namespace

Protection::Protection(Shell& shell) : shell_(shell) {
    for (const char* layer : PROTECTION_LAYERS) {
        switches[layer] = true;
    }
}

ProtectionMonitorOptions& Protection::monitor_options() {
    static ProtectionMonitorOptions options;
    return options;
}

void Protection::load_switches(const Json& preferences) {
    if (auto it = preferences.find("protection"); it != preferences.end() && it->is_object()) {
        for (const char* layer : PROTECTION_LAYERS) {
            if (auto value = it->find(layer); value != it->end()) {
                switches[layer] = json_truthy(*value);
            }
        }
    }
}

bool Protection::layer_active(const std::string& layer) const {
    auto on = switches.find(layer);
    if (on == switches.end() || !on->second) {
        return false;
    }
    if (layer == "realtime") {
        return realtime_monitor != nullptr;
    }
    if (layer == "usb") {
        return usb_monitor != nullptr;
    }
    return ransom_monitor != nullptr;
}

void Protection::apply_protection(bool save) {
    const ProtectionMonitorOptions& options = monitor_options();
    const Report report = queue_report(shell_.event_queue());
    switch_layer("real-time", switches["realtime"], realtime_monitor, realtime_ended_, report,
                 options.realtime);
    switch_layer("USB", switches["usb"], usb_monitor, usb_ended_, report, options.usb);
    switch_layer("ransomware", switches["ransomware"], ransom_monitor, ransom_ended_, report,
                 options.ransomware);

    if (save) {
        Json preferences = load_preferences();
        Json stored = Json::object();
        for (const char* layer : PROTECTION_LAYERS) {
            stored[layer] = switches[layer];
        }
        preferences["protection"] = stored;
        save_preferences(preferences);
    }

    // Only layers whose monitor runs are shown as protecting.
    QStringList active;
    for (const char* layer : PROTECTION_LAYERS) {
        if (layer_active(layer)) {
            active << QString::fromLatin1(layer_status_name(layer));
        }
    }
    if (!shell_.scan_running()) {
        shell_.set_status(active.isEmpty() ? QStringLiteral("⚠  Protection is turned off")
                                           : QStringLiteral("◈  Protection active • ") +
                                                 active.join(QStringLiteral(" • ")));
    }
    shell_.set_nav_protection(!active.isEmpty());
    if (switches_shown) {
        switches_shown();
    }
}

void Protection::set_layer(const std::string& layer, bool on) {
    switches[layer] = on;
    apply_protection(true);
}

}  // namespace velmora
