#pragma once
// A table of the reports page: headings only, rows of fixed height, as tall as its rows up to a
// limit and scrolling beyond it. Rows carry tags: "odd" or "even" by position (odd rows have their
// own background) and optionally a verdict word that colours the text.

#include <QStringList>
#include <QTableWidget>
#include <vector>

namespace velmora {

struct ReportColumn {
    QString heading;
    int width;
};

class ReportTable : public QTableWidget {
    Q_OBJECT
  public:
    // At most `visible_rows` rows show at once.
    ReportTable(const std::vector<ReportColumn>& columns, int visible_rows, QWidget* parent);

    // Appends a row; `tag` is a verdict word (THREAT red, REVIEW amber) or empty.
    void add_row(const QStringList& values, const QString& tag = {});

    // The row's tags: "odd" or "even", then its own tag when it has one.
    QStringList tags(int row) const;

    // The rows that show without scrolling.
    int visible_rows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    int visible_limit_;
};

}  // namespace velmora
