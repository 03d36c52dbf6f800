#pragma once
// The entries of the shown folder as a Qt list model, for both views: a view draws only the rows
// it shows, so a folder of ten thousand entries costs one model, not ten thousand widgets.

#include <QAbstractListModel>
#include <vector>

#include "common/ui_event.h"

namespace velmora {

class ExplorerEntryModel : public QAbstractListModel {
    Q_OBJECT
  public:
    // The tile's two lines: the glyph, then the name.
    static constexpr int TileTextRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    void set_entries(const std::vector<RemoteEntry>& entries);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    std::vector<QString> lines_;
    std::vector<QString> tiles_;
};

}  // namespace velmora
