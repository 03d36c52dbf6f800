/*
 * Keeps the merge paths in a QStringList, rejects a path equal as a string to one already listed,
 * ignores rows outside the list, and formats one numbered row per path.
 */
#include "app/pages/pdf/pdf_merge_list.h"

#include <QFileInfo>

namespace velmora {

void PdfMergeList::add(const QString& path) {
    if (!paths_.contains(path)) {
        paths_.append(path);
    }
}

void PdfMergeList::remove(int row) {
    if (row >= 0 && row < paths_.size()) {
        paths_.removeAt(row);
    }
}

std::optional<int> PdfMergeList::move(int row, int direction) {
    int target = row + direction;
    if (row < 0 || row >= paths_.size() || target < 0 || target >= paths_.size()) {
        return std::nullopt;
    }
    paths_.swapItemsAt(row, target);
    return target;
}

QStringList PdfMergeList::rows() const {
    QStringList rows;
    for (int i = 0; i < paths_.size(); ++i) {
        // Numbers start at 1 and only the file name is shown: "C:/a/x.pdf" at index 0 gives "1.
        // x.pdf".
        rows.append(QString::number(i + 1) + ".  " + QFileInfo(paths_[i]).fileName());
    }
    return rows;
}

}  // namespace velmora
