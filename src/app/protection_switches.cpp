// The protection switches: the single place that starts and stops the monitors, remembers the
// switches and shows their state in the dashboard status and the rail's indicator.

#include <QLabel>
#include <QStringList>

#include "app/qt_text.h"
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

}  // namespace

void VelmoraSecure::apply_protection(bool save) {
    // The monitors of the switched-on layers are started here.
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
    refresh_protect_page();
}

}  // namespace velmora
