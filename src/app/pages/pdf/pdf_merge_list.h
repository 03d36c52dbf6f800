#pragma once
// The merge list: full paths in merge order, no two equal, and the rows the list box shows.

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

class PdfMergeList {
  public:
    // Appends a path not yet in the list; a path already present is not added again.
    void add(const QString& path);
    // Removes the entry at `row`; a row outside the list changes nothing.
    void remove(int row);
    // Swaps the entry at `row` with its neighbour in `direction` (-1 up, +1 down) and returns the
    // neighbour's row, which becomes the selected one; nothing when either row lies outside the list.
    std::optional<int> move(int row, int direction);
    void clear() { paths_.clear(); }

    const QStringList& paths() const { return paths_; }
    // One row per entry: "{n}.  {file name}".
    QStringList rows() const;

  private:
    QStringList paths_;
};

}  // namespace velmora
