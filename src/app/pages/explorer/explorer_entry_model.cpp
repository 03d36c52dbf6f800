/*
 * Turns a list of remote entries into two prepared strings per row: the list line and the tile
 * text, which is the glyph, a newline, then the name. It serves them as the display role and
 * TileTextRole. set_entries rebuilds both vectors inside a model reset, so every attached view
 * starts over from the new rows.
 */
#include "app/pages/explorer/explorer_entry_model.h"

#include "explorer/explorer_session.h"

namespace velmora {

void ExplorerEntryModel::set_entries(const std::vector<RemoteEntry>& entries) {
    beginResetModel();
    lines_.clear();
    tiles_.clear();
    lines_.reserve(entries.size());
    tiles_.reserve(entries.size());
    for (const auto& e : entries) {
        lines_.push_back(QString::fromStdString(explorer_entry_line(e)));
        tiles_.push_back(QString::fromStdString(explorer_entry_glyph(e.is_folder) + "\n" + e.name));
    }
    endResetModel();
}

int ExplorerEntryModel::rowCount(const QModelIndex& parent) const {
    // The model is a flat list, so a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant ExplorerEntryModel::data(const QModelIndex& index, int role) const {
    // A stale or foreign index past the end gives an empty variant instead of reading out of
    // range.
    if (!index.isValid() || index.row() >= static_cast<int>(lines_.size())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return lines_[static_cast<std::size_t>(index.row())];
    }
    if (role == TileTextRole) {
        return tiles_[static_cast<std::size_t>(index.row())];
    }
    return {};
}

}  // namespace velmora
