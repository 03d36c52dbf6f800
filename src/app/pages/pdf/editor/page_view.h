#pragma once
// The editor's page view: a scene in page-view pixels, scrolled only vertically, on which the page
// image and the items lie. It tells its owner about presses and motions (in page-view
// coordinates), about the wheel with Ctrl held and about every change of its size; it never draws
// a page itself.

#include <QGraphicsView>
#include <functional>

#include "app/pages/pdf/editor/editor_geometry.h"

namespace velmora {

class PageView : public QGraphicsView {
  public:
    explicit PageView(QWidget* parent);

    // The page-view point of a position in the view's window.
    Point canvas_point(const QPoint& at) const;
    // The page-view y of the top edge of the visible area.
    double visible_top() const;
    // Scrolls by `units` tenths of the visible height (negative: up).
    void scroll_units(int units);

    std::function<void(Qt::MouseButton, Point)> on_press;
    std::function<void(Qt::MouseButtons, Point)> on_move;
    std::function<void()> on_release;
    std::function<void(int)> on_zoom_step;
    std::function<void()> on_resized;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Wheel deltas short of a whole notch, kept for the next event.
    int scroll_rest_ = 0;
    int zoom_rest_ = 0;
};

}  // namespace velmora
