// The editor window on an A4 page: what a zoom step costs (one render) against what scrolling and
// resizing the window cost (no render, only the shown image moves), with the renders counted.
//
//   bench_pdf_editor_view

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/pages/pdf/editor/page_view.h"
#include "app/pages/pdf/editor/pdf_editor.h"
#include "pdf/pdf_bytes.h"
#include "support/pdf_files.h"
#include "support/window_bench.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

// Counts what the editor asks of the real renderer.
class CountedRenderer : public PageRenderer {
  public:
    // The count reference is kept, not copied, so the caller's counter must outlive this renderer.
    // The page count is taken from the wrapped renderer so the editor sees the same document.
    CountedRenderer(std::unique_ptr<PageRenderer> inner, int& count)
        : inner_(std::move(inner)), count_(count) {
        page_count_ = inner_->page_count();
    }
    RenderResult render(int index, double zoom) override {
        // The counter goes up before the call is forwarded, so every request is counted, whatever
        // the wrapped render returns.
        ++count_;
        return inner_->render(index, zoom);
    }

  private:
    std::unique_ptr<PageRenderer> inner_;
    int& count_;
};

// Best milliseconds of `runs` runs of `body`, with the renders of each run.
std::pair<double, int> best_ms(int& renders, int runs, const std::function<void()>& body) {
    // The time is the fastest run, but the render count is the largest of any single run, so an
    // occasional extra render still shows in the report.
    double best = 1e18;
    int most = 0;
    for (int i = 0; i < runs; ++i) {
        int before = renders;
        QElapsedTimer timer;
        timer.start();
        body();
        // Pending events are handled inside the timed part, so renders and repaints queued by the
        // body are both timed and counted.
        QApplication::processEvents();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        most = std::max(most, renders - before);
    }
    return {best, most};
}

}  // namespace

int main(int argc, char** argv) {
    std::string home = bench::use_private_home("pdf-editor-view");
    if (home.empty()) {
        return 1;
    }
    QApplication app(argc, argv);
    fs::path source = fs::path(home) / "a4.pdf";
    std::vector<test::PdfPageContent> pages{test::image_page(600), test::text_page("Page 2")};
    test::write_pdf(source, pages);

    for (RendererChoice choice : {RendererChoice::mupdf, RendererChoice::poppler}) {
        // MuPDF is skipped when it is not available; the pdftoppm renderer is always measured.
        if (choice == RendererChoice::mupdf && !mupdf_available()) {
            continue;
        }
        const char* name = choice == RendererChoice::mupdf ? "MuPDF" : "pdftoppm";
        VelmoraSecure window;
        bench::show_window(window);
        OpenResult opened = open_page_renderer(source, choice);
        if (opened.status != OpenResult::Status::opened) {
            std::fprintf(stderr, "open failed: %s\n", opened.error.c_str());
            return 1;
        }
        int renders = 0;
        auto* editor = new PdfEditor(window, source,
                                     std::make_unique<CountedRenderer>(std::move(opened.renderer), renders),
                                     opened.first_page, read_pdf_bytes(source));
        editor->show();
        // Two passes let the first page's render and layout finish, so they are not counted
        // against the zoom.
        QApplication::processEvents();
        QApplication::processEvents();

        // Each run steps in and back, two zoom steps, so the report halves both figures: a run
        // with 2 renders prints 1 render per step.
        auto [zoom_ms, zoom_renders] = best_ms(renders, 5, [&] {
            editor->step_zoom(1);
            editor->step_zoom(-1);
        });
        auto [scroll_ms, scroll_renders] = best_ms(renders, 5, [&] {
            editor->page_view->scroll_units(3);
            // The down scroll is handled before the up scroll, so the two are not merged into no
            // motion at all.
            QApplication::processEvents();
            editor->page_view->scroll_units(-3);
        });
        auto [resize_ms, resize_renders] = best_ms(renders, 5, [&] {
            editor->resize(1400, 900);
            QApplication::processEvents();
            editor->resize(1000, 720);
        });
        std::printf(
            "%s: one zoom step %.2f ms (%d render; a step and back: %d), scroll down and up %.2f ms (%d "
            "renders), resize and back %.2f ms (%d renders); goal: one render per zoom step, none for "
            "scroll or resize\n",
            name, zoom_ms / 2, zoom_renders / 2, zoom_renders, scroll_ms, scroll_renders, resize_ms,
            resize_renders);
        // The editor, which owns the CountedRenderer, is deleted inside the loop, before the
        // `renders` it points to goes out of scope.
        delete editor;
    }
    fs::remove_all(home);
    return 0;
}
