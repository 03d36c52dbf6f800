/*
 * Wraps the renderer that `open_page_renderer` returns in a `CountingRenderer`, which appends
 * every request to a `RenderLog` the fixture shares with it. Tests can therefore count renders,
 * make one page or all pages fail, or run code inside a render while the editor is live.
 * `open_editor` must run first, because every other helper dereferences `editor_`. The mouse
 * helpers take points in scene coordinates and map them through the page view into viewport pixels
 * before sending the events.
 */
#pragma once
// The editor window on a PDF the test writes, opened with the real MuPDF and shown offscreen, with
// helpers that drive it by real mouse, wheel and key events. Every render is counted.

#include <QApplication>
#include <QGraphicsRectItem>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/pdf/editor/action_spin_box.h"
#include "app/pages/pdf/editor/page_view.h"
#include "app/pages/pdf/editor/pdf_editor.h"
#include "app/pages/pdf/editor/shape_bar.h"
#include "pages/pdf/editor/item_checks.h"
#include "pdf/pdf_bytes.h"
#include "support/pdf_files.h"
#include "window_fixture.h"

namespace velmora::test {

// What the editor asked of its renderer, and the pages it must fail.
struct RenderLog {
    // Each requested (page index, zoom), in the order the renderer was asked.
    std::vector<std::pair<int, double>> calls;
    // When set, only this page index fails; the others render normally.
    std::optional<int> failing_page;
    // When true, every page fails.
    bool failing = false;
    std::function<void()> during;  // runs inside each render, on the renderer's thread
};

// Logs the request, runs `during`, then either returns a result carrying only an error or forwards
// the call to the wrapped renderer.
class CountingRenderer : public PageRenderer {
  public:
    CountingRenderer(std::unique_ptr<PageRenderer> inner, std::shared_ptr<RenderLog> log)
        : inner_(std::move(inner)), log_(std::move(log)) {
        // The page count is read once from the wrapped renderer, at construction.
        page_count_ = inner_->page_count();
    }
    RenderResult render(int index, double zoom) override {
        // The call is logged before the failure check, so failed renders are counted too.
        log_->calls.emplace_back(index, zoom);
        if (log_->during) {
            log_->during();
        }
        // Comparing the optional with `index` is false while `failing_page` is empty.
        if (log_->failing || log_->failing_page == index) {
            RenderResult failed;
            failed.error = "halaman rusak";
            return failed;
        }
        return inner_->render(index, zoom);
    }

  private:
    std::unique_ptr<PageRenderer> inner_;
    std::shared_ptr<RenderLog> log_;
};

// An item's place relative to the page's top-left corner.
inline Point on_page(const PdfEditor& editor, const EditorItem& item) {
    // Only the first point is used.
    return {item.points[0].x - editor.page_origin.x, item.points[0].y - editor.page_origin.y};
}

class PdfEditorTest : public WindowTest {
  protected:
    // Writes one text per page: `pages` = 2 gives "Page 1" and "Page 2". The editor's parent is
    // `window()`, and `QPointer` reads null once the editor is deleted.
    PdfEditor& open_editor(int pages = 3, RendererChoice choice = RendererChoice::mupdf) {
        std::filesystem::path path = root_ / "doc.pdf";
        std::vector<std::string> texts;
        for (int i = 0; i < pages; ++i) {
            texts.push_back("Page " + std::to_string(i + 1));
        }
        write_text_pdf(path, texts);
        OpenResult opened = open_page_renderer(path, choice);
        EXPECT_EQ(opened.status, OpenResult::Status::opened) << opened.error;
        // The fixture keeps its own pointer to `log`, so a test can set `failing` or `during`
        // after the editor is open.
        editor_ =
            new PdfEditor(window(), path, std::make_unique<CountingRenderer>(std::move(opened.renderer), log),
                          opened.first_page, read_pdf_bytes(path));
        editor_->show();
        // Waits for the editor to position its page before any test acts on it.
        EXPECT_TRUE(qt_wait_until([this] { return editor_->page_is_positioned; }));
        return *editor_;
    }
    PdfEditor& editor() { return *editor_; }
    // Counts failed renders as well.
    int renders() const { return static_cast<int>(log->calls.size()); }
    void press(const QString& glyph) {
        QPushButton* button = editor().toolbar_button(glyph);
        ASSERT_NE(button, nullptr) << glyph.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(editor().page_view, key, modifiers);
    }
    // A wheel turn of `delta` eighths of a degree; `pixels` as a touchpad reports them.
    void wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int pixels = 0) {
        QWidget* viewport = editor().page_view->viewport();
        QPointF at = viewport->rect().center();
        // The pixel delta is `pixels` and the angle delta is `delta`, both vertical only; in Qt,
        // 120 eighths of a degree is one 15-degree notch. The event goes to the viewport's centre.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(0, pixels), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
    // `held` is the set of buttons down after the event, as Qt expects for press, move and
    // release.
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, Point at) {
        QWidget* viewport = editor().page_view->viewport();
        QPointF local = editor().page_view->mapFromScene(QPointF(at.x, at.y));
        QMouseEvent event(type, local, viewport->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    // Press at `from`, move in two steps to `to`, release.
    void drag(Qt::MouseButton button, Point from, Point to) {
        mouse(QEvent::MouseButtonPress, button, button, from);
        // Moves through the midpoint: from (0,0) to (100,40) it passes (50,20). The moves report
        // no button but keep `button` in the held set.
        mouse(QEvent::MouseMove, Qt::NoButton, button, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        mouse(QEvent::MouseMove, Qt::NoButton, button, to);
        mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, to);
    }
    // Opens the shape bar first when it is hidden, then returns the editor's newest item.
    EditorItem& shape(const QString& kind) {
        if (!editor().shape_bar->isVisible()) {
            press(QStringLiteral("◯"));
        }
        QTest::mouseClick(editor().shape_bar->shape_button(kind), Qt::LeftButton);
        return *editor().items().back();
    }
    EditorItem* text(const QString& words) {
        // `words` is queued in the script before the press, so it is already there while the press
        // is handled. Returns null when the editor holds no items.
        script->paths.push_back(words);
        press(QStringLiteral("Aᴛ"));
        return editor().items().empty() ? nullptr : editor().items().back().get();
    }
    // Corners are numbered 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right, as in
    // `expect_handles_around`.
    Point handle_centre(int corner) {
        return test::handle_centre(editor().item_layer().resize_handles(), corner);
    }
    // Each handle centred on its corner of the item's drawn extent.
    void expect_handles_around(const EditorItem& item) {
        test::expect_handles_around(editor().item_layer().resize_handles(), item);
    }
    // Reads the two spin boxes, giving a string such as "120 x 80".
    QString size_shown() {
        return QStringLiteral("%1 x %2")
            .arg(editor().shape_bar->size_x->value())
            .arg(editor().shape_bar->size_y->value());
    }

    // Created with the fixture, before `open_editor`, so the wrapped renderer can share it.
    std::shared_ptr<RenderLog> log = std::make_shared<RenderLog>();
    QPointer<PdfEditor> editor_;
};

}  // namespace velmora::test
