#pragma once
// One item of the navigation rail: a frame that reports clicks and pointer entry and leaving. The
// labels inside it pass their clicks on to it.

#include <QFrame>
#include <QString>
#include <functional>

class QLabel;

namespace velmora {

class NavItemFrame : public QFrame {
    Q_OBJECT
  public:
    using QFrame::QFrame;

  signals:
    void clicked();
    void hovered(bool inside);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A navigation entry, in rail order.
struct NavItem {
    NavItemFrame* frame = nullptr;
    QFrame* marker = nullptr;  // the 3-pixel strip at the item's left edge
    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    QString key;  // the English label, which never changes
    std::function<void()> show;
};

// The icon font of the rail: the first installed of the two icon fonts at 14 points, with their
// glyphs; otherwise "Segoe UI Symbol" at 15 points with the fallback glyphs.
struct IconFont {
    QString family;
    int points = 15;
    bool glyphs = false;
};
IconFont choose_icon_font(const QStringList& installed_families);

}  // namespace velmora
