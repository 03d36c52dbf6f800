// The editor's save over real-world PDFs and their variants: page 1 gains the item and stays as it
// was everywhere else, the other pages stay pixel for pixel, or the save fails clearly and the
// destination stays as it was.

#include <gtest/gtest.h>

#include <QImage>

#include "app/pages/pdf/editor/editor_save.h"
#include "app/ui/text_convert.h"
#include "pages/pdf/editor/pdf_pixels.h"
#include "pdf/pdf_probe.h"
#include "pdf/real_pdf_corpus.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

constexpr int DPI = 24;  // low: a whole page is a few hundred pixels a side
constexpr int PAGES_COMPARED = 3;
const std::string OLD_CONTENT = "the user's old file";

// A red rectangle from (60, 60) to (160, 120) page-view pixels over a page shown 600 pixels wide.
const OverlayView VIEW{QPointF(0, 0), 600, 4.0 / 3};
OverlayItem red_rectangle() {
    OverlayItem item;
    item.primitive = Primitive::rectangle;
    item.first = QPointF(60, 60);
    item.second = QPointF(160, 120);
    item.stroke = item.fill = QStringLiteral("#ff0000");
    item.width = 3;
    return item;
}

// Pixels that differ between two renders of a page, outside `skip` (in the renders' pixels).
int differing_pixels(const QImage& a, const QImage& b, QRect skip = {}) {
    if (a.size() != b.size()) {
        return -1;
    }
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!skip.contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) {
                ++differing;
            }
        }
    }
    return differing;
}

TEST(RealWorldSaves, PageOneGainsTheItemAndEverythingElseStaysOrTheSaveFailsCleanly) {
    TempDir variants;
    const std::vector<RealPdf> corpus = real_pdf_corpus(variants.path());
    for (const RealPdf& pdf : corpus) {
        TempDir out;
        fs::path destination = out.write("keep.pdf", OLD_CONTENT);
        QString error = save_edited_pdf(qpath(pdf.path), qpath(destination), {red_rectangle()}, VIEW);
        if (pdf.kind == RealPdf::Kind::needs_password) {
            EXPECT_TRUE(error.contains(QStringLiteral("kata sandi"))) << pdf.name << ": " << utf8(error);
        }
        if (pdf.kind == RealPdf::Kind::intact) {
            EXPECT_EQ(error, QString()) << pdf.name;
        }
        if (!error.isEmpty()) {
            EXPECT_EQ(read_file(destination), OLD_CONTENT) << pdf.name;
            EXPECT_EQ(folder_names(out.path()), std::vector<std::string>{"keep.pdf"}) << pdf.name;
            continue;
        }
        EXPECT_EQ(folder_names(out.path()), std::vector<std::string>{"keep.pdf"}) << pdf.name;
        // A damaged file is compared with itself as poppler reads it: the save keeps what is there.
        const fs::path& before = pdf.path;
        int pages = probe_page_count(before);
        ASSERT_EQ(probe_page_count(destination), pages) << pdf.name;

        // Page 1 as shown (its crop box, turned): the rectangle where it was placed, the rest as it was.
        QImage page_before = render_pdf_page(before, 1, DPI, {}, true);
        QImage page_after = render_pdf_page(destination, 1, DPI, {}, true);
        ASSERT_FALSE(page_before.isNull()) << pdf.name;
        double pixels_per_view_pixel = double(page_before.width()) / VIEW.page_image_width;
        auto at = [&](double view) { return int(view * pixels_per_view_pixel); };
        QRect item(QPoint(at(60) - 2, at(60) - 2), QPoint(at(160) + 2, at(120) + 2));
        EXPECT_EQ(differing_pixels(page_before, page_after, item), 0) << pdf.name;
        QColor centre = page_after.pixelColor(at(110), at(90));
        EXPECT_TRUE(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60)
            << pdf.name << ": " << utf8(centre.name());

        for (int page = 2; page <= std::min(pages, PAGES_COMPARED); ++page) {
            EXPECT_EQ(
                differing_pixels(render_pdf_page(before, page, DPI), render_pdf_page(destination, page, DPI)),
                0)
                << pdf.name << ", page " << page;
        }
    }
}

}  // namespace
}  // namespace velmora::test
