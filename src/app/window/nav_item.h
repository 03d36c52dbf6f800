#pragma once
// One item of the navigation rail: a frame that reports clicks and pointer entry and leaving. The
// labels inside it pass their clicks on to it. It is also a keyboard control: it takes focus by Tab,
// Return and Space press it, the arrow keys ask for the item above or below, and assistive
// technology sees it as a button named by its text label, with a press action.

#include <QFrame>
#include <QString>
#include <functional>

class QLabel;

namespace velmora {

class NavItemFrame : public QFrame {
    Q_OBJECT
  public:
    explicit NavItemFrame(QWidget* parent = nullptr);

    // The label whose text names the item (it follows the language).
    void set_name_label(QLabel* label) { name_label_ = label; }
    QString name() const;

  signals:
    void clicked();
    void hovered(bool inside);
    // An arrow key: -1 for the item above, +1 for the item below.
    void step(int direction);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QLabel* name_label_ = nullptr;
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
