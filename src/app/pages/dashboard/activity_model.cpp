#include "app/pages/dashboard/activity_model.h"

#include <QBrush>
#include <QColor>
#include <iterator>

#include "app/window/theme.h"

namespace velmora {

int ActivityModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ActivityModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::size(ACTIVITY_COLUMNS));
}

namespace {

const QString& cell_text(const ActivityRow& row, int column) {
    switch (column) {
        case 0:
            return row.file;
        case 1:
            return row.status;
        default:
            return row.hash;
    }
}

}  // namespace

QVariant ActivityModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const ActivityRow& row = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            return cell_text(row, index.column());
        case Qt::ToolTipRole:
            // A tool tip that looks like markup is drawn as markup; a file may be named like a tag.
            return QStringLiteral("<p style='white-space:pre'>%1</p>")
                .arg(cell_text(row, index.column()).toHtmlEscaped());
        case Qt::ForegroundRole:
            if (row.verdict_tag) {
                if (row.status == QLatin1String("SAFE")) {
                    return QBrush(QColor(C::green));
                }
                if (row.status == QLatin1String("THREAT")) {
                    return QBrush(QColor(C::red));
                }
                if (row.status == QLatin1String("REVIEW")) {
                    return QBrush(QColor(C::amber));
                }
            }
            return {};
        case Qt::BackgroundRole:
            if (index.row() % 2 == 1) {
                return QBrush(QColor(ODD_ROW_BACKGROUND));
            }
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ActivityModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(ACTIVITY_COLUMNS[section].heading);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

void ActivityModel::stage(ActivityRow row) {
    staged_.push_back(std::move(row));
}

void ActivityModel::flush() {
    if (staged_.empty()) {
        return;
    }
    int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(staged_.size()) - 1);
    if (rows_.empty()) {
        rows_.swap(staged_);
    } else {
        rows_.insert(rows_.end(), std::make_move_iterator(staged_.begin()),
                     std::make_move_iterator(staged_.end()));
    }
    staged_.clear();
    endInsertRows();
}

void ActivityModel::clear() {
    staged_.clear();
    if (rows_.empty()) {
        return;
    }
    beginResetModel();
    rows_.clear();
    endResetModel();
}

QStringList ActivityModel::tags(int index) const {
    QStringList out;
    const ActivityRow& row = rows_[index];
    if (row.verdict_tag) {
        out << row.status;
    }
    out << (index % 2 == 1 ? QStringLiteral("odd") : QStringLiteral("even"));
    return out;
}

}  // namespace velmora
