// The protection switches: the single place that starts and stops the monitors, remembers the
// switches and shows their state in the dashboard status and the rail's indicator.

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStringList>

#include "app/event_queue.h"
#include "app/protection_monitors.h"
#include "app/theme.h"
#include "app/velmora_secure.h"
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

// Starts a monitor for a layer that is on and has none; stops and forgets the monitor of a layer
// that is off. A running monitor is never restarted. The field is emptied in the same step as the
// stop, so whatever the old monitor still posts is stale from here on.
template <typename Monitor, typename Options>
void switch_layer(bool on, std::shared_ptr<Monitor>& field, const Report& report, const Options& options) {
    if (on && !field) {
        field = Monitor::create(report, options);
        field->start();
    } else if (!on && field) {
        field->stop();
        field.reset();
    }
}

}  // namespace

ProtectionMonitorOptions& VelmoraSecure::monitor_options() {
    static ProtectionMonitorOptions options;
    return options;
}

void VelmoraSecure::apply_protection(bool save) {
    const ProtectionMonitorOptions& options = monitor_options();
    const Report report = queue_report(events);
    switch_layer(protection["realtime"], realtime_monitor, report, options.realtime);
    switch_layer(protection["usb"], usb_monitor, report, options.usb);
    switch_layer(protection["ransomware"], ransom_monitor, report, options.ransomware);

    if (save) {
        Json preferences = load_preferences();
        Json stored = Json::object();
        for (const char* layer : PROTECTION_LAYERS) {
            stored[layer] = protection[layer];
        }
        preferences["protection"] = stored;
        save_preferences(preferences);
    }

    QStringList on;
    for (const char* layer : PROTECTION_LAYERS) {
        if (protection[layer]) {
            on << QString::fromLatin1(layer_status_name(layer));
        }
    }
    if (status_label != nullptr && !scan_running()) {
        set_status(on.isEmpty() ? QStringLiteral("⚠  Protection is turned off")
                                : QStringLiteral("◈  Protection active • ") + on.join(QStringLiteral(" • ")));
    }
    if (nav_protection_label != nullptr) {
        nav_protection_label->setText(on.isEmpty() ? QStringLiteral("●  PROTECTION OFF")
                                                   : QStringLiteral("●  PROTECTION ACTIVE"));
        set_style_property(nav_protection_label, "protected", !on.isEmpty());
    }

    // The Protect page's boxes mirror the switches, also when another page changed one of them.
    for (const char* layer : PROTECTION_LAYERS) {
        auto it = protection_vars.find(layer);
        if (it != protection_vars.end() && it->second && it->second->isChecked() != protection[layer]) {
            QSignalBlocker quiet(it->second.data());
            it->second->setChecked(protection[layer]);
        }
    }
    refresh_protect_page();
}

void VelmoraSecure::_toggle_protection(const std::string& key) {
    auto it = protection_vars.find(key);
    if (it == protection_vars.end() || !it->second) {
        return;
    }
    protection[key] = it->second->isChecked();
    // The Settings page's real-time box is built from `protection` whenever that page is shown.
    apply_protection(true);
}

}  // namespace velmora
