// A 12-megapixel phone photo (a JPEG of about 1.8 MB) placed in the editor. Each figure is timed
// against the way it was done before, in the same run, and the ratio printed:
// - one pointer motion of a resize: Lanczos from the copy shrunk once at the press, against Lanczos
//   from the whole decoded photo (goal: under 16 ms);
// - one zoom step with the photo on the page, in UI-thread CPU time: the photo is read and resampled
//   on the render's worker, against doing that on the UI thread (goal: under 100 ms);
// - what saving the page with the photo adds to the PDF: the JPEG's own bytes, against the photo
//   stored losslessly (goal: at most 1.1 times the JPEG's size).
//
//   bench_pdf_picture

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

#include "app/pages/pdf/editor/editor_save.h"
#include "app/pages/pdf/editor/pdf_editor.h"
#include "app/pages/pdf/editor/picture_insert.h"
#include "app/ui/lanczos_resize.h"
#include "app/ui/text_convert.h"
#include "pdf/pdf_bytes.h"
#include "support/pdf_files.h"
#include "support/window_bench.h"

namespace fs = std::filesystem;
using namespace velmora;

namespace {

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

template <typename Body>
double best_wall_ms(int runs, Body body) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

template <typename Body>
double best_cpu_ms(int runs, Body body) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        double start = thread_cpu_ms();
        body();
        best = std::min(best, thread_cpu_ms() - start);
    }
    return best;
}

// A photo-like 4000 x 3000 picture: smooth shapes with fine grain, saved at a quality that gives
// a file of the size a phone writes.
fs::path write_photo(const fs::path& folder) {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(1, QColor(230, 200, 150));
    painter.fillRect(photo.rect(), sky);
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv(int(random() % 360), 120, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random() % 4000, random() % 3000), 40 + random() % 200,
                            40 + random() % 200);
    }
    painter.end();
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            int grain = int(random() % 13) - 6;
            QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                          std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    fs::path path = folder / "photo.jpg";
    photo.save(qpath(path), "JPG", 86);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    std::string home = bench::use_private_home("pdf-picture");
    if (home.empty()) {
        return 1;
    }
    QApplication app(argc, argv);
    fs::path folder(home);
    fs::path source = folder / "page.pdf";
    test::write_text_pdf(source, {"Page 1", "Page 2"});
    fs::path photo = write_photo(folder);
    const double jpeg_mb = fs::file_size(photo) / 1e6;

    // One zoom step with the photo on the page.
    VelmoraSecure window;
    bench::show_window(window);
    OpenResult opened = open_page_renderer(source);
    if (opened.status != OpenResult::Status::opened) {
        std::fprintf(stderr, "open failed: %s\n", opened.error.c_str());
        return 1;
    }
    auto* editor =
        new PdfEditor(window, source, std::move(opened.renderer), opened.first_page, read_pdf_bytes(source));
    editor->show();
    QApplication::processEvents();
    editor->add_image(QStringLiteral("photo"), ROLE_IMAGE, qpath(photo));
    EditorItem* item = editor->items().back().get();
    QImage whole = read_picture(qpath(photo), nullptr).convertToFormat(QImage::Format_RGBA8888);

    // One resize motion: the press decodes and shrinks the photo once, each motion works from that.
    Box box = *item->item_box();
    QElapsedTimer pressed;
    pressed.start();
    editor->resize_begin(item, 3);
    double press_ms = pressed.nsecsElapsed() / 1e6;
    int motion = 0;
    double ours_motion = best_wall_ms(9, [&] {
        double grow = 150 + 20 * (motion++ % 3);
        editor->resize_move({box.left + 2 * grow, box.top + grow});
    });
    QElapsedTimer released;
    released.start();
    editor->finish_resize();
    double release_ms = released.nsecsElapsed() / 1e6;
    QSize target = item->image.size();
    double old_motion = best_wall_ms(2, [&] { lanczos_resize(whole, target.width(), target.height()); });
    std::printf(
        "resize motion of a %dx%d photo: %.2f ms, Lanczos from the whole photo %.1f ms (%.0fx); goal under "
        "16 ms (once at the press %.0f ms, at the release %.1f ms)\n",
        whole.width(), whole.height(), ours_motion, old_motion, old_motion / ours_motion, press_ms,
        release_ms);

    double ours_zoom = best_cpu_ms(3,
                                   [&] {
                                       editor->step_zoom(1);
                                       editor->step_zoom(-1);
                                   }) /
                       2;
    double old_zoom = best_cpu_ms(2, [&] {
        QImage decoded = read_picture(qpath(photo), nullptr).convertToFormat(QImage::Format_RGBA8888);
        lanczos_resize(decoded, 225, 169);
    });
    std::printf(
        "zoom step with the photo: %.1f ms UI-thread CPU, reading and resampling it there %.1f ms (%.0fx); "
        "goal under 100 ms\n",
        ours_zoom, old_zoom, old_zoom / ours_zoom);

    // What a save adds.
    std::vector<OverlayItem> items = overlay_items(editor->item_records());
    OverlayView view{QPointF(editor->page_origin.x, editor->page_origin.y),
                     double(editor->page_image_width()), editor->logicalDpiY() / 72.0};
    fs::path saved = folder / "saved.pdf";
    QString error = save_edited_pdf(qpath(source), qpath(saved), items, view);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "save failed: %s\n", utf8(error).c_str());
        return 1;
    }
    double added = (double(fs::file_size(saved)) - double(fs::file_size(source))) / 1e6;
    // The lossless way: the same photo as a PNG, which the save stores losslessly.
    fs::path png = folder / "photo.png";
    whole.save(qpath(png), "PNG", 100);
    items.back().image_path = qpath(png);
    fs::path lossless = folder / "lossless.pdf";
    save_edited_pdf(qpath(source), qpath(lossless), items, view);
    double lossless_added = (double(fs::file_size(lossless)) - double(fs::file_size(source))) / 1e6;
    std::printf(
        "saving a page with a %.2f MB JPEG adds %.2f MB (%.2fx the JPEG), stored losslessly %.2f MB "
        "(%.1fx); goal at most 1.1x\n",
        jpeg_mb, added, added / jpeg_mb, lossless_added, lossless_added / jpeg_mb);
    delete editor;
    fs::remove_all(home);
    return 0;
}
