/*
 * Serves the dashboard's scan activity to a Qt table view from a compact ScanRows store. Results
 * and errors are staged into the store, and the view learns of them only when flush() announces
 * every waiting row with one insert. shown_ counts the rows the view knows, and every query is
 * checked against that count. Cell texts, colours and stripes are built from the store each time a
 * role is asked for. row() and tags() give the same texts outside the view.
 */
#include "app/pages/dashboard/activity_model.h"

#include <QBrush>
#include <QColor>
#include <iterator>
#include <string>
#include <string_view>

#include "app/ui/text_convert.h"
#include "app/ui/theme.h"

namespace velmora {
namespace {

// The explicit length lets a string_view that is not null-terminated be read correctly.
QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Reporting shown_ instead of the store's size keeps staged rows invisible until flush. A valid
// parent gets 0 because the table has no child rows.
int ActivityModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

int ActivityModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(std::size(ACTIVITY_COLUMNS));
}

QString ActivityModel::_cell_text(int index, int column) const {
    auto row = static_cast<std::size_t>(index);
    switch (column) {
        case 0:
            return qpath(rows_.path(row));
        case 1:
            return text_of(rows_.verdict(row));
        default:
            if (rows_.is_error(row)) {
                return text_of(rows_.error(row));
            }
            // A 64-character hex digest shows as its first 16 characters and "…". substr clamps,
            // so a shorter digest is shown whole.
            return text_of(std::string_view(rows_.digest(row)).substr(0, 16)) + QStringLiteral("…");
    }
}

ActivityRow ActivityModel::row(int index) const {
    // The fourth field is false for error rows; tags() gives those rows only the stripe tag.
    return {_cell_text(index, 0), _cell_text(index, 1), _cell_text(index, 2),
            !rows_.is_error(static_cast<std::size_t>(index))};
}

QVariant ActivityModel::data(const QModelIndex& index, int role) const {
    // Rows staged but not yet flushed are refused here, just as rowCount hides them.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return _cell_text(index.row(), index.column());
        case Qt::ToolTipRole:
            // A tool tip that looks like markup is drawn as markup; a file may be named like a tag.
            return QStringLiteral("<p style='white-space:pre'>%1</p>")
                .arg(_cell_text(index.row(), index.column()).toHtmlEscaped());
        case Qt::ForegroundRole:
            switch (rows_.kind(static_cast<std::size_t>(index.row()))) {
                case RowKind::safe:
                    return QBrush(QColor(C_TEXT::green));
                case RowKind::threat:
                    return QBrush(QColor(C_TEXT::red));
                case RowKind::review:
                    return QBrush(QColor(C_TEXT::amber));
                // Other row kinds get no brush, so the view's default text colour applies.
                default:
                    return {};
            }
        case Qt::BackgroundRole:
            // Rows 1, 3, 5 and so on get the stripe background, matching the "odd" tag from
            // tags().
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

void ActivityModel::stage_result(const std::filesystem::path& path, std::string_view verdict,
                                 std::string_view digest) {
    rows_.add_result(path, verdict, digest);
}

void ActivityModel::stage_error(const std::filesystem::path& path, std::string_view error) {
    rows_.add_error(path, error);
}

void ActivityModel::flush() {
    if (shown_ == rows_.size()) {
        // Nothing is waiting, and calling beginInsertRows with the last row before the first would
        // be invalid.
        return;
    }
    // For example, with shown_ at 10 and 14 stored rows, rows 10 to 13 are announced. shown_ is
    // raised between begin and end so rowCount already reports 14 when the view updates.
    beginInsertRows({}, static_cast<int>(shown_), static_cast<int>(rows_.size()) - 1);
    shown_ = rows_.size();
    endInsertRows();
}

void ActivityModel::clear() {
    // The view has no rows to reset, so staged rows are dropped without notifying it.
    if (shown_ == 0) {
        rows_.clear();
        return;
    }
    beginResetModel();
    rows_.clear();
    shown_ = 0;
    endResetModel();
}

QStringList ActivityModel::tags(int index) const {
    QStringList out;
    if (!rows_.is_error(static_cast<std::size_t>(index))) {
        out << _cell_text(index, 1);
    }
    out << (index % 2 == 1 ? QStringLiteral("odd") : QStringLiteral("even"));
    return out;
}

}  // namespace velmora
