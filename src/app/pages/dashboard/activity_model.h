#pragma once
// The dashboard's activity table: one row per scanned file, appended in batches and never re-sorted.
// Rows are striped ("even", then "odd" with its own background) and coloured by verdict.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <vector>

namespace velmora {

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

    // Rows wait here until flush() inserts them all at once.
    void stage(ActivityRow row);
    void flush();
    void clear();

    const ActivityRow& row(int index) const { return rows_[index]; }
    // The row's tags: the verdict word (result rows) and "odd" or "even".
    QStringList tags(int index) const;

  private:
    std::vector<ActivityRow> rows_;
    std::vector<ActivityRow> staged_;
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
