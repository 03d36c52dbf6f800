/*
 * Shows a plain-text label as a frameless tool-tip window 4 pixels below a widget when the pointer
 * enters it, and drops it on leave or hide, by filtering the widget's events. The filter is the
 * widget's child, so it goes with the widget.
 */
#include "app/pages/explorer/hover_tip.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

#include "app/ui/theme.h"

namespace velmora {

HoverTip::HoverTip(QWidget* widget, const QString& label) : QObject(widget), widget_(widget), label_(label) {
    widget->installEventFilter(this);
}

bool HoverTip::eventFilter(QObject* watched, QEvent* event) {
    // The tip_ check stops a second Enter from making a second label.
    if (watched == widget_ && event->type() == QEvent::Enter && !tip_) {
        tip_ = new QLabel(label_, widget_->window(), Qt::ToolTip | Qt::FramelessWindowHint);
        tip_->setTextFormat(Qt::PlainText);
        tip_->setObjectName(QStringLiteral("explorer_tooltip"));
        tip_->setStyleSheet(
            with_colours(QStringLiteral("QLabel { background: @nav; color: white; border: 0;"
                                        " padding: 4px 7px 4px 7px; }")));
        tip_->setFont(ui_font(9));
        tip_->adjustSize();
        tip_->move(widget_->mapToGlobal(QPoint(0, widget_->height() + 4)));
        tip_->show();
    } else if (watched == widget_ && (event->type() == QEvent::Leave || event->type() == QEvent::Hide) &&
               tip_) {
        tip_->deleteLater();
        tip_ = nullptr;
    }
    // Returning false lets the widget handle every event as before.
    return false;
}

}  // namespace velmora
