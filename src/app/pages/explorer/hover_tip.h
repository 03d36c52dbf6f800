#pragma once
// The header's tooltips: a small dark box with white text just below the widget, shown while the
// pointer is over it.

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace velmora {

class HoverTip : public QObject {
  public:
    // Attaches to `widget` and lives as long as it.
    HoverTip(QWidget* widget, const QString& label);
    QLabel* shown() const { return tip_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* widget_;
    QString label_;
    QPointer<QLabel> tip_;
};

}  // namespace velmora
