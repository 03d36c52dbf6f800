#include "app/pages/pdf/editor/page_view.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstdlib>

namespace velmora {
namespace {

// One notch of the wheel; X11's wheel buttons scroll three units each, Windows one unit a notch.
constexpr int NOTCH = 120;
#ifdef _WIN32
constexpr int UNITS_PER_NOTCH = 1;
#else
constexpr int UNITS_PER_NOTCH = 3;
#endif

}  // namespace

PageView::PageView(QWidget* parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("pdf_page_view"));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setStyleSheet(QStringLiteral("QGraphicsView { background: #d3e3f6; border: 0; outline: 0; }"));
    setBackgroundBrush(QColor(0xd3, 0xe3, 0xf6));
}

Point PageView::canvas_point(const QPoint& at) const {
    QPointF scene = mapToScene(at);
    return {scene.x(), scene.y()};
}

double PageView::visible_top() const {
    return mapToScene(QPoint(0, 0)).y();
}

void PageView::scroll_units(int units) {
    int unit = viewport()->height() / 10;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + units * unit);
}

void PageView::mousePressEvent(QMouseEvent* event) {
    if (on_press) {
        on_press(event->button(), canvas_point(event->position().toPoint()));
    }
    event->accept();
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    if (on_move && event->buttons() != Qt::NoButton) {
        on_move(event->buttons(), canvas_point(event->position().toPoint()));
    }
    event->accept();
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
    if (on_release) {
        on_release();
    }
    event->accept();
}

// A second press in quick succession is a press like the first.
void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

// Touchpads and high-resolution wheels send many small deltas: they add up to whole notches, and
// what is left over waits for the next event in the same direction. A device that reports pixels
// scrolls by them.
void PageView::wheelEvent(QWheelEvent* event) {
    event->accept();
    bool zooming = event->modifiers() & Qt::ControlModifier;
    if (!zooming && event->pixelDelta().y() != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - event->pixelDelta().y());
        return;
    }
    int delta = event->angleDelta().y();
    if (delta == 0) {
        return;
    }
    int& rest = zooming ? zoom_rest_ : scroll_rest_;
    (zooming ? scroll_rest_ : zoom_rest_) = 0;
    if ((rest < 0) != (delta < 0)) {
        rest = 0;  // a turn the other way starts afresh
    }
    rest += delta;
    int notches = rest / NOTCH;
    rest -= notches * NOTCH;
    if (notches == 0) {
        return;
    }
    if (zooming) {
        for (int step = 0; step < std::abs(notches) && on_zoom_step; ++step) {
            on_zoom_step(notches > 0 ? 1 : -1);
        }
        return;
    }
    scroll_units(-notches * UNITS_PER_NOTCH);
}

void PageView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (on_resized) {
        on_resized();
    }
}

}  // namespace velmora
