/*
 * Makes a rail item frame act as a button. A left click, or Return, Enter or Space, emits clicked;
 * the arrow keys emit step with -1 (Up, Left) or +1 (Down, Right); entering and leaving the item
 * emits hovered with true or false. Building the first item installs an accessibility factory, so
 * assistive technology sees each item as a button named by its label's text, whose press action
 * emits the same clicked signal. choose_icon_font picks the icon font from a list of installed
 * font families.
 */
#include "app/window/nav_item.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace velmora {
namespace {

// What assistive technology sees of a rail item: a button with its label's text and a press action.
class NavItemAccessible : public QAccessibleWidget {
  public:
    explicit NavItemAccessible(NavItemFrame* item) : QAccessibleWidget(item, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return item()->name();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            emit item()->clicked();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    NavItemFrame* item() const { return static_cast<NavItemFrame*>(object()); }
};

// Checks the class name first and then qobject_cast, returning null for any other object so Qt's
// other factories and default interfaces handle it.
QAccessibleInterface* nav_item_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(NavItemFrame::staticMetaObject.className())) {
        if (auto* item = qobject_cast<NavItemFrame*>(object)) {
            return new NavItemAccessible(item);
        }
    }
    return nullptr;
}

}  // namespace

NavItemFrame::NavItemFrame(QWidget* parent) : QFrame(parent) {
    // A function-local static runs this once per process, so the factory is installed once however
    // many items are built.
    static const bool installed = [] {
        QAccessible::installFactory(nav_item_accessible);
        return true;
    }();
    (void)installed;
    // Tab reaches it; a click presses it without moving the focus, so the mouse look stays.
    setFocusPolicy(Qt::TabFocus);
}

QString NavItemFrame::name() const {
    // With no name label the accessible name is empty.
    return name_label_ ? name_label_->text() : QString();
}

void NavItemFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        event->accept();
        return;
    }
    // Other mouse buttons get QFrame's default handling and emit nothing.
    QFrame::mousePressEvent(event);
}

void NavItemFrame::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            emit clicked();
            break;
        case Qt::Key_Up:
        case Qt::Key_Left:
            emit step(-1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            emit step(1);
            break;
        default:
            // Unhandled keys go to QFrame unaccepted, so a parent widget can still act on them.
            QFrame::keyPressEvent(event);
            return;
    }
    event->accept();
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
    // Checked in this order, so when both are installed the first wins at size 14. Only the
    // fallback gets size 15 and false.
    for (const char* family : {"Segoe Fluent Icons", "Segoe MDL2 Assets"}) {
        if (installed_families.contains(QString::fromLatin1(family))) {
            return {QString::fromLatin1(family), 14, true};
        }
    }
    return {QStringLiteral("Segoe UI Symbol"), 15, false};
}

}  // namespace velmora
