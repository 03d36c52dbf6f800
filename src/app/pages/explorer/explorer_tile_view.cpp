/*
 * Shows the entries as a wrapping grid of tiles in five columns. The view sets its grid cell to a
 * fifth of the viewport width and to the delegate's tile height, and does so again on every
 * resize. The delegate takes that cell as each tile's size and paints the entry's tile text
 * centred in it.
 */
#include "app/pages/explorer/explorer_tile_view.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "app/pages/explorer/explorer_entry_model.h"
#include "app/ui/theme.h"

namespace velmora {

// With a line spacing of 16: 2*5 + 2*10 + 3*16 = 78 pixels.
int ExplorerTileDelegate::tile_height(const QFont& font) {
    // The glyph and two lines of the name.
    return 2 * MARGIN + 2 * PAD_Y + 3 * QFontMetrics(font).lineSpacing();
}

QSize ExplorerTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // A tile fills its cell of the view's grid.
    if (auto* view = qobject_cast<const QListView*>(parent()); view && view->gridSize().isValid()) {
        return view->gridSize();
    }
    return {option.rect.width(), tile_height(option.font)};
}

void ExplorerTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    QRect tile = option.rect.adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN);
    bool hot = option.state & (QStyle::State_MouseOver | QStyle::State_Sunken);
    painter->fillRect(tile, QColor(hot ? WHITE_TEXT_SELECTION : "#d6e5f8"));
    painter->setPen(hot ? QColor(Qt::white) : option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    QRect text = tile.adjusted(PAD_X, PAD_Y, -PAD_X, -PAD_Y);
    // In a 160-pixel cell the tile is 150 wide, the text 134 and the wrap 125, so the name starts
    // 4 pixels in to stay centred.
    int wrap = std::min(WRAP, text.width());
    QRect area((text.width() - wrap) / 2 + text.left(), text.top(), wrap, text.height());
    painter->drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                      index.data(ExplorerEntryModel::TileTextRole).toString());
    painter->restore();
}

ExplorerTileView::ExplorerTileView(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the viewport width the same whether or not the tiles overflow, so the column width
    // does not change with a scroll bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::PointingHandCursor);
    setItemDelegate(new ExplorerTileDelegate(this));
    fit_columns();
}

void ExplorerTileView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    fit_columns();
}

void ExplorerTileView::fit_columns() {
    int width = std::max(COLUMNS, viewport()->width() / COLUMNS);
    QSize grid(width, ExplorerTileDelegate::tile_height(font()));
    // Setting the grid lays the items out again, so it is set only when the size changed.
    if (gridSize() != grid) {
        setGridSize(grid);
    }
}

}  // namespace velmora
