#pragma once
// The scrollable content area on the right of the rail. The wheel scrolls by tenths of the
// visible height: a notch (120) is one tenth, less than a notch does nothing.

#include <QScrollArea>

namespace velmora {

class ContentScrollArea : public QScrollArea {
    Q_OBJECT
  public:
    using QScrollArea::QScrollArea;

    // How far the view moves for a wheel turn of `delta` (positive: away from the user, upward).
    static int wheel_step(int delta, int visible_height);

  protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace velmora
