// The editor's first page: shown with MuPDF against the pdftoppm path, on the same A4 file, in one
// run; then one zoom step with each.
//
//   bench_pdf_view

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "pdf/page_renderer.h"
#include "support/bench_util.h"
#include "support/pdf_files.h"

namespace fs = std::filesystem;
using namespace velmora;

int main() {
    if (!mupdf_available()) {
        std::printf("built without MuPDF: nothing to compare\n");
        return 0;
    }
    fs::path root = fs::temp_directory_path() / ("velmora-bench-pdf-view-" + std::to_string(::getpid()));
    fs::create_directories(root);
    fs::path source = root / "a4.pdf";
    std::vector<test::PdfPageContent> pages{test::image_page(600)};
    for (int i = 0; i < 9; ++i) {
        pages.push_back(test::text_page("Page text " + std::to_string(i + 2)));
    }
    test::write_pdf(source, pages);

    // Opening is what is timed, since the result is dropped at once; a failed open ends the whole
    // program, because the lambda has no way to report it.
    auto first_page = [&](RendererChoice choice) {
        OpenResult opened = open_page_renderer(source, choice);
        if (opened.status != OpenResult::Status::opened) {
            std::fprintf(stderr, "open failed: %s\n", opened.error.c_str());
            std::exit(1);
        }
    };
    // This untimed open warms the file cache, so neither side of the first alternating run pays
    // for the first read.
    first_page(RendererChoice::mupdf);
    // The two renderers take turns for 10 runs each, and the best time of each is kept.
    auto [mupdf, poppler] = bench::best_seconds_alternating([&] { first_page(RendererChoice::mupdf); },
                                                            [&] { first_page(RendererChoice::poppler); }, 10);
    bench::report("first A4 page shown", mupdf, "pdfinfo + pdftoppm", poppler,
                  "goal: MuPDF < 0.100 s, ratio <= 0.33");

    // Both files are opened once, outside the timing, so the zoom figures cover one render of page
    // 0 at 1.25 and not the open.
    OpenResult with_mupdf = open_page_renderer(source, RendererChoice::mupdf);
    OpenResult with_poppler = open_page_renderer(source, RendererChoice::poppler);
    auto [zoom_mupdf, zoom_poppler] = bench::best_seconds_alternating(
        [&] { with_mupdf.renderer->render(0, 1.25); }, [&] { with_poppler.renderer->render(0, 1.25); }, 10);
    bench::report("zoom step to 125%", zoom_mupdf, "pdftoppm -r 150", zoom_poppler, "one render per step");
    fs::remove_all(root);
    return 0;
}
