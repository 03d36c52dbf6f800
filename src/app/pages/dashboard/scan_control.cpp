// Scan control on the dashboard: choosing the target, starting and stopping, the indicator
// animation and recording a finished scan in the report history.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "app/pages/dashboard/dashboard_page.h"

#include "app/events/event_queue.h"
#include "app/events/worker_start.h"
#include "app/pages/dashboard/activity_model.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/path_text.h"
#include "common/time_text.h"
#include "common/verdict.h"
#include "scan/scanner.h"
#include "storage/activity_log.h"
#include "storage/report_history.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Absolute, with symbolic links resolved as far as the path exists.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
        absolute = path;
    }
    fs::path real = fs::weakly_canonical(absolute, ec);
    return ec ? absolute : real;
}

const char* const INDICATOR_FRAMES[] = {"◌", "◍", "●", "◉"};

}  // namespace

// Seconds rounded to the nearest whole number, halves to even (2.5 gives 2, 3.5 gives 4).
std::int64_t rounded_seconds(double seconds) {
    return static_cast<std::int64_t>(std::nearbyint(seconds));
}

void DashboardPage::choose() {
    QString folder =
        dialogs().choose_folder(window(), QStringLiteral("Pilih folder atau USB"), qpath(scan_target));
    if (folder.isEmpty()) {
        return;
    }
    scan_target = resolved(path_of(folder));
    shell_.set_status(QStringLiteral("▣ Folder dipilih: ") + qpath(scan_target));
    scan_indicator->setText(shown(QStringLiteral("Siap dipindai")));
}

void DashboardPage::_on_scan_button() {
    // While a scan runs the button is the stop action.
    if (scanner) {
        stop_scan();
    } else {
        start(scan_target);
    }
}

void DashboardPage::_set_scan_button(bool scanning) {
    if (scanning) {
        // Buttons set after a page was translated speak the chosen language at once.
        scan_button->setText(shown(QStringLiteral("■  Stop scan")));
        set_variant(scan_button, "Danger");
    } else {
        scan_button->setText(shown(QStringLiteral("▶  Scan sekarang")));
        set_variant(scan_button, "Primary");
    }
    scan_button->setEnabled(true);
}

void DashboardPage::start(const fs::path& requested) {
    if (scanner) {
        return;
    }
    fs::path target = resolved(requested);
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        dialogs().show_error(window(), QStringLiteral("Scan"),
                             shown(QStringLiteral("Folder tidak ditemukan:\n%1")).arg(qpath(target)));
        return;
    }
    // The worker owns the scanner with us; it posts only into the queue, which this thread takes
    // only after we return, so it may start before the card changes.
    auto running = std::make_shared<Scanner>(queue_report(shell_.event_queue()));
    std::string failure = start_worker([running, target] { running->scan(target); });
    if (!failure.empty()) {
        // Without a worker no end of scan would come: the card, table and figures stay as they are.
        log_warning("Cannot start the scan of " + path_to_text(target) + ": " + failure);
        dialogs().show_error(
            window(), QStringLiteral("Scan"),
            shown(QStringLiteral("Pemindaian tidak dapat dimulai:\n%1")).arg(qtext(failure)));
        return;
    }
    scanner = running;
    scan_target = target;
    scanned_target = target;
    scan_started = std::chrono::steady_clock::now();
    activity->clear();

    progress_frame->show();
    progress->setRange(0, 0);  // indeterminate: the bar moves on its own
    _set_scan_button(true);
    shell_.set_status(QStringLiteral("◎  Scanning ") + qpath(target));
    scan_indicator->setText(QStringLiteral("◌  Scanning…"));
    animate_scan_icon(0);
}

void DashboardPage::stop_scan() {
    if (!scanner) {
        return;
    }
    scanner->stop = true;
    scan_button->setText(QStringLiteral("Stopping…"));
    scan_button->setEnabled(false);
    shell_.set_status(QStringLiteral("■  Stopping scan…"));
    scan_indicator->setText(QStringLiteral("■  Stopping…"));
}

void DashboardPage::animate_scan_icon(int index) {
    if (!scanner || scanner->stop.load() || scan_indicator == nullptr) {
        return;
    }
    scan_indicator->setText(QString::fromUtf8(INDICATOR_FRAMES[index % 4]) + QStringLiteral("  Scanning…"));
    QPointer<QLabel> indicator = scan_indicator;
    QTimer::singleShot(180, this, [this, index, indicator] {
        if (indicator) {
            animate_scan_icon(index + 1);
        }
    });
}

void DashboardPage::record_scan(const fs::path& target, std::int64_t files, bool stopped) {
    ScanEntry entry;
    const ScanRows& rows = scan_rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows.kind(row) == RowKind::threat || rows.kind(row) == RowKind::review) {
            entry.flagged.push_back(
                {path_to_text(rows.path(row)), std::string(rows.verdict(row)), rows.digest(row)});
        }
    }
    entry.date = local_time_text();
    entry.target = path_to_text(target);
    entry.files = files;
    for (const FlaggedItem& item : entry.flagged) {
        (item.status == THREAT ? entry.threats : entry.reviews) += 1;
    }
    entry.result = stopped ? "Stopped" : "Completed";
    entry.duration = 0;
    if (scan_started) {
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - *scan_started;
        entry.duration = rounded_seconds(elapsed.count());
    }
    if (entry.flagged.size() > MAX_FLAGGED) {
        entry.flagged.resize(MAX_FLAGGED);
    }
    append_scan_entry(entry);
    update_dashboard_stats(entry);
    shell_.scan_recorded();
}

}  // namespace velmora
