#include "app/window/nav_item.h"

#include <QMouseEvent>

namespace velmora {

void NavItemFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void NavItemFrame::enterEvent(QEnterEvent* event) {
    emit hovered(true);
    QFrame::enterEvent(event);
}

void NavItemFrame::leaveEvent(QEvent* event) {
    emit hovered(false);
    QFrame::leaveEvent(event);
}

IconFont choose_icon_font(const QStringList& installed_families) {
    for (const char* family : {"Segoe Fluent Icons", "Segoe MDL2 Assets"}) {
        if (installed_families.contains(QString::fromLatin1(family))) {
            return {QString::fromLatin1(family), 14, true};
        }
    }
    return {QStringLiteral("Segoe UI Symbol"), 15, false};
}

}  // namespace velmora
