#include "app/window/content_scroll_area.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace velmora {

int ContentScrollArea::wheel_step(int delta, int visible_height) {
    // Whole units of a tenth of the view, rounded toward zero.
    int units = -delta / 120;
    return units * visible_height / 10;
}

void ContentScrollArea::wheelEvent(QWheelEvent* event) {
    int step = wheel_step(event->angleDelta().y(), viewport()->height());
    if (step != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
    }
    event->accept();
}

}  // namespace velmora
