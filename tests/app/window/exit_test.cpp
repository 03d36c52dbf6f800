// Logout and closing: the confirmation dialog, and the window manager's close button.

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "window_fixture.h"

namespace velmora::test {
namespace {

class ExitTest : public WindowTest {
  protected:
    // Clicks the rail's Logout item and looks the dialog up among the window's children by object
    // name; findChild gives nullptr when no such dialog exists, which is why every caller checks
    // the result.
    QDialog* open_exit_dialog() {
        QTest::mouseClick(window().logout_item, Qt::LeftButton);
        return window().findChild<QDialog*>(QStringLiteral("exit_dialog"));
    }
};

TEST_F(ExitTest, LogoutAsksInItsOwnDialog) {
    VelmoraSecure& w = window();
    QDialog* dialog = open_exit_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Exit Velmora Secure"));
    // The dialog has a fixed 430 by 250 size, and the centring checks below rely on it.
    EXPECT_EQ(dialog->size(), QSize(430, 250));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("exit_heading"))->text(),
              QStringLiteral("Exit Velmora Secure?"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("exit_message"))->text(),
              QStringLiteral("Are you sure you want to close the protection dashboard?"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("exit_accept"))->property("variant"),
              QStringLiteral("Danger"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("exit_cancel"))->property("variant"),
              QStringLiteral("Ghost"));
    // The logo label exists exactly when the window has an application icon, so a build without an
    // icon expects no exit_logo at all.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("exit_logo")) != nullptr, !w.app_icon.isNull());
    // Centred over the main window.
    QRect main = w.geometry();
    // Integer division gives the offset: a main window at x 100 and 1000 wide puts the dialog at
    // 100 + (1000 - 430) / 2 = 385.
    EXPECT_EQ(dialog->geometry().x(), main.x() + (main.width() - 430) / 2);
    EXPECT_EQ(dialog->geometry().y(), main.y() + (main.height() - 250) / 2);
    // The question is a widget of the window's own, so no scripted message box is recorded.
    EXPECT_TRUE(script->calls.empty());
}

TEST_F(ExitTest, CancelLeavesTheProgramRunning) {
    // QPointer turns null once the dialog is deleted, which lets the test see the dialog go away
    // after Cancel.
    QPointer<QDialog> dialog = open_exit_dialog();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("exit_cancel"))->click();
    // Deletions requested with deleteLater only happen when posted DeferredDelete events are
    // flushed, so without this call the dialog would still exist here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    ASSERT_TRUE(window_);
    EXPECT_TRUE(window_->isVisible());
    // The next Logout opens a dialog again.
    EXPECT_NE(open_exit_dialog(), nullptr);
}

TEST_F(ExitTest, ExitDestroysTheMainWindow) {
    QDialog* dialog = open_exit_dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>(QStringLiteral("exit_accept"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exit deletes the main window itself, and window_ reads false once that object is gone.
    EXPECT_FALSE(window_);
}

TEST_F(ExitTest, ClosingByTheWindowManagerExitsWithoutAsking) {
    window();
    // close() returns true when the close is accepted; no confirmation is recorded and the window
    // is deleted as soon as deferred deletes run.
    EXPECT_TRUE(window_->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window_);
    EXPECT_TRUE(script->calls.empty());
}

}  // namespace
}  // namespace velmora::test
