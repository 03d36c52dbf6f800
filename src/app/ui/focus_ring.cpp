/*
 * Draws the keyboard focus ring. One application-wide event filter watches key presses, mouse
 * presses, focus changes and the marked control's geometry. After each relevant event, _follow
 * either places a single Ring widget in the focused control's parent or hides it. The ring shows
 * only while keyboard_ is set, which a key press sets and a mouse press clears, and only for
 * controls under the owner. The filter never consumes an event.
 */
#include "app/ui/focus_ring.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QRadioButton>
#include <QWidget>
#include <algorithm>

#include "app/ui/theme.h"

namespace velmora {
namespace {

constexpr int GAP = 3;  // the ring sits around the control, not on it

// A frame drawn over the control's parent, transparent to the mouse.
class Ring : public QWidget {
  public:
    explicit Ring(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focus_ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    QColor colour;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(colour, 2));
        // The pen is 2 pixels wide and the rectangle is inset by 1, so the whole line falls inside
        // the ring widget.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// The rail is dark: its ring takes the rail's accent.
QColor ring_colour(const QWidget* target) {
    // Walks up from the control, so anything nested at any depth under a widget named rail gets
    // the accent.
    for (const QWidget* w = target; w != nullptr; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("rail")) {
            return QColor(C::nav_accent);
        }
    }
    return QColor(C::blue);
}

}  // namespace

FocusRing::FocusRing(QWidget* owner) : QObject(owner), owner_(owner) {
    qApp->installEventFilter(this);
}

QWidget* FocusRing::marked() const {
    // ring_ and target_ are QPointers, so a ring deleted along with its parent reads as null here
    // instead of dangling.
    return ring_ && ring_->isVisible() ? target_.data() : nullptr;
}

bool FocusRing::_belongs(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        // Belongs when owner_ is among the widget's ancestors; parentWidget also links a dialog to
        // the window it was parented to.
        if (w == owner_) {
            return true;
        }
    }
    return false;
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            keyboard_ = true;
            _follow();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Only the first press after keyboard use hides the ring; later clicks skip the work.
            if (keyboard_) {
                keyboard_ = false;
                _follow();
            }
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            _follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Geometry and visibility events of other widgets are ignored; only the marked
            // control's changes move or hide the ring.
            if (watched == target_.data()) {
                _follow();
            }
            break;
        default:
            break;
    }
    // Always false, so every event still reaches its target.
    return false;
}

void FocusRing::_follow() {
    QWidget* target = QApplication::focusWidget();
    // Windows and parentless widgets are excluded, because the ring must be a child of the
    // control's parent.
    bool wanted = keyboard_ && target != nullptr && !target->isWindow() &&
                  target->parentWidget() != nullptr && target->isVisible() && _belongs(target);
    if (!wanted) {
        if (ring_) {
            ring_->hide();
        }
        target_ = nullptr;
        return;
    }
    QWidget* parent = target->parentWidget();
    // The ring is recreated when the focus moves to a control under another parent, since a child
    // widget can only draw inside its parent.
    if (!ring_ || ring_->parentWidget() != parent) {
        delete ring_.data();
        ring_ = new Ring(parent);
    }
    static_cast<Ring*>(ring_.data())->colour = ring_colour(target);
    target_ = target;
    QRect area = target->geometry();
    if (qobject_cast<QCheckBox*>(target) || qobject_cast<QRadioButton*>(target)) {
        // A box stretched across its row is ringed around its indicator and text only.
        area.setWidth(std::min(area.width(), target->sizeHint().width()));
    }
    // Example: a control at (10,10) sized 100x30 gives a ring at (7,7) sized 106x36, which is then
    // clipped to the parent's rect.
    ring_->setGeometry(area.adjusted(-GAP, -GAP, GAP, GAP) & parent->rect());
    // Raising keeps the ring above siblings created after it.
    ring_->raise();
    ring_->show();
    ring_->update();
}

}  // namespace velmora
