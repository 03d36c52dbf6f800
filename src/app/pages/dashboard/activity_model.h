#pragma once
// The dashboard's activity table: one row per scanned file, appended in batches and never re-sorted.
// Rows are striped ("even", then "odd" with its own background) and coloured by verdict. The rows
// are kept compactly; their texts are made only when a row is drawn.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "app/pages/dashboard/scan_rows.h"

namespace velmora {

// A row's texts as the table shows them.
struct ActivityRow {
    QString file;
    QString status;           // the verdict word, or ERROR
    QString hash;             // the digest's first 16 characters and "…", or the error text
    bool verdict_tag = true;  // false for error rows: they have only the stripe tag
};

class ActivityModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows wait, kept but not shown, until flush() inserts them all at once.
    void stage_result(const std::filesystem::path& path, std::string_view verdict, std::string_view digest);
    void stage_error(const std::filesystem::path& path, std::string_view error);
    void flush();
    void clear();

    // Every row of the scan, those still waiting included.
    const ScanRows& rows() const { return rows_; }
    ActivityRow row(int index) const;
    // The row's tags: the verdict word (result rows) and "odd" or "even".
    QStringList tags(int index) const;

  private:
    QString _cell_text(int index, int column) const;

    ScanRows rows_;
    std::size_t shown_ = 0;  // rows_ before this one are in the table
};

// The columns: key, heading and width.
struct ActivityColumn {
    const char* key;
    const char* heading;
    int width;
};
inline constexpr ActivityColumn ACTIVITY_COLUMNS[] = {
    {"file", "FILE", 510}, {"status", "STATUS", 130}, {"hash", "SHA-256", 220}};

}  // namespace velmora
