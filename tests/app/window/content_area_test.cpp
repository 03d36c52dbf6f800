// The content area: window placement, the page protocol, scrolling a tall page and the wheel.

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/window/content_scroll_area.h"
#include "window_fixture.h"

namespace velmora::test {
namespace {

class ContentAreaTest : public WindowTest {};

TEST_F(ContentAreaTest, WindowStartsCentredAndNeverAtANegativePosition) {
    VelmoraSecure& w = window();
    EXPECT_EQ(w.size(), QSize(1180, 760));
    EXPECT_EQ(w.minimumSize(), QSize(900, 600));
    QRect screen = w.screen()->geometry();
    // The window is centred in the space the screen has left over; for example, a 1920 wide screen
    // gives (1920-1180)/2 = 370, and std::max clamps the offset to 0 on a screen smaller than the
    // window.
    EXPECT_EQ(w.geometry().x(), screen.x() + std::max(0, (screen.width() - 1180) / 2));
    EXPECT_EQ(w.geometry().y(), screen.y() + std::max(0, (screen.height() - 760) / 2));
    EXPECT_GE(w.geometry().x(), 0);
    EXPECT_GE(w.geometry().y(), 0);
}

TEST_F(ContentAreaTest, ChildWindowIsCentredAndNeverLeftOfOrAboveItsParent) {
    VelmoraSecure& w = window();
    QWidget parent;
    parent.setGeometry(100, 120, 300, 200);
    QDialog dialog(&w);
    // The 300x200 parent is smaller than the 430x250 dialog, so centring would go left of and
    // above it, and the dialog is clamped to the parent's corner at 100,120.
    w.center_child_window(&dialog, 430, 250, &parent);
    EXPECT_EQ(dialog.geometry(), QRect(100, 120, 430, 250));
    parent.setGeometry(100, 120, 1000, 700);
    w.center_child_window(&dialog, 400, 300, &parent);
    // The gaps are (1000-400)/2 = 300 and (700-300)/2 = 200, added to the parent's position.
    EXPECT_EQ(dialog.geometry(), QRect(100 + 300, 120 + 200, 400, 300));
}

TEST_F(ContentAreaTest, ATallPageScrollsToItsEndAndTheDashboardShrinksBack) {
    VelmoraSecure& w = window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QScrollBar* bar = w.canvas->verticalScrollBar();
    // The dashboard's scroll range is recorded so the last check can see it restored.
    const int dashboard_range = bar->maximum();

    w.show_settings();
    auto* tall = new QWidget(w.page);
    tall->setFixedHeight(3000);
    auto* last = new QLabel(QStringLiteral("end"), w.page);
    w.page_layout->addWidget(tall);
    w.page_layout->addWidget(last);
    QCoreApplication::processEvents();  // the new widgets are shown
    w.drain();                          // every pass ends by fitting the page
    // The scroll range plus the visible height must cover the 3000 pixel widget and the label, or
    // the end could not be reached.
    const int needed = 3000 + last->sizeHint().height();
    ASSERT_TRUE(qt_wait_until([&] { return bar->maximum() + w.canvas->viewport()->height() >= needed; }))
        << bar->maximum();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // The label's bottom edge, mapped into the viewport, has to lie inside the view once the bar
    // is at its maximum.
    QPoint bottom = last->mapTo(w.canvas->viewport(), QPoint(0, last->height()));
    EXPECT_LE(bottom.y(), w.canvas->viewport()->height());
    EXPECT_GE(bottom.y(), 0);

    w.show_dashboard();
    w.drain();
    QCoreApplication::processEvents();
    // Back on the dashboard, the spacer is zero high and the range goes back to what it was
    // before.
    EXPECT_EQ(w.page_spacer->height(), 0);
    EXPECT_TRUE(qt_wait_until([&] { return bar->maximum() == dashboard_range; })) << bar->maximum();
}

TEST_F(ContentAreaTest, ClearPageDestroysThePreviousPage) {
    VelmoraSecure& w = window();
    w.show_pdf();
    // The QPointer turns null when the label is deleted, which is how its destruction is checked
    // below.
    QPointer<QLabel> label = new QLabel(QStringLiteral("old"), w.page);
    w.page_layout->addWidget(label);
    // A nested layout is added as well, so a count of 0 shows that layouts are removed too, not
    // only widgets.
    w.page_layout->addLayout(new QVBoxLayout());
    // The next page begins with an empty page area (the pages themselves then build into it).
    w._begin_page();
    EXPECT_FALSE(label);
    EXPECT_EQ(w.page_layout->count(), 0);
    EXPECT_TRUE(w.page_shown());
    // The page area covers the whole content frame.
    EXPECT_EQ(w.page->geometry(), w.content->rect());
}

TEST(Wheel, ANotchIsATenthOfTheViewAndLessDoesNothing) {
    // A 500 high view scrolls 50 per notch of 120, in the opposite sign of the delta, so 240 gives
    // -100, while 60 and -119 are less than a notch and give 0; -250 at height 400 is two whole
    // notches, 2 * 40 = 80.
    const std::tuple<int, int, int> cases[] = {{120, 500, -50}, {-120, 500, 50}, {240, 500, -100},
                                               {60, 500, 0},    {-119, 500, 0},  {-250, 400, 80}};
    for (const auto& [delta, height, step] : cases) {
        EXPECT_EQ(ContentScrollArea::wheel_step(delta, height), step) << delta;
    }
}

TEST_F(ContentAreaTest, WheelScrollsTheContentArea) {
    VelmoraSecure& w = window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.show_settings();
    auto* tall = new QWidget(w.page);
    tall->setFixedHeight(4000);
    w.page_layout->addWidget(tall);
    QCoreApplication::processEvents();
    // The page is fitted so the scroll range covers the 4000 pixel widget.
    w.fit_page();
    QCoreApplication::processEvents();
    QScrollBar* bar = w.canvas->verticalScrollBar();
    // Starting at 1000 leaves room to scroll up.
    bar->setValue(1000);
    QWidget* viewport = w.canvas->viewport();
    QPointF at(10, 10);
    QWheelEvent notch(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &notch);
    // One notch up moves the bar back by a tenth of the viewport's height.
    EXPECT_EQ(bar->value(), 1000 - viewport->height() / 10);
}

}  // namespace
}  // namespace velmora::test
