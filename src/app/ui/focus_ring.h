#pragma once
// The keyboard's focus ring. The flat looks draw no focus of their own, so that a click changes no
// pixel; once the user works with the keys, a ring in the theme's colours marks the control that has
// the focus, until the mouse is pressed again.

#include <QObject>
#include <QPointer>

class QWidget;

namespace velmora {

class FocusRing : public QObject {
  public:
    // Marks the focus inside `owner` and the windows that belong to it.
    explicit FocusRing(QWidget* owner);

    // The control the ring is drawn around, or null when none is shown.
    QWidget* marked() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _follow();
    bool _belongs(const QWidget* widget) const;

    QWidget* owner_;
    QPointer<QWidget> ring_;
    QPointer<QWidget> target_;
    bool keyboard_ = false;
};

}  // namespace velmora
