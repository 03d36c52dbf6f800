// Reactions to the three monitors: record the security event and offer quarantine or a scan.
// An alert from a monitor that is no longer the active one of its kind is dropped.

#include "app/pages/protect/protection.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "common/path_text.h"
#include "scan/scanner.h"
#include "storage/report_history.h"

namespace velmora {
namespace {

// True when the alert's monitor is the active one of its kind or the one recorded as ended; a null
// poster never counts, and only pointers are compared, so an alert from a replaced monitor is
// dropped.
template <typename Monitor>
bool posted_by(const std::shared_ptr<const Monitor>& poster, const std::shared_ptr<Monitor>& active,
               const std::shared_ptr<Monitor>& ended) {
    return poster && (poster.get() == active.get() || poster.get() == ended.get());
}

}  // namespace

// Start and stop events need no reaction here.
void Protection::on_event(const MonitorStartedEvent&) {}

void Protection::on_event(const MonitorStoppedEvent&) {}

void Protection::on_event(const RansomAlertEvent& event) {
    if (!posted_by(event.monitor, ransom_monitor, ransom_ended_)) {
        return;
    }
    if (event.monitor.get() == ransom_monitor.get()) {
        ransom_monitor.reset();  // the shield ended its thread after alerting
    }
    // Either way the ended record is cleared, so a second alert from the same monitor fails
    // posted_by and is dropped.
    ransom_ended_.reset();
    shell_.set_status(QStringLiteral("⚠  Suspicious ransomware activity detected"));
    // The dialog names only the first suspicious file's extension, while the recorded event names
    // its full path.
    std::string detail =
        "Changed files: " + std::to_string(event.changed) + "\nNew files: " + std::to_string(event.created);
    if (!event.suspicious.empty()) {
        detail += "\nSuspicious extension: " + file_extension(event.suspicious.front());
    }
    std::string recorded = "Aktivitas mencurigakan: " + std::to_string(event.changed) + " file berubah, " +
                           std::to_string(event.created) + " file baru";
    if (!event.suspicious.empty()) {
        recorded += ", contoh " + path_to_text(event.suspicious.front());
    }
    record_security_event(EVENT_RANSOMWARE, recorded);
    shell_.dialogs().show_warning(shell_.widget(), QStringLiteral("Ransomware protection"),
                                  QStringLiteral("Suspicious file activity was detected.\n\n") +
                                      qtext(detail) +
                                      QStringLiteral("\n\nNo files were deleted automatically."));
    // Quarantine is offered only when paths were flagged; each item gets an empty second field,
    // where the real-time alert passes the file's digest.
    if (!event.suspicious.empty()) {
        std::vector<QuarantineItem> items;
        for (const auto& path : event.suspicious) {
            items.emplace_back(path, "");
        }
        shell_.offer_quarantine(items, QStringLiteral("Ransomware protection"));
    }
    // Called after the ransomware monitor reference and its ended record were cleared above.
    apply_protection();
}

void Protection::on_event(const RealtimeAlertEvent& event) {
    if (!posted_by(event.monitor, realtime_monitor, realtime_ended_)) {
        return;
    }
    // Unlike the ransomware alert, nothing is reset here, so later alerts from the same real-time
    // monitor still pass.
    shell_.set_status(QStringLiteral("⚠  Real-time file monitoring: %1 flagged as %2")
                          .arg(qtext(file_name_text(event.path)), qtext(event.verdict)));
    record_security_event(EVENT_REALTIME, path_to_text(event.path) + " terdeteksi sebagai " + event.verdict);
    shell_.offer_quarantine({{event.path, event.digest}}, QStringLiteral("Real-time file monitoring"));
}

void Protection::on_event(const UsbInsertedEvent& event) {
    if (!posted_by(event.monitor, usb_monitor, usb_ended_)) {
        return;
    }
    record_security_event(EVENT_USB, "Drive USB " + path_to_text(event.drive) + " terhubung");
    // While a scan runs the drive is only announced in the status line and no scan is offered; the
    // event has already been recorded.
    if (shell_.scan_running()) {
        shell_.set_status(QStringLiteral("⏏  USB drive %1 connected • finish the current scan to scan it")
                              .arg(qpath(event.drive)));
        return;
    }
    // A scan of the drive starts only on a yes answer.
    if (shell_.dialogs().ask_yes_no(
            shell_.widget(), QStringLiteral("USB protection"),
            QStringLiteral("USB drive detected: %1\n\nScan it for threats now?").arg(qpath(event.drive)))) {
        shell_.start_scan(event.drive);
    }
}

}  // namespace velmora
