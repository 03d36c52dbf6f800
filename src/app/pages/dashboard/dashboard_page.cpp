// The dashboard: header with the status pill, the scan card, the three figures of the last scan and
// the activity table. Built once; the page area covers it while another page is shown.

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

#include "app/language/translation.h"
#include "app/pages/dashboard/activity_model.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/theme.h"
#include "platform/system_paths.h"
#include "scan/scanner.h"
#include "storage/report_history.h"

namespace velmora {
namespace {

// Plain text format means file or folder names given as text are never read as rich text.
QLabel* named_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// key builds the object names figure_<key> and stat_<key> and is the stat_labels entry. colour
// tints both the top strip and the value text.
struct Figure {
    const char* key;
    const char* caption;
    const char* initial;
    const char* colour;
};

// update_dashboard_stats and reset_dashboard_stats look up these three keys by name. The initial
// texts and colours match what reset_dashboard_stats restores.
const Figure FIGURES[] = {
    {"threats", "ANCAMAN TERDETEKSI", "0", C_TEXT::green},
    {"files", "FILE DIPERIKSA", "0", C_TEXT::blue},
    {"last", "TERAKHIR DIPINDAI", "Belum ada", C::muted},
};

}  // namespace

// Scans start out aimed at the user's home folder.
DashboardPage::DashboardPage(Shell& shell) : Page(shell), scan_target(home_dir()) {}

DashboardPage::~DashboardPage() = default;

void DashboardPage::build(QWidget* content, QVBoxLayout* column) {
    auto* dashboard = new QWidget(content);
    dashboard->setObjectName(QStringLiteral("dashboard"));
    // With retainSizeWhenHidden, hiding the dashboard through set_covered keeps its place in the
    // column, so the surrounding layout does not shift.
    QSizePolicy keeps_place = dashboard->sizePolicy();
    keeps_place.setRetainSizeWhenHidden(true);
    dashboard->setSizePolicy(keeps_place);
    root = dashboard;
    auto* layout = new QVBoxLayout(dashboard);
    layout->setContentsMargins(38, 0, 38, 0);
    layout->setSpacing(0);
    column->addWidget(dashboard, 1);

    // 1. Header row.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 32, 0, 14);
    header->addWidget(named_label(QStringLiteral("Security overview"), "dashboard_title", dashboard));
    header->addStretch(1);
    // The status is set before the label is built because the label takes its first text from
    // shell_.status_text().
    shell_.set_status(QStringLiteral("◈  Device protected"));
    status_label = named_label(shell_.status_text(), "status_pill", dashboard);
    mark_observable(status_label);
    // File, folder and drive names appear in it as they are, never read as markup.
    status_label->setTextFormat(Qt::PlainText);
    // Long status texts are cut at the view's edge instead of widening the whole dashboard.
    status_label->setMinimumWidth(1);
    header->addWidget(status_label, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    // 2. Scan card.
    scan_card = new QFrame(dashboard);
    scan_card->setObjectName(QStringLiteral("scan_card"));
    auto* card_row = new QHBoxLayout(scan_card);
    card_row->setContentsMargins(1, 1, 1, 1);
    card_row->setSpacing(0);
    auto* stripe = new QFrame(scan_card);
    stripe->setObjectName(QStringLiteral("scan_stripe"));
    stripe->setFixedWidth(4);
    card_row->addWidget(stripe);

    auto* left = new QHBoxLayout();
    left->setContentsMargins(25, 22, 25, 22);
    left->setSpacing(17);
    auto* badge = named_label(QStringLiteral("✓"), "scan_badge", scan_card);
    badge->setAlignment(Qt::AlignCenter);
    QFontMetrics badge_metrics(ui_font(25, true));
    // The badge box is as wide as "000" and as tall as the 25-point bold font. The check mark is
    // centred in a box of fixed size whatever its own glyph width.
    badge->setFixedSize(badge_metrics.horizontalAdvance(QStringLiteral("000")), badge_metrics.height());
    left->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    // The card's texts give way first when the window is narrow, so the buttons stay in view.
    auto* headline = named_label(QStringLiteral("Perangkat Anda aman"), "scan_headline", scan_card);
    headline->setMinimumWidth(1);
    texts->addWidget(headline);
    texts->addSpacing(5);
    auto* subline = named_label(QStringLiteral("Proteksi dasar aktif dan siap memeriksa ancaman."),
                                "scan_subline", scan_card);
    subline->setWordWrap(true);
    texts->addWidget(subline);
    progress_frame = new QFrame(scan_card);
    progress_frame->setObjectName(QStringLiteral("progress_frame"));
    auto* progress_box = new QVBoxLayout(progress_frame);
    progress_box->setContentsMargins(2, 2, 2, 2);
    progress = new QProgressBar(progress_frame);
    progress->setTextVisible(false);
    progress->setRange(0, 1);
    progress_box->addWidget(progress);
    texts->addSpacing(10);
    texts->addWidget(progress_frame);
    texts->addStretch(1);
    left->addLayout(texts, 1);
    card_row->addLayout(left, 1);

    auto* right = new QHBoxLayout();
    right->setContentsMargins(25, 24, 25, 24);
    right->setSpacing(0);
    scan_indicator = named_label(QString(), "scan_indicator", scan_card);
    mark_observable(scan_indicator);
    right->addWidget(scan_indicator);
    right->addSpacing(8);
    scan_button = new QPushButton(QStringLiteral("▶  Scan sekarang"), scan_card);
    scan_button->setObjectName(QStringLiteral("scan_button"));
    set_variant(scan_button, "Primary");
    scan_button->setCursor(Qt::PointingHandCursor);
    connect(scan_button, &QPushButton::clicked, this, [this] { _on_scan_button(); });
    right->addSpacing(5);
    right->addWidget(scan_button);
    right->addSpacing(10);
    choose_button = new QPushButton(QStringLiteral("Pilih folder"), scan_card);
    choose_button->setObjectName(QStringLiteral("choose_button"));
    set_variant(choose_button, "Ghost");
    choose_button->setCursor(Qt::PointingHandCursor);
    connect(choose_button, &QPushButton::clicked, this, [this] { choose(); });
    right->addWidget(choose_button);
    right->addSpacing(5);
    card_row->addLayout(right);

    auto* card_holder = new QVBoxLayout();
    card_holder->setContentsMargins(0, 8, 0, 8);
    card_holder->addWidget(scan_card);
    layout->addLayout(card_holder);

    // 3. Figures.
    auto* figures = new QHBoxLayout();
    figures->setContentsMargins(0, 18, 0, 8);
    figures->setSpacing(12);
    for (const Figure& figure : FIGURES) {
        auto* box = new QFrame(dashboard);
        set_role(box, "figure");
        box->setObjectName(QStringLiteral("figure_%1").arg(QLatin1String(figure.key)));
        auto* box_column = new QVBoxLayout(box);
        box_column->setContentsMargins(1, 1, 1, 1);
        box_column->setSpacing(0);
        auto* top = new QFrame(box);
        top->setFixedHeight(3);
        top->setStyleSheet(QStringLiteral("background: %1; border: 0;").arg(QLatin1String(figure.colour)));
        box_column->addWidget(top);
        auto* caption = new QLabel(QString::fromUtf8(figure.caption), box);
        caption->setTextFormat(Qt::PlainText);
        set_role(caption, "figure_caption");
        caption->setContentsMargins(17, 12, 0, 2);
        box_column->addWidget(caption);
        auto* value = new QLabel(QString::fromUtf8(figure.initial), box);
        value->setTextFormat(Qt::PlainText);
        set_role(value, "figure_value");
        value->setObjectName(QStringLiteral("stat_%1").arg(QLatin1String(figure.key)));
        value->setContentsMargins(17, 0, 0, 15);
        set_text_colour(value, QLatin1String(figure.colour));
        // A minimum width of 1 lets a long value be cut instead of widening its figure box.
        value->setMinimumWidth(1);
        box_column->addWidget(value);
        stat_labels[figure.key] = value;
        figures->addWidget(box, 1);
    }
    layout->addLayout(figures);

    // 4. Activity.
    auto* heading = named_label(QStringLiteral("Aktivitas pemindaian"), "activity_heading", dashboard);
    heading->setContentsMargins(0, 17, 0, 9);
    layout->addWidget(heading);
    auto* frame = new QFrame(dashboard);
    frame->setObjectName(QStringLiteral("activity_frame"));
    auto* frame_box = new QVBoxLayout(frame);
    frame_box->setContentsMargins(1, 1, 1, 1);
    // The model's parent is the dashboard widget, so Qt deletes it together with the dashboard.
    activity = new ActivityModel(dashboard);
    table = new QTableView(frame);
    table->setObjectName(QStringLiteral("activity_table"));
    table->setModel(activity);
    table->verticalHeader()->hide();
    // Fixed mode keeps every row at 38 pixels instead of sizing rows to their contents.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(38);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // Widths come from ACTIVITY_COLUMNS (510, 130, 220). The last column also stretches to fill
    // the remaining width.
    for (int column_index = 0; column_index < static_cast<int>(std::size(ACTIVITY_COLUMNS)); ++column_index) {
        table->setColumnWidth(column_index, ACTIVITY_COLUMNS[column_index].width);
    }
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table; the arrow keys move between its rows.
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    // Middle elision keeps both the start and the file name end of a long path visible.
    table->setTextElideMode(Qt::ElideMiddle);
    table->setMinimumHeight(200);
    frame_box->addWidget(table);
    layout->addWidget(frame, 1);

    // 5. The progress frame shows only while a scan runs.
    progress_frame->hide();

    // This must follow the figure loop, since update_dashboard_stats does nothing while
    // stat_labels is empty. With no saved scans, the initial figures stay.
    ReportHistory history = load_report_history();
    if (!history.scans.empty()) {
        update_dashboard_stats(history.scans.back());
    }
}

void DashboardPage::show_status(const QString& text) {
    // Before build has run there is no label, and the text is dropped.
    if (status_label != nullptr) {
        status_label->setText(text);
    }
}

void DashboardPage::set_covered(bool covered) {
    if (root != nullptr) {
        root->setVisible(!covered);
    }
}

void DashboardPage::show() {
    // The page area is hidden first, then the dashboard is uncovered in the space it kept.
    shell_.hide_page_area();
    set_covered(false);
    shell_.set_status(english() ? QStringLiteral("Security overview active")
                                : QStringLiteral("Ringkasan keamanan aktif"));
    schedule_translation();
}

void DashboardPage::update_dashboard_stats(const ScanEntry& scan) {
    if (stat_labels.empty()) {
        return;
    }
    QLabel* threats = stat_labels["threats"];
    threats->setText(QString::number(scan.threats));
    // The threat count turns red for any count above 0 and green at 0.
    set_text_colour(threats, QLatin1String(scan.threats > 0 ? C_TEXT::red : C_TEXT::green));
    stat_labels["files"]->setText(QString::number(scan.files));
    QLabel* last = stat_labels["last"];
    // Only the first 16 characters of scan.date are shown; a 19-character text loses its last 3.
    last->setText(QString::fromStdString(scan.date).left(16));
    set_text_colour(last, QLatin1String(C::ink));
}

void DashboardPage::reset_dashboard_stats() {
    if (stat_labels.empty()) {
        return;
    }
    stat_labels["threats"]->setText(QStringLiteral("0"));
    set_text_colour(stat_labels["threats"], QLatin1String(C_TEXT::green));
    stat_labels["files"]->setText(QStringLiteral("0"));
    set_text_colour(stat_labels["files"], QLatin1String(C_TEXT::blue));
    // Unlike the initial text set in build, the "last" text here passes through shown().
    stat_labels["last"]->setText(shown(QStringLiteral("Belum ada")));
    set_text_colour(stat_labels["last"], QLatin1String(C::muted));
}

}  // namespace velmora
