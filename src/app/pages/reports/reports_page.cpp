/*
 * Builds the reports page from the stored report history each time it is shown: a header with
 * export and clear buttons, a summary line, a figures strip and three tables. The tables are the
 * last scan's flagged files, the scans and the protection events, the last two newest first. Every
 * text is picked between two language forms using english(). The flagged table and a copy of its
 * items are kept as members, so quarantine_from_report can map selected rows back to items. The
 * button actions run queued; quarantining and clearing end by having the shell show the report
 * page again.
 */
#include "app/pages/reports/reports_page.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/dialogs.h"
#include "app/ui/page_kit.h"
#include "app/ui/report_table.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/path_text.h"
#include "common/time_text.h"
#include "platform/system_paths.h"
#include "storage/json_file.h"
#include "storage/quarantine.h"
#include "storage/report_export.h"
#include "storage/report_history.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

// Passed as the height argument of every ReportTable this page builds.
constexpr int VISIBLE_ROWS = 6;
// Used as the title of every dialog opened from this page, through shown().
const QString REPORT_TITLE = QStringLiteral("Laporan");

// The text of the chosen language, from its two forms.
QString pick(bool english, const char* indonesian, const char* in_english) {
    // Both forms are UTF-8 literals; `english` is read once per show from english().
    return QString::fromUtf8(english ? in_english : indonesian);
}

// Only "Completed" and "Stopped" have two forms; any other stored result is shown as it is.
QString result_text(const std::string& result, bool english) {
    if (result == "Completed") {
        return pick(english, "Selesai", "Completed");
    }
    if (result == "Stopped") {
        return pick(english, "Dihentikan", "Stopped");
    }
    return qtext(result);
}

// Only in English do the quarantine and restore kinds get English names. Any other kind, and every
// kind in the other language, is shown as stored.
QString event_kind_text(const std::string& kind, bool english) {
    if (english && kind == EVENT_QUARANTINE) {
        return QStringLiteral("Quarantine");
    }
    if (english && kind == EVENT_RESTORE) {
        return QStringLiteral("Restore");
    }
    return qtext(kind);
}

// A layout holding one widget with the given margins.
QHBoxLayout* with_margins(QWidget* widget, int left, int top, int right, int bottom) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(left, top, right, bottom);
    row->addWidget(widget);
    return row;
}

// Callers must check `table` before use: table_panel leaves it null when there are no rows.
// `layout` is returned so a caller can add widgets below the table.
struct TablePanel {
    QFrame* panel = nullptr;
    QVBoxLayout* layout = nullptr;
    ReportTable* table = nullptr;  // none when there are no rows
};

// The tag goes to add_row alongside the values. Flagged rows use their status as the tag; the scan
// and event rows leave it empty.
struct TableRow {
    QStringList values;
    QString tag;
};

// One titled table panel; without rows, the empty text instead of the table.
TablePanel table_panel(QWidget* parent, const char* name, const QString& title,
                       const std::vector<ReportColumn>& columns, const std::vector<TableRow>& rows,
                       int height, const QString& empty_text) {
    TablePanel built;
    built.panel = new QFrame(parent);
    built.panel->setObjectName(QStringLiteral("%1_panel").arg(QLatin1String(name)));
    set_role(built.panel, "card");
    built.layout = new QVBoxLayout(built.panel);
    built.layout->setContentsMargins(0, 0, 0, 0);
    built.layout->setSpacing(0);
    built.layout->addLayout(with_margins(role_label(title, "panel_title", built.panel), 20, 14, 20, 8));
    // This early return is what leaves `table` null, so a panel has either the empty text or a
    // table, never both.
    if (rows.empty()) {
        QLabel* empty = role_label(empty_text, "description", built.panel);
        empty->setObjectName(QStringLiteral("%1_empty").arg(QLatin1String(name)));
        built.layout->addLayout(with_margins(empty, 20, 0, 20, 16));
        return built;
    }
    built.table = new ReportTable(columns, height, built.panel);
    built.table->setObjectName(QStringLiteral("%1_table").arg(QLatin1String(name)));
    for (const TableRow& row : rows) {
        built.table->add_row(row.values, row.tag);
    }
    built.layout->addLayout(with_margins(built.table, 20, 0, 20, 14));
    return built;
}

}  // namespace

ReportsPage::ReportsPage(Shell& shell) : Page(shell) {}

void ReportsPage::show() {
    QVBoxLayout* page_layout = begin_page();
    QWidget* page = area();
    const bool en = english();
    ReportHistory history = load_report_history();
    // `last` is the history's final entry and points into the local `history`, so it is valid only
    // during show. For that reason the flagged items are copied into report_flagged further down.
    const ScanEntry* last = history.scans.empty() ? nullptr : &history.scans.back();

    // Header row.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(38, 32, 38, 6);
    QLabel* title = page_title(pick(en, "Laporan keamanan", "Security report"), page);
    title->setObjectName(QStringLiteral("report_title"));
    header->addWidget(title);
    header->addStretch(1);
    auto* export_button = new QPushButton(pick(en, "Ekspor laporan", "Export report"), page);
    export_button->setObjectName(QStringLiteral("report_export"));
    set_variant(export_button, "Primary");
    export_button->setCursor(Qt::PointingHandCursor);
    // Queued, so the export dialogs open after the click has been fully handled.
    connect(
        export_button, &QPushButton::clicked, this, [this] { export_report(); }, Qt::QueuedConnection);
    header->addWidget(export_button, 0, Qt::AlignVCenter);
    header->addSpacing(8);
    auto* clear_button = new QPushButton(pick(en, "Hapus riwayat", "Clear history"), page);
    clear_button->setObjectName(QStringLiteral("report_clear"));
    set_variant(clear_button, "Ghost");
    clear_button->setCursor(Qt::PointingHandCursor);
    // Queued: the page, this button included, is rebuilt afterwards.
    connect(
        clear_button, &QPushButton::clicked, this, [this] { clear_report_history(); }, Qt::QueuedConnection);
    header->addWidget(clear_button, 0, Qt::AlignVCenter);
    page_layout->addLayout(header);

    // Summary line.
    QString summary;
    // Example: with en set, the line reads "Last scan: <date> • <target> • Completed in 12 s",
    // where result_text translates the stored result.
    if (last != nullptr) {
        summary = en ? QStringLiteral("Last scan: %1 • %2 • %3 in %4 s")
                     : QStringLiteral("Pemindaian terakhir: %1 • %2 • %3 dalam %4 detik");
        summary = summary.arg(qtext(last->date), qtext(last->target), result_text(last->result, en),
                              QString::number(last->duration));
    } else {
        summary = pick(en, "Belum ada pemindaian. Jalankan scan dari Dashboard untuk membuat laporan.",
                       "No scans yet. Run a scan from the Dashboard to build the report.");
    }
    QLabel* summary_label = role_label(summary, "summary", page);
    summary_label->setObjectName(QStringLiteral("report_summary"));
    summary_label->setTextFormat(Qt::PlainText);  // the target folder's name as it is
    summary_label->setWordWrap(true);
    summary_label->setMaximumWidth(820);
    auto* summary_row = new QHBoxLayout();
    summary_row->setContentsMargins(38, 0, 38, 16);
    summary_row->addWidget(summary_label, 1);  // wraps at 820 px, not at its own preferred width
    summary_row->addStretch(0);
    page_layout->addLayout(summary_row);

    // Figures strip.
    auto* strip = new QFrame(page);
    strip->setObjectName(QStringLiteral("report_figures"));
    set_role(strip, "card");
    auto* boxes = new QHBoxLayout(strip);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(0);
    struct Figure {
        const char* key;
        QString caption;
        std::int64_t value;
        const char* colour;
    };
    // Without a scan, every figure from the last scan is 0. Threats and reviews turn red or amber
    // only when above zero; for example threats = 2 shows in red, and 0 in green.
    const std::int64_t threats = last ? last->threats : 0;
    const std::int64_t reviews = last ? last->reviews : 0;
    const Figure figures[] = {
        {"files", pick(en, "FILE DIPERIKSA", "FILES SCANNED"), last ? last->files : 0, C_TEXT::blue},
        {"threats", pick(en, "ANCAMAN TERDETEKSI", "THREATS DETECTED"), threats,
         threats > 0 ? C_TEXT::red : C_TEXT::green},
        {"reviews", pick(en, "PERLU DITINJAU", "NEEDS REVIEW"), reviews,
         reviews > 0 ? C_TEXT::amber : C_TEXT::green},
        {"quarantine", pick(en, "DI KARANTINA", "IN QUARANTINE"),
         static_cast<std::int64_t>(load_quarantine_index().size()), C_TEXT::blue},
        {"scans", pick(en, "TOTAL PEMINDAIAN", "TOTAL SCANS"),
         static_cast<std::int64_t>(history.scans.size()), C::muted},
    };
    // Each figure gets stretch 1, so the five columns share the strip's width equally.
    for (const Figure& figure : figures) {
        auto* box = new QVBoxLayout();
        box->setContentsMargins(18, 20, 18, 20);
        box->setSpacing(6);
        box->addWidget(role_label(figure.caption, "stat_caption", strip));
        QLabel* value = role_label(QString::number(figure.value), "report_figure_value", strip);
        value->setObjectName(QStringLiteral("report_figure_%1").arg(QLatin1String(figure.key)));
        set_text_colour(value, QLatin1String(figure.colour));
        box->addWidget(value);
        boxes->addLayout(box, 1);
    }
    page_layout->addLayout(with_margins(strip, 38, 0, 38, 0));

    // Flagged files of the last scan.
    std::vector<TableRow> flagged_rows;
    if (last != nullptr) {
        for (const FlaggedItem& item : last->flagged) {
            std::error_code ec;
            // The path is checked now, not at scan time. A failing check counts as absent because
            // of the error_code, so the row shows "Moved".
            bool present = fs::exists(path_from_text(item.path), ec);
            flagged_rows.push_back(
                {{qtext(item.path), qtext(item.status),
                  present ? pick(en, "Masih ada", "Still present") : pick(en, "Sudah dipindah", "Moved")},
                 qtext(item.status)});
        }
    }
    TablePanel flagged = table_panel(
        page, "report_flagged",
        pick(en, "File bermasalah dari pemindaian terakhir", "Flagged files from the last scan"),
        {{QStringLiteral("FILE"), 560}, {QStringLiteral("STATUS"), 110}, {pick(en, "KONDISI", "STATE"), 130}},
        flagged_rows, VISIBLE_ROWS,
        pick(en, "Tidak ada ancaman atau file yang perlu ditinjau.",
             "No threats or files that need review."));
    // Assigned even when it is null, so quarantine_from_report finds no selection when the last
    // scan flagged nothing.
    report_flagged_view = flagged.table;
    if (flagged.table != nullptr) {
        // Rows were added in the same order as last->flagged, so table row i is report_flagged[i].
        // The copy outlives the local history that `last` points into.
        report_flagged = last->flagged;
        auto* quarantine_button =
            new QPushButton(pick(en, "Karantina file terpilih", "Quarantine selected files"), flagged.panel);
        quarantine_button->setObjectName(QStringLiteral("report_quarantine"));
        set_variant(quarantine_button, "Danger");
        quarantine_button->setCursor(Qt::PointingHandCursor);
        connect(
            quarantine_button, &QPushButton::clicked, this, [this] { quarantine_from_report(); },
            Qt::QueuedConnection);
        auto* button_row = new QHBoxLayout();
        button_row->setContentsMargins(20, 0, 20, 16);
        button_row->addWidget(quarantine_button);
        button_row->addStretch(1);
        flagged.layout->addLayout(button_row);
    }
    page_layout->addLayout(with_margins(flagged.panel, 38, 18, 38, 0));

    // Scans, newest first.
    std::vector<TableRow> scan_rows;
    // Iterated in reverse because the history keeps the oldest scan first; the events below are
    // handled the same way.
    for (auto scan = history.scans.rbegin(); scan != history.scans.rend(); ++scan) {
        scan_rows.push_back(
            {{qtext(scan->target), qtext(scan->date), QString::number(scan->files),
              QString::number(scan->threats), QString::number(scan->reviews), result_text(scan->result, en)},
             {}});
    }
    TablePanel scans = table_panel(page, "report_scans", pick(en, "Riwayat pemindaian", "Scan history"),
                                   {{pick(en, "LOKASI", "LOCATION"), 280},
                                    {pick(en, "WAKTU", "TIME"), 150},
                                    {QStringLiteral("FILE"), 60},
                                    {pick(en, "ANCAMAN", "THREATS"), 85},
                                    {pick(en, "TINJAU", "REVIEW"), 75},
                                    {pick(en, "HASIL", "RESULT"), 100}},
                                   scan_rows, VISIBLE_ROWS,
                                   pick(en, "Riwayat pemindaian masih kosong.", "Scan history is empty."));
    page_layout->addLayout(with_margins(scans.panel, 38, 18, 38, 0));

    // Protection events, newest first.
    std::vector<TableRow> event_rows;
    for (auto event = history.events.rbegin(); event != history.events.rend(); ++event) {
        event_rows.push_back(
            {{qtext(event->detail), qtext(event->date), event_kind_text(event->kind, en)}, {}});
    }
    TablePanel events_panel = table_panel(
        page, "report_events", pick(en, "Aktivitas perlindungan", "Protection activity"),
        {{QStringLiteral("DETAIL"), 440}, {pick(en, "WAKTU", "TIME"), 150}, {pick(en, "JENIS", "TYPE"), 120}},
        event_rows, VISIBLE_ROWS,
        pick(en, "Belum ada aktivitas real-time, USB, ransomware, atau karantina.",
             "No real-time, USB, ransomware, or quarantine activity yet."));
    page_layout->addLayout(with_margins(events_panel.panel, 38, 18, 38, 0));

    page_layout->addSpacing(24);
    page_layout->addStretch(1);
}

// Selected rows are sorted into table order and checked against report_flagged. Each kept row
// becomes a QuarantineItem made of its path and sha256. With no usable selection, an info dialog
// shows and nothing is offered.
void ReportsPage::quarantine_from_report() {
    std::vector<int> rows;
    if (report_flagged_view) {
        for (const QModelIndex& index : report_flagged_view->selectionModel()->selectedRows()) {
            rows.push_back(index.row());
        }
    }
    std::sort(rows.begin(), rows.end());  // table order, whatever order they were picked in
    std::vector<QuarantineItem> chosen;
    for (int row : rows) {
        // Skips a row beyond the copied list, so only rows that have an item are offered.
        if (row < static_cast<int>(report_flagged.size())) {
            const FlaggedItem& item = report_flagged[row];
            chosen.emplace_back(path_from_text(item.path), item.sha256);
        }
    }
    if (chosen.empty()) {
        dialogs().show_info(window(), shown(REPORT_TITLE),
                            shown(QStringLiteral("Pilih file di tabel terlebih dahulu.")));
        return;
    }
    shell_.offer_quarantine(chosen, shown(REPORT_TITLE));
    // Rebuilds the page so the STATE column and the quarantine figure show what was moved.
    shell_.show_report();
}

// Reads the history fresh rather than using what the page shows. When it holds neither scans nor
// events, only an info dialog appears. The proposed name is placed in the home folder and uses the
// first 13 characters of compact_stamp().
void ReportsPage::export_report() {
    ReportHistory history = load_report_history();
    if (history.scans.empty() && history.events.empty()) {
        dialogs().show_info(window(), shown(REPORT_TITLE),
                            shown(QStringLiteral("Belum ada data untuk diekspor.")));
        return;
    }
    QString proposed =
        QStringLiteral("velmora-Secure-Report-%1.csv").arg(qtext(compact_stamp().substr(0, 13)));
    QString chosen =
        dialogs().save_file(window(), shown(QStringLiteral("Ekspor laporan")),
                            qpath(home_dir() / path_of(proposed)), QStringLiteral("CSV (Excel) (*.csv)"));
    if (chosen.isEmpty()) {
        return;
    }
    fs::path target = path_of(chosen);
    // Example: "report" becomes "report.csv", while "report.txt" keeps its own extension.
    if (!target.has_extension()) {
        target += ".csv";  // the default extension, as the dialog promises
    }
    // A write failure shows the error text and returns before the success dialog; a success names
    // the saved path.
    try {
        export_report_csv(target, history);
    } catch (const std::exception& error) {
        dialogs().show_error(
            window(), shown(REPORT_TITLE),
            shown(QStringLiteral("Gagal menyimpan laporan:\n%1")).arg(qtext(error_text(error))));
        return;
    }
    dialogs().show_info(window(), shown(REPORT_TITLE),
                        shown(QStringLiteral("Laporan disimpan:\n%1")).arg(qpath(target)));
}

// Nothing changes unless the user confirms.
void ReportsPage::clear_report_history() {
    if (!dialogs().ask_yes_no(
            window(), shown(REPORT_TITLE),
            shown(QStringLiteral("Hapus semua riwayat pemindaian dan aktivitas perlindungan?\nFile di "
                                 "karantina tidak ikut dihapus.")))) {
        return;
    }
    // Only the report history is replaced with an empty one; the quarantine index is left
    // untouched, so the quarantine figure keeps its count after the page is shown again.
    save_report_history(ReportHistory{});
    shell_.history_cleared();
    shell_.show_report();
}

}  // namespace velmora
