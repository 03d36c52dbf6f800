/*
 * A table whose height follows its row count. The constructor fixes the headings, widths and
 * behaviour (read-only, whole-row selection, no grid, middle elision). add_row stores the row's
 * tags on each cell under a private role, and tags() reads them back from column 0. sizeHint turns
 * the visible row count into pixels, and the fixed vertical policy makes layouts use exactly that
 * height.
 */
#include "app/ui/report_table.h"

#include <QHeaderView>
#include <QScrollBar>

#include "app/ui/theme.h"

namespace velmora {
namespace {

// Used both as the hidden vertical header's fixed section size and in sizeHint, so the computed
// height matches the drawn rows.
constexpr int ROW_HEIGHT = 38;
constexpr int TAGS_ROLE = Qt::UserRole + 1;

}  // namespace

ReportTable::ReportTable(const std::vector<ReportColumn>& columns, int visible_rows, QWidget* parent)
    : QTableWidget(0, static_cast<int>(columns.size()), parent), visible_limit_(visible_rows) {
    QStringList headings;
    for (const ReportColumn& column : columns) {
        headings << column.heading;
    }
    setHorizontalHeaderLabels(headings);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    QHeaderView* header = horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        setColumnWidth(i, columns[i].width);
        // Only the first column takes the width a wider panel gives.
        header->setSectionResizeMode(i, i == 0 ? QHeaderView::Stretch : QHeaderView::Fixed);
    }
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table; the arrow keys move between its rows.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ReportTable::add_row(const QStringList& values, const QString& tag) {
    const int row = rowCount();
    insertRow(row);
    // Parity comes from the row's index at insertion: the first row (0) is "even" and the second
    // "odd".
    QStringList row_tags{row % 2 == 1 ? QStringLiteral("odd") : QStringLiteral("even")};
    if (!tag.isEmpty()) {
        row_tags << tag;
    }
    // Values past the column count are ignored, and missing ones leave the cell without an item. A
    // row given no values has no item in column 0, so tags() returns an empty list for it.
    for (int column = 0; column < columnCount() && column < values.size(); ++column) {
        auto* item = new QTableWidgetItem(values[column]);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setData(TAGS_ROLE, row_tags);
        if (row % 2 == 1) {
            item->setBackground(QColor(QLatin1String(ODD_ROW_BACKGROUND)));
        }
        // Any other tag is still stored but keeps the default text colour.
        if (tag == QLatin1String("THREAT")) {
            item->setForeground(QColor(QLatin1String(C_TEXT::red)));
        } else if (tag == QLatin1String("REVIEW")) {
            item->setForeground(QColor(QLatin1String(C_TEXT::amber)));
        }
        setItem(row, column, item);
    }
    // Tells the layout that the size hint changed, so the table grows by one row until the visible
    // limit is reached.
    updateGeometry();
}

QStringList ReportTable::tags(int row) const {
    const QTableWidgetItem* first = item(row, 0);
    return first != nullptr ? first->data(TAGS_ROLE).toStringList() : QStringList{};
}

int ReportTable::visible_rows() const {
    return std::min(visible_limit_, rowCount());
}

QSize ReportTable::sizeHint() const {
    int heading = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    // Example: a frame width of 1, a 30-pixel heading and 3 rows under a limit of 5 give 2 + 30 +
    // 3 * 38 = 146 pixels. A hidden header counts as 0.
    int height = 2 * frameWidth() + heading + visible_rows() * ROW_HEIGHT;
    return {QTableWidget::sizeHint().width(), height};
}

QSize ReportTable::minimumSizeHint() const {
    // The minimum height equals the hinted height, so a layout cannot squeeze the rows.
    return {QTableWidget::minimumSizeHint().width(), sizeHint().height()};
}

}  // namespace velmora
