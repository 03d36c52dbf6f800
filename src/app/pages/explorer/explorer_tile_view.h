#pragma once
// The tile view: five equally wide columns of tiles that follow the view's width. A list view in
// icon mode draws only the tiles in sight, whatever the number of entries.

#include <QListView>
#include <QStyledItemDelegate>

namespace velmora {

// One tile: the glyph above the name, centred and wrapped, on a light blue fill that turns
// "#1aa7dc" with white text under the pointer or while pressed.
class ExplorerTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Pixels around a tile inside its cell, inside a tile, and the wrap width of the name.
    static constexpr int MARGIN = 5, PAD_X = 8, PAD_Y = 10, WRAP = 125;
    static int tile_height(const QFont& font);
};

class ExplorerTileView : public QListView {
    Q_OBJECT
  public:
    static constexpr int COLUMNS = 5;
    explicit ExplorerTileView(QWidget* parent = nullptr);
    // The row and column of entry `index`: index div 5 and index mod 5.
    QRect tile_rect(int index) const { return visualRect(model()->index(index, 0)); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit_columns();
};

}  // namespace velmora
