// Reactions to the scanner's events: a row per file, and the end of the scan.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/pages/dashboard/activity_model.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "common/verdict.h"
#include "scan/scanner.h"

namespace velmora {

// A result is kept once, as its row; the scan's results are read back from the rows.
void DashboardPage::on_event(const ResultEvent& event) {
    // The row is staged in the activity model rather than shown; the table receives it only when
    // flush_rows() runs.
    activity->stage_result(event.path, event.verdict, event.digest);
}

void DashboardPage::on_event(const ErrorEvent& event) {
    activity->stage_error(event.path, event.error);
}

const ScanRows& DashboardPage::scan_rows() const {
    return activity->rows();
}

void DashboardPage::on_event(const ScanDoneEvent& event) {
    // Read here, before scanner.reset() below, because afterwards the flag can no longer be
    // reached.
    const bool stopped = scanner && scanner->stop.load();
    if ((event.onedrive_skipped > 0 || event.locked_skipped > 0) && !stopped) {
        QString text = QStringLiteral(
                           "Scan complete - %1 files - %2 OneDrive online-only skipped - %3 protected "
                           "files skipped")
                           .arg(event.counted)
                           .arg(event.onedrive_skipped)
                           .arg(event.locked_skipped);
        // A zero-delay timer runs this after the handler returns. The skip counts therefore
        // replace the summary line set further down, not the other way round.
        QTimer::singleShot(0, this, [this, text] { shell_.set_status(text); });
    }
    // Restoring a real range ends the indeterminate mode that start() set with range 0..0.
    progress->setRange(0, 1);
    progress_frame->hide();

    const ScanRows& rows = scan_rows();
    int threats = 0;
    int reviews = 0;
    std::vector<QuarantineItem> items;
    // The counts come from the stored rows. Only threat rows go into the quarantine offer; review
    // rows are just counted.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows.kind(row) == RowKind::threat) {
            ++threats;
            items.emplace_back(rows.path(row), rows.digest(row));
        } else if (rows.kind(row) == RowKind::review) {
            ++reviews;
        }
    }
    QString summary =
        QStringLiteral(" • %1 files • %2 threats • %3 review").arg(event.counted).arg(threats).arg(reviews);
    shell_.set_status((stopped ? QStringLiteral("■  Scan stopped") : QStringLiteral("◈  Scan complete")) +
                      summary);
    scan_indicator->setText(stopped ? QStringLiteral("■  Stopped") : QStringLiteral("✓  Complete"));
    _set_scan_button(false);
    // After the reset scan_running() is false, the scan button starts a new scan, and
    // animate_scan_icon stops at its next tick.
    scanner.reset();

    // scanned_target is used rather than scan_target, because choosing a folder during the scan
    // changed only scan_target.
    record_scan(scanned_target, event.counted, stopped);

    // The offer is made only for a completed scan that found threats, 300 ms later, and the lambda
    // holds its own copy of items.
    if (!items.empty() && !stopped) {
        QTimer::singleShot(300, this,
                           [this, items] { shell_.offer_quarantine(items, QStringLiteral("Scan results")); });
    }
}

void DashboardPage::flush_rows() {
    // The model may not exist yet if events are flushed before build() has run.
    if (activity != nullptr) {
        activity->flush();
    }
}

}  // namespace velmora
