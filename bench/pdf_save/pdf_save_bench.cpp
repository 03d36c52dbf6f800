// The PDF editor's save against qpdf's own overlay command, in one run.
//
//   bench_pdf_save
//
// A 200-page document saved with five items (a rectangle, a line, a circle, a text and a picture
// with transparency): our whole save (the overlay drawn, the source read, page 1 overlaid, the
// result written through a temporary file and renamed) against `qpdf --overlay OVERLAY --to=1 --
// IN OUT` on the same overlay, which only reads and writes; and against the same command told to copy
// streams as stored, as the save does.

#include <unistd.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>

#include "app/pages/pdf/editor/editor_save.h"
#include "app/pages/pdf/editor/overlay_painter.h"
#include "app/ui/text_convert.h"
#include "support/bench_util.h"
#include "support/pdf_files.h"
#include "support/quiet_run.h"

namespace fs = std::filesystem;
using namespace velmora;

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    fs::path root = fs::temp_directory_path() / ("velmora-bench-pdf-save-" + std::to_string(::getpid()));
    fs::create_directories(root);

    std::vector<std::string> texts;
    for (int p = 0; p < 200; ++p) {
        texts.push_back("Page " + std::to_string(p + 1));
    }
    fs::path source = root / "long.pdf";
    test::write_text_pdf(source, texts);
    QImage picture(600, 300, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(0, 0, 300, 300, QColor("#2563eb"));
    QString picture_path = qpath(root / "signature.png");
    picture.save(picture_path);

    auto item = [](Primitive primitive, QPointF a, QPointF b, const char* stroke, const char* fill) {
        OverlayItem made;
        made.primitive = primitive;
        made.first = a;
        made.second = b;
        made.extent = QRectF(a, b);
        made.stroke = QString::fromLatin1(stroke);
        made.fill = QString::fromLatin1(fill);
        made.width = 3;
        return made;
    };
    std::vector<OverlayItem> items{
        item(Primitive::rectangle, {200, 200}, {300, 260}, "#dc2626", "#dc2626"),
        item(Primitive::line, {200, 400}, {290, 400}, "#2563eb", ""),
        item(Primitive::oval, {400, 200}, {480, 280}, "#16a34a", ""),
        item(Primitive::text, {200, 500}, {320, 525}, "", "#111827"),
        item(Primitive::image, {400, 500}, {580, 590}, "", ""),
    };
    items[3].text = QStringLiteral("Disetujui \u263A");
    items[3].ascent = 19;
    items[4].image_path = picture_path;
    OverlayView view{QPointF(128, 12), 744, 4.0 / 3};

    QString overlay = qpath(root / "overlay.pdf");
    if (!paint_overlay(items, view, QSizeF(595, 842), overlay).isEmpty()) {
        std::fprintf(stderr, "the overlay cannot be drawn\n");
        return 1;
    }
    QString ours_path = qpath(root / "ours.pdf");
    QString error = save_edited_pdf(qpath(source), ours_path, items, view);  // warms the file cache
    if (!error.isEmpty()) {
        std::fprintf(stderr, "save failed: %s\n", utf8(error).c_str());
        return 1;
    }
    std::vector<std::string> qpdf{
        "qpdf", "--overlay", utf8(overlay), "--to=1", "--", source.string(), (root / "qpdf.pdf").string()};
    auto [ours, by_qpdf] = bench::best_seconds_alternating(
        [&] { save_edited_pdf(qpath(source), ours_path, items, view); }, [&] { bench::run_quiet(qpdf); }, 7);
    bench::report("save 200 pages with 5 items", ours, "qpdf --overlay --to=1", by_qpdf, "goal <= 1.20");
    // Like for like: qpdf by default decodes and recompresses streams, which the save copies as stored.
    std::vector<std::string> preserving = qpdf;
    preserving.insert(preserving.begin() + 1, "--stream-data=preserve");
    auto [ours_again, by_preserving] =
        bench::best_seconds_alternating([&] { save_edited_pdf(qpath(source), ours_path, items, view); },
                                        [&] { bench::run_quiet(preserving); }, 7);
    bench::report("save 200 pages with 5 items", ours_again, "qpdf --stream-data=preserve --overlay",
                  by_preserving, "goal <= 1.20");
    fs::remove_all(root);
    return 0;
}
