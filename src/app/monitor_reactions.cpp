// Reactions to the three monitors: record the security event and offer quarantine or a scan.
// An alert from a monitor that is no longer the active one of its kind is dropped.

#include "app/qt_text.h"
#include "app/velmora_secure.h"
#include "common/path_text.h"
#include "scan/scanner.h"
#include "storage/report_history.h"

namespace velmora {

// Start and stop events change nothing in the window; only alerts are acted on.
void VelmoraSecure::on_event(const MonitorStartedEvent&) {}

void VelmoraSecure::on_event(const MonitorStoppedEvent&) {}

void VelmoraSecure::on_event(const RansomAlertEvent& event) {
    // An event with no monitor is dropped as well, since the check tests for null before comparing
    // pointers.
    if (!event.monitor || event.monitor.get() != ransom_monitor.get()) {
        return;
    }
    // Clearing the pointer also makes any later alert from this same monitor fail the check above.
    ransom_monitor.reset();  // the shield ended its thread after alerting
    set_status(QStringLiteral("⚠  Suspicious ransomware activity detected"));
    std::string detail =
        "Changed files: " + std::to_string(event.changed) + "\nNew files: " + std::to_string(event.created);
    if (!event.suspicious.empty()) {
        detail += "\nSuspicious extension: " + file_extension(event.suspicious.front());
    }
    // The recorded history text is always Indonesian, whatever the window language, while the
    // dialog detail is English. With 12 changed and 3 new files it reads "Aktivitas mencurigakan:
    // 12 file berubah, 3 file baru".
    std::string recorded = "Aktivitas mencurigakan: " + std::to_string(event.changed) + " file berubah, " +
                           std::to_string(event.created) + " file baru";
    if (!event.suspicious.empty()) {
        recorded += ", contoh " + path_to_text(event.suspicious.front());
    }
    record_security_event(EVENT_RANSOMWARE, recorded);
    dialogs().show_warning(this, QStringLiteral("Ransomware protection"),
                           QStringLiteral("Suspicious file activity was detected.\n\n") + qtext(detail) +
                               QStringLiteral("\n\nNo files were deleted automatically."));
    if (!event.suspicious.empty()) {
        std::vector<QuarantineItem> items;
        for (const auto& path : event.suspicious) {
            // Ransomware suspects have no digest, so each item gets an empty one; the real-time
            // alert below passes its own.
            items.emplace_back(path, "");
        }
        offer_quarantine(items, QStringLiteral("Ransomware protection"));
    }
    // Runs after the ransom monitor was cleared and the user has seen the warning and the
    // quarantine offer.
    apply_protection();
}

void VelmoraSecure::on_event(const RealtimeAlertEvent& event) {
    if (!event.monitor || event.monitor.get() != realtime_monitor.get()) {
        return;
    }
    set_status(QStringLiteral("⚠  Real-time file monitoring: %1 flagged as %2")
                   .arg(qtext(file_name_text(event.path)), qtext(event.verdict)));
    // The history line is again Indonesian text, while the status line is English.
    record_security_event(EVENT_REALTIME, path_to_text(event.path) + " terdeteksi sebagai " + event.verdict);
    offer_quarantine({{event.path, event.digest}}, QStringLiteral("Real-time file monitoring"));
}

void VelmoraSecure::on_event(const UsbInsertedEvent& event) {
    if (!event.monitor || event.monitor.get() != usb_monitor.get()) {
        return;
    }
    record_security_event(EVENT_USB, "Drive USB " + path_to_text(event.drive) + " terhubung");
    // While a scan runs, the drive is only recorded and named in the status; no second scan is
    // started or offered.
    if (scan_running()) {
        set_status(QStringLiteral("⏏  USB drive %1 connected • finish the current scan to scan it")
                       .arg(qpath(event.drive)));
        return;
    }
    if (dialogs().ask_yes_no(
            this, QStringLiteral("USB protection"),
            QStringLiteral("USB drive detected: %1\n\nScan it for threats now?").arg(qpath(event.drive)))) {
        // The rail and the page are switched before the scan starts, so the scan of the drive runs
        // with the dashboard shown.
        set_active_nav(QStringLiteral("Dashboard"));
        show_dashboard();
        start(event.drive);
    }
}

}  // namespace velmora
