// The editor window with the real MuPDF (and pdftoppm) on PDFs the tests write, driven by real
// mouse, wheel and key events offscreen. Every render is counted: a page is rendered when the
// page or the zoom changes, never when the view scrolls or the window changes size.

#include "app/pages/pdf/editor/pdf_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <atomic>
#include <future>

#include "app/pages/pdf/editor/action_spin_box.h"
#include "app/pages/pdf/editor/font_bar.h"
#include "app/pages/pdf/editor/page_view.h"
#include "app/pages/pdf/editor/shape_bar.h"
#include "app/ui/text_convert.h"
#include "pages/pdf/editor/editor_window_test.h"
#include "support/pdf_files.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

TEST_F(PdfEditorTest, OpensOnPageOneCentredWithEveryToolbarControl) {
    PdfEditor& e = open_editor();
    QStringList glyphs;
    for (auto* button : e.toolbar->findChildren<QPushButton*>()) {
        glyphs << button->text();
    }
    EXPECT_EQ(glyphs,
              QStringList({"✥", "Aᴛ", "▧", "✎", "◯", "⌫", "↶", "⇩", "‹", "›", "−", "+", "Close", "⊡"}));
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Edit PDF"));
    EXPECT_EQ(e.size(), QSize(1000, 720));
    EXPECT_EQ(e.parentWidget(), &window());
    EXPECT_TRUE(e.isWindow());
    EXPECT_EQ(e.page_label->text(), QStringLiteral("Page 1 / 3"));
    EXPECT_EQ(e.zoom_label->text(), QStringLiteral("100%"));
    EXPECT_FALSE(e.font_bar->isVisible());
    EXPECT_FALSE(e.shape_bar->isVisible());

    // A4 at 100% with MuPDF, centred across and 12 below the top of the view.
    EXPECT_EQ(e.pdf_image.size(), QSize(744, 1053));
    int view_width = e.page_view->viewport()->width();
    // The origin is floored so an odd leftover splits evenly downward. For example, a viewport 985
    // wide leaves 241, which gives 120.5 and then an origin x of 120.
    EXPECT_EQ(e.page_origin, (Point{std::floor((view_width - 744) / 2.0), 12}));
    EXPECT_EQ(e.page_item->pos(), QPointF(e.page_origin.x, e.page_origin.y));
    // The scene is exactly as wide as the viewport and as tall as the page plus a 12-pixel margin
    // above and below, 1077 in all, so there is no horizontal scroll at 100%.
    EXPECT_EQ(e.scene->sceneRect(), QRectF(0, 0, view_width, 12 + 1053 + 12));
    EXPECT_EQ(renders(), 0);  // the first page came with the renderer

    QTest::mouseClick(e.toolbar_button(QStringLiteral("Close")), Qt::LeftButton);
    // editor_ turns null only once the widget is really destroyed, so the test polls to give a
    // deferred deletion its event-loop turn.
    EXPECT_TRUE(qt_wait_until([this] { return editor_.isNull(); }));
}

// The table is walked in order, and each step starts from the zoom the step before it left. The
// expected levels show the stops 50, 75, 100, 125, 150, 200, 250 and 300 percent, with both ends
// clamping silently.
TEST_F(PdfEditorTest, ZoomControlsStepThroughTheRangeAndRenderOncePerChange) {
    PdfEditor& e = open_editor();
    QLabel* label = e.zoom_label;
    // act drives one input. zoom is the value e.zoom must hold afterwards, and renders is how many
    // renders that input alone may cause.
    struct Step {
        const char* name;
        std::function<void()> act;
        double zoom;
        int renders;
    } steps[] = {
        {"− from 100%", [&] { press(QStringLiteral("−")); }, 0.75, 1},
        {"+ from 75%", [&] { press(QStringLiteral("+")); }, 1.0, 1},
        {"the label at 100%", [&] { QTest::mouseClick(label, Qt::LeftButton); }, 1.0, 0},
        {"Ctrl + =", [&] { key(Qt::Key_Equal); }, 1.25, 1},
        {"Ctrl + +", [&] { key(Qt::Key_Plus); }, 1.5, 1},
        {"Ctrl + keypad +", [&] { key(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); }, 2.0, 1},
        {"Ctrl + wheel up", [&] { wheel(120, Qt::ControlModifier); }, 2.5, 1},
        {"Ctrl + wheel up again", [&] { wheel(120, Qt::ControlModifier); }, 3.0, 1},
        {"+ at 300%", [&] { press(QStringLiteral("+")); }, 3.0, 0},
        {"Ctrl + wheel up at 300%", [&] { wheel(120, Qt::ControlModifier); }, 3.0, 0},
        {"Ctrl + + at 300%", [&] { key(Qt::Key_Plus); }, 3.0, 0},
        {"the label from 300%", [&] { QTest::mouseClick(label, Qt::LeftButton); }, 1.0, 1},
        {"Ctrl + 0 at 100%", [&] { key(Qt::Key_0); }, 1.0, 0},
        {"Ctrl + -", [&] { key(Qt::Key_Minus); }, 0.75, 1},
        {"Ctrl + keypad -", [&] { key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier); }, 0.5, 1},
        {"− at 50%", [&] { press(QStringLiteral("−")); }, 0.5, 0},
        {"Ctrl + wheel down at 50%", [&] { wheel(-120, Qt::ControlModifier); }, 0.5, 0},
        {"Ctrl + 0", [&] { key(Qt::Key_0); }, 1.0, 1},
        // A touchpad's small deltas add up to whole notches: one step per 120, one render.
        {"Ctrl + touchpad 7 x 15",
         [&] {
             // Seven deltas of 15 sum to 105, still short of 120, so the zoom stays at 100%. The
             // single 15 in the next step reaches 120 and makes exactly one step, to 125%.
             for (int i = 0; i < 7; ++i) {
                 wheel(15, Qt::ControlModifier);
             }
         },
         1.0, 0},
        {"Ctrl + touchpad 15 more", [&] { wheel(15, Qt::ControlModifier); }, 1.25, 1},
    };
    for (const Step& step : steps) {
        // Renders are counted as a difference, so renders from earlier steps or from opening the
        // editor never leak into this step's check.
        int before = renders();
        step.act();
        EXPECT_DOUBLE_EQ(e.zoom, step.zoom) << step.name;
        EXPECT_EQ(renders() - before, step.renders) << step.name;
        // The label is the zoom rounded to a whole percent, e.g. 0.75 shows "75%".
        EXPECT_EQ(label->text(), QString::number(std::lround(step.zoom * 100)) + QLatin1Char('%'))
            << step.name;
        // Widths are compared within one pixel because the renderer rounds the scaled page, e.g.
        // 744 * 0.75 = 558.
        EXPECT_NEAR(e.pdf_image.width(), 744 * step.zoom, 1) << step.name;
        if (step.renders > 0) {
            // When a step renders, the last renderer call must be page index 0 at exactly the new
            // zoom, so a render at a stale zoom would fail here.
            EXPECT_EQ(log->calls.back(), std::make_pair(0, step.zoom)) << step.name;
        }
    }

    // Ctrl + wheel never scrolls the page.
    e.set_zoom(3.0);
    // At 300% the page is taller than the view, so a plain notch down must move the scroll bar.
    // That gives a nonzero position to compare against.
    wheel(-120);
    int scrolled = e.page_view->verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    // With Ctrl held and the zoom already at its 300% top, the notch neither zooms nor falls
    // through to scrolling.
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(e.page_view->verticalScrollBar()->value(), scrolled);
}

TEST_F(PdfEditorTest, ScrollingAndResizingRenderNothingAndItemsKeepTheirPlaceOnThePage) {
    PdfEditor& e = open_editor();
    EditorItem& rect = shape(QStringLiteral("rect"));
    // on_page gives the item's place relative to the page origin. It is taken once here and
    // compared after the resize, when the origin has moved.
    Point placed = on_page(e, rect);
    QScrollBar* bar = e.page_view->verticalScrollBar();
    // One scroll unit is a tenth of the viewport height, so the expected values follow the view's
    // size rather than fixed pixels.
    int unit = e.page_view->viewport()->height() / 10;

    wheel(-120);  // one notch down: three units on X11
    EXPECT_EQ(bar->value(), 3 * unit);
    wheel(120);
    EXPECT_EQ(bar->value(), 0);
    wheel(-60);  // less than a notch: nothing yet
    EXPECT_EQ(bar->value(), 0);
    wheel(-60);  // the two halves make a notch
    EXPECT_EQ(bar->value(), 3 * unit);
    wheel(120);
    EXPECT_EQ(bar->value(), 0);
    wheel(0, Qt::NoModifier, -37);  // a touchpad that reports pixels scrolls by them
    EXPECT_EQ(bar->value(), 37);
    wheel(0, Qt::NoModifier, 37);
    EXPECT_EQ(bar->value(), 0);

    // After scrolling, a new item goes 60 below the visible top, not the page top.
    wheel(-240);
    // After two notches down the visible top lies well inside the page, past the 12-pixel margin,
    // so a placement from the page top would be told apart.
    double top = e.page_view->visible_top();
    EXPECT_GT(top, 12);
    EditorItem& line = shape(QStringLiteral("line"));
    EXPECT_EQ(line.points[0].y, top + 88);  // the second item: offset 88

    int old_width = e.page_view->viewport()->width();
    Point old_origin = e.page_origin;
    e.resize(1400, 900);
    // A resize reaches the viewport through layout and events, so the test waits for both the
    // wider viewport and the recentred origin rather than checking at once.
    ASSERT_TRUE(qt_wait_until([&] {
        int width = e.page_view->viewport()->width();
        return width >= old_width + 400 && e.page_origin.x == std::floor((width - 744) / 2.0);
    }));
    EXPECT_GT(e.page_origin.x, old_origin.x);
    // The page-relative position is unchanged, so items shift with the origin when the page
    // recentres.
    EXPECT_EQ(on_page(e, rect), placed);
    expect_handles_around(line);
    // Neither the scrolling nor the resize asked the renderer for anything.
    EXPECT_EQ(renders(), 0);
}

TEST_F(PdfEditorTest, EscapeLeavesFullScreenAndTheWindowRejoinsItsOwner) {
    PdfEditor& e = open_editor();
    EditorItem& circle = shape(QStringLiteral("circle"));
    Point placed = on_page(e, circle);
    // The windowed geometry is kept so the return from full screen can be compared against it
    // exactly.
    QRect normal = e.geometry();

    key(Qt::Key_Escape, Qt::NoModifier);  // not in full screen: nothing
    EXPECT_FALSE(e.isFullScreen());
    EXPECT_EQ(e.parentWidget(), &window());

    // ⊡ asks for full screen, which reaches the widget asynchronously, hence the waits that
    // follow.
    press(QStringLiteral("⊡"));
    ASSERT_TRUE(qt_wait_until([&] { return e.isFullScreen(); }));
    EXPECT_EQ(e.parentWidget(), nullptr);  // window managers give full screen to free windows only
    EXPECT_TRUE(e.isVisible());
    ASSERT_TRUE(qt_wait_until([&] {
        // In full screen the viewport may be narrower than the page plus margins, so the origin
        // keeps at least a 12-pixel left margin. For example, width 780 gives floor(36 / 2) = 18,
        // while width 700 gives -22, which is raised to 12.
        return e.page_origin.x == std::max(12.0, std::floor((e.page_view->viewport()->width() - 744) / 2.0));
    }));
    EXPECT_EQ(on_page(e, circle), placed);
    expect_handles_around(circle);

    key(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(qt_wait_until([&] { return !e.isFullScreen(); }));
    // Leaving full screen gives the window back to its owner as a separate top-level window that
    // is still shown.
    EXPECT_EQ(e.parentWidget(), &window());
    EXPECT_TRUE(e.isWindow());
    EXPECT_TRUE(e.isVisible());
    // Geometry is restored asynchronously, so the test waits for the exact pre-full-screen
    // rectangle.
    EXPECT_TRUE(qt_wait_until([&] { return e.geometry() == normal; }));
    EXPECT_TRUE(qt_wait_until(
        [&] { return e.page_origin.x == std::floor((e.page_view->viewport()->width() - 744) / 2.0); }));
    EXPECT_EQ(on_page(e, circle), placed);
    // Going in and out of full screen is only a resize of the view, so it renders nothing.
    EXPECT_EQ(renders(), 0);
}

TEST_F(PdfEditorTest, DraggingMovesTheItemWithItsHandlesEvenOffThePage) {
    PdfEditor& e = open_editor();
    EditorItem& rect = shape(QStringLiteral("rect"));
    std::vector<Point> start = rect.points;
    // The grab point is the centre of the item's box, which lies inside the rectangle itself and
    // so away from any resize handle.
    Point grab = centre_of(*rect.item_box());
    // A left drag moves every point of the item by the pointer's offset, here (50, 30).
    drag(Qt::LeftButton, grab, {grab.x + 50, grab.y + 30});
    EXPECT_EQ(rect.points[0], (Point{start[0].x + 50, start[0].y + 30}));
    EXPECT_EQ(rect.points[1], (Point{start[1].x + 50, start[1].y + 30}));
    expect_handles_around(rect);

    // Motion without the button moves nothing.
    mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {grab.x + 200, grab.y});
    // A move with no button held leaves the item where the last drag put it.
    EXPECT_EQ(rect.points[0], (Point{start[0].x + 50, start[0].y + 30}));

    // Left of the page: no bounds.
    grab = centre_of(*rect.item_box());
    // The drag distance is the item's right edge minus the page origin, plus 5. That shifts the
    // right edge to 5 pixels left of the page origin, beyond the page.
    drag(Qt::LeftButton, grab, {grab.x - (rect.points[1].x - e.page_origin.x) - 5, grab.y});
    EXPECT_LT(rect.points[1].x, e.page_origin.x);
    expect_handles_around(rect);
}

TEST_F(PdfEditorTest, RightButtonAndHandlesResizeWithTheEightPixelStop) {
    PdfEditor& e = open_editor();
    EditorItem& rect = shape(QStringLiteral("rect"));
    Box box = *rect.item_box();
    // A new rectangle starts at 100 by 60, and the shape bar shows its size as "W x H".
    EXPECT_EQ(size_shown(), QStringLiteral("100 x 60"));

    // The right button moves the bottom-right corner.
    drag(Qt::RightButton, centre_of(box), {box.left + 250, box.top + 150});
    // The right button drags the bottom-right corner straight to the pointer wherever the press
    // started. From a left edge L and top T, the pointer at (L + 250, T + 150) gives 250 by 150.
    EXPECT_EQ(*rect.item_box(), (Box{box.left, box.top, box.left + 250, box.top + 150}));
    EXPECT_EQ(size_shown(), QStringLiteral("250 x 150"));
    expect_handles_around(rect);

    // Every handle moves its own corner; the opposite one stays and the moving one stops 8 away.
    struct Case {
        // corner is the handle index passed to resize_box and handle_centre, and pointer is where
        // that handle is dropped.
        int corner;
        Point pointer;
    } cases[] = {
        {0, {-5000, -5000}}, {0, {5000, 5000}}, {1, {5000, -5000}}, {2, {-5000, 5000}}, {3, {-1e5, -1e5}}};
    for (const Case& c : cases) {
        Box before = *rect.item_box();
        // The expected box comes from resize_box itself, so this checks that a handle drag goes
        // through the same computation rather than repeating its arithmetic.
        Box expected = resize_box(before, c.corner, c.pointer, false).box;
        drag(Qt::LeftButton, handle_centre(c.corner), c.pointer);
        EXPECT_EQ(*rect.item_box(), expected) << c.corner;
        expect_handles_around(rect);
    }
    Box last = *rect.item_box();
    // The last case pushes corner 3 far past the opposite corner, so both sides end at the 8-pixel
    // stop.
    EXPECT_EQ(last.width(), 8);
    EXPECT_EQ(last.height(), 8);

    // The right button leaves a text as it is; the rectangle keeps its handles.
    EditorItem* words = text(QStringLiteral("Halo"));
    ASSERT_NE(words, nullptr);
    Box drawn = words->drawn_extent();
    // The right-button drag starts on the text, which the right button does not resize.
    drag(Qt::RightButton, centre_of(drawn), {drawn.right + 100, drawn.bottom + 100});
    EXPECT_EQ(words->drawn_extent(), drawn);
    EXPECT_EQ(*rect.item_box(), last);  // the rectangle resized last is neither moved nor resized
    // Adding a text keeps the rectangle as the active shape: texts and shapes are tracked in
    // separate active slots.
    EXPECT_EQ(e.item_layer().active_shape(), &rect);
    expect_handles_around(rect);
}

TEST_F(PdfEditorTest, TypedSizesAndTheSmileysFont) {
    PdfEditor& e = open_editor();
    ShapeBar& bar = *e.shape_bar;
    EditorItem& rect = shape(QStringLiteral("rect"));
    Box box = *rect.item_box();
    bar.size_x->setValue(200);  // typed, not applied yet
    EXPECT_EQ(rect.item_box()->width(), 100);
    // Return commits the typed X. The width becomes 200, while the left, top and height stay.
    QTest::keyClick(bar.size_x, Qt::Key_Return);
    EXPECT_EQ(*rect.item_box(), (Box{box.left, box.top, box.left + 200, box.top + 60}));
    expect_handles_around(rect);

    // The arrows apply at once.
    QTest::keyClick(bar.size_y, Qt::Key_Up);
    // A spin-box arrow applies at once, one unit per press, so the height goes from 60 to 61.
    EXPECT_EQ(rect.item_box()->height(), 61);

    // A horizontal line keeps its height: Y shows 1 after a typed Y.
    EditorItem& line = shape(QStringLiteral("line"));
    EXPECT_EQ(size_shown(), QStringLiteral("90 x 1"));
    bar.size_y->setValue(50);
    QTest::keyClick(bar.size_y, Qt::Key_Return);
    // The typed Y of 50 is not applied to a horizontal line: both ends keep the same y.
    EXPECT_EQ(line.points[0].y, line.points[1].y);
    EXPECT_EQ(size_shown(), QStringLiteral("90 x 1"));

    // The smiley: only its font changes, centred in the new box, never below 6.
    EditorItem& smiley = shape(QStringLiteral("smile"));
    // A new smiley starts at font size 28.
    EXPECT_EQ(smiley.font.size, 28);
    Box drawn = smiley.drawn_extent();
    // The box is typed as twice the drawn width but only 8 high, so the aspect-keeping resize
    // decides the scale.
    bar.size_x->setValue(static_cast<int>(drawn.width() * 2));
    bar.size_y->setValue(8);
    QTest::keyClick(bar.size_x, Qt::Key_Return);
    // The expected result mirrors the drag of corner 3 with the aspect-keeping flag set. The font
    // size is then derived from the scale that resize returns.
    ResizedBox grown =
        resize_box(drawn, 3, {drawn.left + static_cast<int>(drawn.width() * 2), drawn.top + 8}, true);
    EXPECT_EQ(smiley.font.size, resized_font_size(28, grown.scale));
    // The smiley's single point is its centre, so it lands at the centre of the resized box.
    EXPECT_EQ(smiley.points[0], centre_of(grown.box));
    bar.size_x->setValue(8);
    bar.size_y->setValue(8);
    QTest::keyClick(bar.size_x, Qt::Key_Return);
    // An 8 by 8 box would shrink the font further, but the size stops at 6.
    EXPECT_EQ(smiley.font.size, 6);
}

TEST_F(PdfEditorTest, TheBarsStyleTheirActiveItems) {
    PdfEditor& e = open_editor();
    EditorItem& rect = shape(QStringLiteral("rect"));
    // A new rectangle takes the same green for stroke and fill.
    EXPECT_EQ(rect.stroke, QColor("#16a34a"));
    EXPECT_EQ(rect.fill, QColor("#16a34a"));

    // The font bar and the prompt; the shape bar goes.
    EditorItem* words = text(QStringLiteral("Halo"));
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(e.font_bar->isVisible());
    EXPECT_FALSE(e.shape_bar->isVisible());
    // The prompt fixture records each dialog, so the last call shows which question the text
    // button asked.
    EXPECT_EQ(script->calls.back().kind, "text");
    EXPECT_EQ(script->calls.back().title, QStringLiteral("PDF text"));
    EXPECT_EQ(script->calls.back().text, QStringLiteral("Enter text:"));
    EXPECT_EQ(words->text, QStringLiteral("Halo"));
    EXPECT_EQ(words->font.family, QStringLiteral("Arial"));
    EXPECT_EQ(words->font.size, 16);
    EXPECT_EQ(words->fill, QColor("#111827"));
    EXPECT_EQ(e.item_layer().active_text(), words);
    // The new text becomes the active text while the rectangle stays the active shape.
    EXPECT_EQ(e.item_layer().active_shape(), &rect);
    // A cancelled or empty prompt adds nothing.
    size_t count = e.items().size();
    // The empty answer is queued for the prompt. The next press after it finds no answer at all
    // and so cancels; neither adds an item.
    text(QString());
    press(QStringLiteral("Aᴛ"));  // no answer left: cancel
    EXPECT_EQ(e.items().size(), count);

    // After selecting the text, a shape colour still recolours the rectangle.
    Box drawn = words->drawn_extent();
    QTest::mouseClick(e.page_view->viewport(), Qt::LeftButton, {},
                      e.page_view->mapFromScene(QPointF(centre_of(drawn).x, centre_of(drawn).y)));
    // Selecting a text shows no resize handles; handles belong to shapes only.
    EXPECT_TRUE(e.item_layer().resize_handles().empty());
    press(QStringLiteral("◯"));
    EXPECT_FALSE(e.font_bar->isVisible());
    // The shape-bar swatch applies to the active shape, which is still the rectangle, not to the
    // selected text.
    QTest::mouseClick(e.shape_bar->swatch(QStringLiteral("#dc2626")), Qt::LeftButton);
    EXPECT_EQ(rect.stroke, QColor("#dc2626"));
    EXPECT_EQ(rect.fill, QColor("#dc2626"));
    EXPECT_EQ(words->fill, QColor("#111827"));
    // The chosen swatch carries a "chosen" property and the previous one loses it, so exactly one
    // is marked.
    EXPECT_TRUE(e.shape_bar->swatch(QStringLiteral("#dc2626"))->property("chosen").toBool());
    EXPECT_FALSE(e.shape_bar->swatch(QStringLiteral("#16a34a"))->property("chosen").toBool());

    // Toggling B gives the text every setting of the bar, family, size and colour too.
    FontBar& bar = *e.font_bar;
    // Family, size and colour are only set on the bar here; nothing reaches the text until a
    // control that applies is used.
    bar.family->setCurrentText(QStringLiteral("Courier New"));
    bar.size->setValue(30);
    bar.mark_colour(QStringLiteral("#2563eb"));
    EXPECT_EQ(words->font.size, 16);  // nothing applied yet
    // The bold toggle pushes every bar setting to the active text at once: family, size, bold and
    // colour.
    QTest::mouseClick(bar.bold, Qt::LeftButton, {}, QPoint(8, bar.bold->height() / 2));  // on its box
    EXPECT_EQ(words->font.family, QStringLiteral("Courier New"));
    EXPECT_EQ(words->font.size, 30);
    EXPECT_TRUE(words->font.bold);
    EXPECT_EQ(words->fill, QColor("#2563eb"));
    // A font-bar swatch applies to the active text immediately.
    QTest::mouseClick(bar.swatch(QStringLiteral("#fbbf24")), Qt::LeftButton);
    EXPECT_EQ(words->fill, QColor("#fbbf24"));
}

TEST_F(PdfEditorTest, UndoRemovesNewestFirstAndDeleteTheLastSelected) {
    PdfEditor& e = open_editor();
    EditorItem* a = &shape(QStringLiteral("rect"));
    EditorItem* b = &shape(QStringLiteral("line"));
    EditorItem* c = &shape(QStringLiteral("circle"));
    // The lambda takes a snapshot of raw pointers in stacking order, so comparisons check both
    // membership and order.
    auto items = [&] {
        std::vector<EditorItem*> out;
        for (const auto& item : e.items()) {
            out.push_back(item.get());
        }
        return out;
    };
    EXPECT_EQ(items(), (std::vector<EditorItem*>{a, b, c}));
    // Undo takes the newest item, the circle, and clears the active shape and its handles.
    press(QStringLiteral("↶"));
    EXPECT_EQ(items(), (std::vector<EditorItem*>{a, b}));
    EXPECT_EQ(e.item_layer().active_shape(), nullptr);
    EXPECT_TRUE(e.item_layer().resize_handles().empty());
    press(QStringLiteral("↶"));
    press(QStringLiteral("↶"));
    EXPECT_TRUE(items().empty());
    press(QStringLiteral("↶"));  // nothing left: nothing happens

    a = &shape(QStringLiteral("rect"));
    b = &shape(QStringLiteral("line"));
    c = &shape(QStringLiteral("circle"));
    Point grab{a->points[0].x + 10, a->points[0].y + 10};  // clear of the later line and circle
    QTest::mouseClick(e.page_view->viewport(), Qt::LeftButton, {},
                      e.page_view->mapFromScene(QPointF(grab.x, grab.y)));
    EXPECT_EQ(e.item_layer().active_shape(), a);
    // Delete removes the clicked rectangle, not the newest item.
    press(QStringLiteral("⌫"));
    EXPECT_EQ(items(), (std::vector<EditorItem*>{b, c}));
    EXPECT_EQ(e.item_layer().active_shape(), nullptr);
    // The expected {b} shows this second press removes the circle, selected before the rectangle.
    press(QStringLiteral("⌫"));
    EXPECT_EQ(items(), (std::vector<EditorItem*>{b}));
}

TEST_F(PdfEditorTest, TheToolbarAndTheItemsWorkByKeyboard) {
    PdfEditor& e = open_editor();
    // Every toolbar button takes the focus by Tab and carries a name to read out and as its tooltip.
    for (auto* button : e.toolbar->findChildren<QPushButton*>()) {
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->text().toStdString();
        // Buttons without an accessible name are read by their text.
        QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
        // The bound of 2 means a one- or two-glyph label such as "✥" or "Aᴛ" cannot pass on its
        // text alone, so those buttons need an accessible name.
        EXPECT_GT(name.size(), 2) << button->text().toStdString();
        if (!button->accessibleName().isEmpty()) {
            EXPECT_EQ(button->toolTip(), button->accessibleName());
        }
    }
    EXPECT_EQ(e.toolbar_button(QStringLiteral("⇩"))->accessibleName(), QStringLiteral("Save PDF"));

    EditorItem* a = &shape(QStringLiteral("rect"));
    EditorItem* b = &shape(QStringLiteral("line"));
    e.page_view->setFocus(Qt::TabFocusReason);
    // This local key sends keys to the page view itself, unlike the fixture's key.
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(e.page_view, k, modifiers);
    };
    // N goes round the items from the selected one, Shift+N back.
    key(Qt::Key_N);
    // N selects the first item, so a gets the selection, the active-shape slot and its four
    // handles.
    EXPECT_EQ(e.item_layer().selected_items().back(), a);
    EXPECT_EQ(e.item_layer().active_shape(), a);
    EXPECT_EQ(e.item_layer().resize_handles().size(), 4u);
    key(Qt::Key_N);
    EXPECT_EQ(e.item_layer().selected_items().back(), b);
    key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(e.item_layer().selected_items().back(), a);

    // The arrows move the selected item and its handles: a pixel, ten with Shift.
    Point start = a->points[0];
    Point b_start = b->points[0];
    QRectF handle = e.item_layer().resize_handles()[0]->sceneBoundingRect();
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Up);
    key(Qt::Key_Left, Qt::ShiftModifier);
    // The net offset is +1 - 10 = -9 across and +10 - 1 = 9 down.
    EXPECT_EQ(a->points[0], (Point{start.x + 1 - 10, start.y + 10 - 1}));
    // The handle moves by the same (-9, 9), so handles follow keyboard moves just as they follow
    // drags.
    EXPECT_EQ(e.item_layer().resize_handles()[0]->sceneBoundingRect(), handle.translated(-9, 9));
    EXPECT_EQ(b->points[0], b_start);

    // Delete removes the selected item; Tab leaves the page view.
    key(Qt::Key_Delete);
    ASSERT_EQ(e.items().size(), 1u);
    EXPECT_EQ(e.items().front().get(), b);
    key(Qt::Key_Tab);
    // Tab is not kept by the page view, so focus moves on to another widget.
    EXPECT_NE(e.focusWidget(), e.page_view);
}

TEST_F(PdfEditorTest, AnIndonesianWindowOpensAnIndonesianEditor) {
    // The language is switched on the main window before the editor opens, and the editor takes
    // its labels from it.
    window().language = QStringLiteral("Indonesia");
    window().change_language();
    PdfEditor& e = open_editor();
    EXPECT_NE(e.toolbar_button(QStringLiteral("Tutup")), nullptr);
    EXPECT_EQ(e.page_label->text(), QStringLiteral("Halaman 1 / 3"));
    QStringList bar_texts;
    // The Indonesian label must appear among the shape bar's labels, whatever their order.
    for (auto* label : e.shape_bar->findChildren<QLabel*>()) {
        bar_texts << label->text();
    }
    EXPECT_TRUE(bar_texts.contains(QStringLiteral("Warna")));
}

TEST_F(PdfEditorTest, ItemsStayOverTheNextPageAndAFailedPageChangeKeepsThePage) {
    PdfEditor& e = open_editor();
    EditorItem& circle = shape(QStringLiteral("circle"));
    Point placed = on_page(e, circle);
    press(QStringLiteral("›"));
    EXPECT_EQ(e.page_index, 1);
    EXPECT_EQ(e.page_label->text(), QStringLiteral("Page 2 / 3"));
    // The next page is rendered at the current zoom: page index 1 at 1.0.
    EXPECT_EQ(log->calls.back(), std::make_pair(1, 1.0));
    // Item positions relative to the page are checked by polling, since the page change may
    // relayout after the render returns.
    EXPECT_TRUE(qt_wait_until([&] { return on_page(e, circle) == placed; }));

    // From here any render of page index 2 fails in the renderer fixture.
    log->failing_page = 2;
    // The cache key identifies the shown image, so an unchanged key proves the old page image was
    // kept rather than replaced.
    qint64 shown = e.pdf_image.cacheKey();
    press(QStringLiteral("›"));
    // The render was attempted, but the failure leaves the page index, label and image as they
    // were.
    EXPECT_EQ(log->calls.back(), std::make_pair(2, 1.0));
    EXPECT_EQ(e.page_index, 1);
    EXPECT_EQ(e.page_label->text(), QStringLiteral("Page 2 / 3"));
    EXPECT_EQ(e.pdf_image.cacheKey(), shown);
    EXPECT_TRUE(script->calls.empty());  // no message

    press(QStringLiteral("‹"));
    press(QStringLiteral("‹"));
    // By the time before is taken, the view is on the first page, so the counted press has nowhere
    // to go.
    int before = renders();
    press(QStringLiteral("‹"));  // before page 1: nothing
    EXPECT_EQ(renders(), before);
    EXPECT_EQ(e.page_label->text(), QStringLiteral("Page 1 / 3"));
}

// A render runs off the window's thread: the window goes on (its timers fire) until the page is there.
TEST_F(PdfEditorTest, TheWindowKeepsRunningWhileAPageRenders) {
    PdfEditor& e = open_editor();
    std::promise<void> window_ran;
    // The flag is atomic because it is written on the render's thread and read by the test thread.
    std::atomic<bool> waited_for_window{false};
    // The render asks the window's thread for a turn and waits for it.
    log->during = [&] {
        // The render queues a call on the application's thread and then waits up to ten seconds
        // for it. If the render blocked that thread, the call could not run before the wait ended,
        // and the flag would stay false.
        QMetaObject::invokeMethod(
            qApp, [&] { window_ran.set_value(); }, Qt::QueuedConnection);
        waited_for_window =
            window_ran.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
    press(QStringLiteral("›"));
    EXPECT_TRUE(waited_for_window);
    EXPECT_EQ(e.page_index, 1);
}

TEST_F(PdfEditorTest, AOnePageDocumentHasNowhereToGo) {
    PdfEditor& e = open_editor(1);
    EXPECT_EQ(e.page_label->text(), QStringLiteral("Page 1 / 1"));
    press(QStringLiteral("›"));
    press(QStringLiteral("‹"));
    // With one page both arrows are no-ops: no render, and the index and label are untouched.
    EXPECT_EQ(renders(), 0);
    EXPECT_EQ(e.page_index, 0);
    EXPECT_EQ(e.page_label->text(), QStringLiteral("Page 1 / 1"));
}

TEST_F(PdfEditorTest, ZoomingTo200DoublesWidthsFontsDistancesAndPictures) {
    PdfEditor& e = open_editor();
    EditorItem& rect = shape(QStringLiteral("rect"));
    EditorItem& line = shape(QStringLiteral("line"));
    EditorItem& smiley = shape(QStringLiteral("smile"));
    EditorItem* words = text(QStringLiteral("Halo"));
    ASSERT_NE(words, nullptr);
    fs::path picture_file = root_ / "picture.png";
    QImage picture(90, 45, QImage::Format_RGBA8888);
    // The picture is half-transparent and its size is known, so the doubling can be checked
    // exactly.
    picture.fill(QColor(200, 30, 30, 128));
    ASSERT_TRUE(picture.save(qpath(picture_file)));
    EditorItem* image = e.place_image(ROLE_IMAGE, qpath(picture_file), picture);
    EXPECT_EQ(e.item_layer().active_shape(), image);

    // Points are kept relative to the page origin, because the origin itself moves when the zoomed
    // page recentres.
    std::map<const EditorItem*, std::vector<Point>> before;
    for (const auto& item : e.items()) {
        for (const Point& p : item->points) {
            before[item.get()].push_back({p.x - e.page_origin.x, p.y - e.page_origin.y});
        }
    }
    e.set_zoom(2.0);
    EXPECT_EQ(renders(), 1);
    EXPECT_EQ(e.zoom_label->text(), QStringLiteral("200%"));
    for (const auto& item : e.items()) {
        for (size_t i = 0; i < item->points.size(); ++i) {
            Point now{item->points[i].x - e.page_origin.x, item->points[i].y - e.page_origin.y};
            // Every point doubles its distance from the page origin, e.g. 100 to the right becomes
            // 200.
            EXPECT_EQ(now, (Point{before[item.get()][i].x * 2, before[item.get()][i].y * 2}));
        }
    }
    // Line widths scale with the zoom: 3 at 100% becomes 6, and 580 shows 3 again after a failed
    // zoom.
    EXPECT_EQ(rect.line_width, 6);
    EXPECT_EQ(line.line_width, 6);
    EXPECT_EQ(smiley.font.size, 56);
    EXPECT_EQ(words->font.size, 32);
    // The picture scales from 90 by 45 to 180 by 90.
    EXPECT_EQ(image->image.size(), QSize(180, 90));
    expect_handles_around(*image);  // shown again for the active item

    // What saving reads: every item in stacking order, in page-view pixels.
    std::vector<EditorItemRecord> records = e.item_records();
    // Records follow creation order: rectangle, line, smiley, text, picture, so index 3 is the
    // text and index 4 the picture.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].primitive, Primitive::rectangle);
    EXPECT_EQ(records[0].fill, QColor("#16a34a"));
    EXPECT_EQ(records[0].width, 6);
    EXPECT_EQ(records[1].primitive, Primitive::line);
    // A line has no fill, so its record's colour is invalid.
    EXPECT_FALSE(records[1].fill.isValid());
    EXPECT_EQ(records[3].primitive, Primitive::text);
    EXPECT_EQ(records[3].text, QStringLiteral("Halo"));
    EXPECT_EQ(records[3].font_size, 32);
    EXPECT_GT(records[3].font_ascent, 0);
    // The ascent lies strictly inside the text's extent, so the save can place the baseline within
    // the box.
    EXPECT_LT(records[3].font_ascent, records[3].extent.height());
    EXPECT_EQ(records[4].primitive, Primitive::image);
    EXPECT_EQ(records[4].role, ROLE_IMAGE);
    EXPECT_EQ(records[4].image_path, qpath(picture_file));
    EXPECT_EQ(records[4].extent.width(), 180);
    EXPECT_EQ(e.page_image_width(), e.pdf_image.width());
    // The expected width is 744 * 2 = 1488, within a pixel of rounding.
    EXPECT_NEAR(e.page_image_width(), 1488, 1);

    // A picture whose file is gone keeps its image; its place still follows the zoom.
    fs::remove(picture_file);
    Point at = on_page(e, *image);
    e.set_zoom(1.0);
    // Without its file the picture cannot be resampled, so it keeps its 180 by 90 pixels.
    EXPECT_EQ(image->image.size(), QSize(180, 90));
    // Its position still halves with the zoom.
    EXPECT_EQ(on_page(e, *image), (Point{at.x / 2, at.y / 2}));

    // A zoom that cannot be rendered: the message, and everything stays.
    log->failing = true;
    // A failed zoom shows an error dialog, unlike a failed page change.
    press(QStringLiteral("+"));
    ASSERT_FALSE(script->calls.empty());
    EXPECT_EQ(script->calls.back().kind, "error");
    EXPECT_EQ(script->calls.back().title, QStringLiteral("Edit PDF"));
    EXPECT_EQ(script->calls.back().text, QStringLiteral("Zoom failed:\nhalaman rusak"));
    EXPECT_EQ(e.zoom, 1.0);
    EXPECT_EQ(e.zoom_label->text(), QStringLiteral("100%"));
    // Nothing was scaled: the zoom, label and line width keep their 100% values.
    EXPECT_EQ(rect.line_width, 3);
}

// A picture is resampled from its file at every step of a resize, keeping its aspect.
TEST_F(PdfEditorTest, PicturesResizeFromTheirFileWithTheAspectKept) {
    PdfEditor& e = open_editor();
    fs::path file = root_ / "wide.png";
    QImage picture(360, 180, QImage::Format_RGBA8888);
    picture.fill(QColor(20, 120, 220));
    ASSERT_TRUE(picture.save(qpath(file)));
    // The item is placed at half the file's size, so growing it needs the file's own pixels.
    EditorItem* image = e.place_image(ROLE_SIGNATURE, qpath(file), picture.scaled(180, 90));
    Box box = *image->item_box();
    EXPECT_EQ(size_shown(), QStringLiteral("180 x 90"));
    expect_handles_around(*image);

    // Handle 3 is dropped at width 360 but only 10 below the top. The aspect rule takes the width
    // and gives the height 360 / 2 = 180, with the top-left point kept.
    drag(Qt::LeftButton, handle_centre(3), {box.left + 360, box.top + 10});
    EXPECT_EQ(image->image.size(), QSize(360, 180));
    EXPECT_EQ(image->points[0], (Point{box.left, box.top}));
    EXPECT_EQ(size_shown(), QStringLiteral("360 x 180"));
    // A centre pixel of the file's colour shows the image was taken from the file.
    EXPECT_EQ(image->image.pixelColor(180, 90), QColor(20, 120, 220));
    expect_handles_around(*image);

    // Its file gone, it keeps its size.
    fs::remove(file);
    // Without the file the shrinking drag leaves the image size unchanged.
    drag(Qt::RightButton, centre_of(*image->item_box()), {box.left + 90, box.top + 45});
    EXPECT_EQ(image->image.size(), QSize(360, 180));
}

// The picture, signature and save buttons reach the editor's hooks, which the inserts and the save fill.
class HookedEditor : public PdfEditor {
  public:
    using PdfEditor::PdfEditor;
    // Each hook appends a line here instead of opening a dialog, so the test can read which hooks
    // ran and in what order.
    QStringList calls;
    void add_image(const QString& title, const QString& tag, const QString& image_path) override {
        calls << QStringLiteral("add_image %1 %2 [%3]").arg(title, tag, image_path);
    }
    void signature_menu() override { calls << QStringLiteral("signature_menu"); }
    void save_editor() override { calls << QStringLiteral("save_editor"); }
};

TEST_F(PdfEditorTest, ThePictureSignatureAndSaveButtonsCallTheirHooks) {
    fs::path path = root_ / "hooks.pdf";
    write_text_pdf(path, {"one"});
    OpenResult opened = open_page_renderer(path, RendererChoice::mupdf);
    ASSERT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
    // The editor is built directly so that the overridden hooks are the ones its buttons reach.
    auto* hooked =
        new HookedEditor(window(), path, std::move(opened.renderer), opened.first_page, read_pdf_bytes(path));
    // editor_ holds the editor so the fixture's own checks and cleanup apply to it.
    editor_ = hooked;
    hooked->show();
    // ✥ is pressed last and must add nothing to calls, so the expected list holds three entries.
    for (const char* glyph : {"▧", "✎", "⇩", "✥"}) {
        press(QString::fromUtf8(glyph));
    }
    EXPECT_EQ(hooked->calls,
              QStringList({"add_image Pilih gambar image []", "signature_menu", "save_editor"}));
    EXPECT_TRUE(hooked->items().empty());
}

TEST_F(PdfEditorTest, ThePopplerPathRendersEachZoomAtItsResolution) {
    PdfEditor& e = open_editor(2, RendererChoice::poppler);
    EXPECT_EQ(e.page_label->text(), QStringLiteral("Page 1 / 2"));
    // Poppler renders at 120 dpi at 100%, so an A4 page of 595 points becomes 595 * 120 / 72 ≈ 992
    // pixels wide.
    EXPECT_EQ(e.pdf_image.width(), 992);  // 120 dpi
    press(QStringLiteral("+"));
    // At 125% the same page is rendered at 150 dpi, giving 1240 pixels.
    EXPECT_EQ(e.pdf_image.width(), 1240);  // 150 dpi
    press(QStringLiteral("›"));
    EXPECT_EQ(e.page_index, 1);
    // The next page keeps the current zoom, so its width is still 1240.
    EXPECT_EQ(e.pdf_image.width(), 1240);
}

}  // namespace
}  // namespace velmora::test
