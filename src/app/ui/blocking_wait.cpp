#include "app/ui/blocking_wait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include "app/events/worker_start.h"
#include "app/ui/shell.h"

namespace velmora {
namespace {

// Swallows what the user does (keys, clicks, the wheel, closing a window) everywhere in the program.
class InputBlocker : public QObject {
  public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::Close:
            case QEvent::ContextMenu:
                return true;
            default:
                return false;
        }
    }
};

// The busy state for as long as the wait lasts, undone in reverse order.
class BusyWindow {
  public:
    explicit BusyWindow(Shell& shell) : shell_(shell) {
        shell_.pause_drain(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyWindow() {
        QApplication::restoreOverrideCursor();
        shell_.pause_drain(false);
    }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

  private:
    Shell& shell_;
    InputBlocker blocker_;
};

}  // namespace

void wait_for_work(Shell& shell, const std::function<void()>& work) {
    BusyWindow busy(shell);
    QEventLoop loop;
    // The worker ends the loop through a queued call, which the loop runs even when the work was
    // already done before it started.
    std::string refused = start_worker([&work, &loop] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!refused.empty()) {
        work();
        return;
    }
    loop.exec();
}

}  // namespace velmora
