// Saving the editor's items onto page 1, read back with poppler and qpdf: where each item lands at
// two zooms, what stays untouched, and what a failure leaves behind.

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/pages/pdf/editor/editor_save.h"
#include "app/ui/text_convert.h"
#include "pages/pdf/editor/pdf_pixels.h"
#include "pdf/jpeg_pictures.h"
#include "pdf/pdf_probe.h"
#include "platform/process.h"
#include "support/pdf_files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

constexpr double PAGE_W = 595;
constexpr double PAGE_H = 842;
constexpr double PIXELS_PER_POINT = 4.0 / 3.0;  // a 96 dpi screen
const QPointF ORIGIN(128, 12);

// A box in PDF points, y upwards.
struct PdfBox {
    double left, bottom, right, top;
};

const PdfBox RECTANGLE{80, 600, 160, 650};
const PdfBox LINE{80, 500, 240, 500};
const PdfBox CIRCLE{320, 560, 400, 640};
const PdfBox PICTURE{280, 130, 360, 170};
const PdfBox BLACK_SQUARE{300, 100, 400, 200};  // on the source's page 1, under the picture's right half
constexpr double TEXT_LEFT = 80;
constexpr double TEXT_BASELINE = 400;
// The smiley, and a check mark that the Helvetica-metric fonts lack.
const QString TEXT = QStringLiteral("Halo \u263A \u2713");

// The page view at a zoom, as the editor shows an A4 page rendered with MuPDF (1.25 pixels a point).
struct View {
    double zoom;
    double image_width() const { return std::round(PAGE_W * 1.25 * zoom); }
    double scale() const { return PAGE_W / image_width(); }
    QPointF pixel(double x, double y) const { return ORIGIN + QPointF(x, PAGE_H - y) / scale(); }
    double pixels(double points) const { return points / scale(); }
    OverlayView overlay() const { return {ORIGIN, image_width(), PIXELS_PER_POINT}; }
};

class EditorSave : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string fonts =
            "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
        std::vector<PdfPageContent> pages{
            {"BT /F1 24 Tf 72 760 Td (Page 1) Tj ET\n0 0 0 rg 300 100 100 100 re f\n", "", fonts}};
        for (int page = 2; page <= 5; ++page) {
            pages.push_back(text_page("Page " + std::to_string(page)));
        }
        write_pdf(source, pages);
        // Left half opaque magenta, right half fully transparent.
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter(&picture).fillRect(0, 0, 20, 20, QColor("#ff00ff"));
        ASSERT_TRUE(picture.save(qpath(picture_path)));
    }

    // The five items as the editor holds them at `view`'s zoom: shapes with their line width and
    // the text's size scaled by the zoom, as a zoom change leaves them.
    std::vector<OverlayItem> items(const View& view) const {
        // Shapes from the top-left to the bottom-right corner of their box (a line's box is flat).
        auto shape = [&](Primitive primitive, const PdfBox& box, const char* stroke, const char* fill) {
            OverlayItem item;
            item.primitive = primitive;
            item.first = view.pixel(box.left, box.top);
            item.second = view.pixel(box.right, box.bottom);
            item.stroke = QString::fromLatin1(stroke);
            item.fill = QString::fromLatin1(fill);
            item.width = 3 * view.zoom;
            return item;
        };
        std::vector<OverlayItem> made{shape(Primitive::rectangle, RECTANGLE, "#dc2626", "#dc2626"),
                                      shape(Primitive::line, LINE, "#2563eb", ""),
                                      shape(Primitive::oval, CIRCLE, "#16a34a", "")};

        OverlayItem text;
        text.primitive = Primitive::text;
        text.text = TEXT;
        // 16 points at 100%; after a zoom change the canvas holds the size in pixels.
        double font_pixels = 16 * PIXELS_PER_POINT * view.zoom;
        text.font_size = view.zoom == 1.0 ? 16 : -font_pixels;
        text.ascent = std::round(font_pixels * 0.9);
        QPointF baseline = view.pixel(TEXT_LEFT, TEXT_BASELINE);
        text.extent = QRectF(baseline.x(), baseline.y() - text.ascent, font_pixels * 4, font_pixels * 1.2);
        made.push_back(text);

        OverlayItem picture;
        picture.primitive = Primitive::image;
        picture.extent =
            QRectF(view.pixel(PICTURE.left, PICTURE.top), view.pixel(PICTURE.right, PICTURE.bottom));
        picture.image_path = qpath(picture_path);
        made.push_back(picture);
        return made;
    }

    QString save(const View& view, const fs::path& to) const {
        return save_edited_pdf(qpath(source), qpath(to), items(view), view.overlay());
    }

    TempDir dir;
    fs::path source = dir / "letter.pdf";
    fs::path picture_path = dir / "stamp.png";
};

QColor at(const QImage& page, double x, double y) {
    return QColor(page.pixel(int(x), int(PAGE_H - y)));  // 72 dpi: a pixel is a point
}

void expect_colour(const QImage& page, double x, double y, const char* expected) {
    QColor seen = at(page, x, y);
    QColor want(expected);
    EXPECT_LE(std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green()) +
                  std::abs(seen.blue() - want.blue()),
              24)
        << "at " << x << "," << y << ": " << seen.name().toStdString() << " instead of " << expected;
}

bool inside_any(double x, double y, const std::vector<PdfBox>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const PdfBox& b) {
        return x >= b.left - 4 && x <= b.right + 4 && y >= b.bottom - 4 && y <= b.top + 4;
    });
}

TEST_F(EditorSave, ItemsLandWhereTheyWereOnThePageAtEveryZoom) {
    std::vector<WordBox> texts;
    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        fs::path saved = dir / "signed.pdf";
        ASSERT_EQ(save(View{zoom}, saved), QString());
        QImage page = render_pdf_page(saved, 1, 72);
        ASSERT_EQ(page.width(), 595);

        expect_colour(page, 120, 625, "#dc2626");                // inside the rectangle
        expect_colour(page, RECTANGLE.left, 625, "#dc2626");     // its outline
        expect_colour(page, 160, LINE.top, "#2563eb");           // on the line
        expect_colour(page, 360, 600, "#ffffff");                // the circle is not filled
        expect_colour(page, CIRCLE.left + 0.5, 600, "#16a34a");  // its ring
        expect_colour(page, 360, CIRCLE.top - 0.5, "#16a34a");
        expect_colour(page, 290, 150, "#ff00ff");  // the picture's opaque half
        expect_colour(page, 310, 150, "#ff00ff");  // ... over the black square
        expect_colour(page, 340, 150, "#000000");  // transparent: the page below
        expect_colour(page, 380, 150, "#000000");  // the square beside the picture

        // Nothing else changed: outside the items every pixel is the source page's.
        QImage original = render_pdf_page(source, 1, 72);
        std::vector<PdfBox> drawn{RECTANGLE, LINE, CIRCLE, PICTURE, {TEXT_LEFT, 390, 180, 420}};
        int changed = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (!inside_any(x, PAGE_H - y, drawn) && page.pixel(x, y) != original.pixel(x, y)) {
                    ++changed;
                }
            }
        }
        EXPECT_EQ(changed, 0);

        auto words = word_boxes(saved, 1);
        auto halo =
            std::find_if(words.begin(), words.end(), [](const WordBox& w) { return w.text == "Halo"; });
        ASSERT_NE(halo, words.end());
        EXPECT_NEAR(halo->x_min, TEXT_LEFT, 0.5);
        EXPECT_LT(halo->y_min, PAGE_H - TEXT_BASELINE);
        EXPECT_GT(halo->y_max, PAGE_H - TEXT_BASELINE);
        // 16 points on a 96 dpi screen at 0.8 points a pixel: about 17 points.
        double size = 16 * PIXELS_PER_POINT * View{1.0}.scale();
        // pdftotext's box spans the font's ascent and descent, about 1.3 times its size.
        EXPECT_NEAR(halo->y_max - halo->y_min, size * 1.3, size * 0.15);
        texts.push_back(*halo);
        // The signs are in the PDF as text, from embedded fonts that have them.
        for (const char* sign : {"\u263A", "\u2713"}) {
            EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const WordBox& w) {
                return w.text == sign;
            })) << sign;
        }
        // The picture as its file holds it: full size, with its transparency as a mask (a stencil
        // for a picture whose pixels are opaque or clear, else a soft mask).
        auto images = images_of(saved, 1);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].type, "image");
        EXPECT_TRUE(images[1].type == "mask" || images[1].type == "smask") << images[1].type;
        for (const ImageUse& image : images) {
            EXPECT_EQ(image.width, 40);
            EXPECT_EQ(image.height, 20);
        }
        auto fonts = fonts_of(saved);
        ASSERT_GE(fonts.size(), 2u);
        for (const FontUse& font : fonts) {
            // Only the source's own standard Helvetica is not embedded; the overlay's fonts are.
            EXPECT_TRUE(font.embedded || font.name == "Helvetica") << font.name;
        }
        EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [](const FontUse& font) {
            return font.name.find("DejaVuSans") != std::string::npos;
        }));
    }
    EXPECT_NEAR(texts[0].x_min, texts[1].x_min, 0.1);
    EXPECT_NEAR(texts[0].y_min, texts[1].y_min, 0.1);
    EXPECT_NEAR(texts[0].y_max, texts[1].y_max, 0.1);
}

TEST_F(EditorSave, ATurnedOrShiftedPageGetsTheItemsWhereTheyWereShown) {
    for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        fs::path turned = dir / "turned.pdf";
        {
            QPDF document;
            document.processFile(source.string().c_str());
            QPDFObjectHandle page = QPDFPageDocumentHelper(document).getAllPages().front().getObjectHandle();
            page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({30, 40, 625, 882}));
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotation));
            // The writer keeps the name's pointer until it writes.
            const std::string turned_name = turned.string();
            QPDFWriter writer(document, turned_name.c_str());
            writer.write();
        }
        const bool sideways = rotation % 180 != 0;
        const double shown_width = sideways ? PAGE_H : PAGE_W;
        const double shown_height = sideways ? PAGE_W : PAGE_H;
        const double image_width = std::round(shown_width * 1.25);
        const double scale = shown_width / image_width;
        // A red box 100 to 160 points from the shown page's left edge and 50 to 90 from its top.
        OverlayItem box;
        box.primitive = Primitive::rectangle;
        box.first = ORIGIN + QPointF(100, 50) / scale;
        box.second = ORIGIN + QPointF(160, 90) / scale;
        box.stroke = box.fill = QStringLiteral("#dc2626");
        fs::path saved = dir / "signed.pdf";
        ASSERT_EQ(
            save_edited_pdf(qpath(turned), qpath(saved), {box}, {ORIGIN, image_width, PIXELS_PER_POINT}),
            QString());
        QImage page = render_pdf_page(saved, 1, 72);
        ASSERT_EQ(page.size(), QSize(int(shown_width), int(shown_height)));
        EXPECT_EQ(QColor(page.pixel(130, 70)), QColor("#dc2626"));
        EXPECT_NE(QColor(page.pixel(int(shown_width) - 130, 70)), QColor("#dc2626"));
        EXPECT_NE(QColor(page.pixel(130, int(shown_height) - 70)), QColor("#dc2626"));
    }
}

TEST_F(EditorSave, ATextDraggedLeftOfThePageStartsAtItsEdge) {
    View view{1.0};
    OverlayItem text;
    text.primitive = Primitive::text;
    text.text = QStringLiteral("Tepi");
    text.font_size = 16;
    text.ascent = 19;
    QPointF baseline = view.pixel(-40, TEXT_BASELINE);
    text.extent = QRectF(baseline.x(), baseline.y() - text.ascent, 60, 26);
    fs::path saved = dir / "signed.pdf";
    ASSERT_EQ(save_edited_pdf(qpath(source), qpath(saved), {text}, view.overlay()), QString());
    auto words = word_boxes(saved, 1);
    auto edge = std::find_if(words.begin(), words.end(), [](const WordBox& w) { return w.text == "Tepi"; });
    ASSERT_NE(edge, words.end());
    EXPECT_NEAR(edge->x_min, 0, 0.5);
    EXPECT_GT(edge->y_max, PAGE_H - TEXT_BASELINE);
}

TEST_F(EditorSave, TheDocumentIsCarriedOverAndTheOverlayFileRemoved) {
    fs::path saved = dir / "signed.pdf";
    ASSERT_EQ(save(View{1.0}, saved), QString());

    EXPECT_EQ(probe_page_count(saved), 5);
    auto texts = probe_page_texts(saved);
    auto before = probe_page_texts(source);
    for (int page = 1; page < 5; ++page) {
        EXPECT_EQ(texts[page], before[page]);
        EXPECT_EQ(content_streams(saved, page), content_streams(source, page)) << "page " << page + 1;
    }
    // Page 1 keeps its own stream byte for byte, between the overlay's additions.
    auto original = content_streams(source, 0);
    auto now = content_streams(saved, 0);
    ASSERT_EQ(original.size(), 1u);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[1], original[0]);
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"letter.pdf", "signed.pdf", "stamp.png"}));
}

TEST_F(EditorSave, TheSourceMayBeTheDestination) {
    auto before = content_streams(source, 0);
    ASSERT_EQ(save(View{1.0}, source), QString());
    EXPECT_EQ(probe_page_count(source), 5);
    EXPECT_EQ(content_streams(source, 0)[1], before[0]);
    expect_colour(render_pdf_page(source, 1, 72), 120, 625, "#dc2626");
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"letter.pdf", "stamp.png"}));
}

TEST_F(EditorSave, AVanishedPictureFailsAndLeavesTheDestinationAsItWas) {
    fs::path saved = dir / "signed.pdf";
    write_file(saved, "the earlier result");
    fs::remove(picture_path);
    QString error = save(View{1.0}, saved);
    EXPECT_TRUE(error.contains(QStringLiteral("stamp.png"))) << error.toStdString();
    EXPECT_EQ(read_file(saved), "the earlier result");
    // Only the overlay file may be left beside it, never a temporary file of the result.
    auto names = folder_names(dir.path());
    names.erase(std::remove(names.begin(), names.end(), "signed.overlay.pdf"), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"letter.pdf", "signed.pdf"}));
}

TEST_F(EditorSave, AnOverlayFileThatWouldReplaceTheSourceIsRefused) {
    // Editing "letter.overlay.pdf" and saving as "letter.pdf": the overlay's own name.
    fs::path edited = dir / "letter.overlay.pdf";
    fs::rename(source, edited);
    std::string before = read_file(edited);
    QString error =
        save_edited_pdf(qpath(edited), qpath(dir / "letter.pdf"), items(View{1.0}), View{1.0}.overlay());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read_file(edited), before);
    EXPECT_FALSE(fs::exists(dir / "letter.pdf"));
}

TEST_F(EditorSave, AnUnreadableSourceFailsWithItsName) {
    write_file(source, "not a PDF");
    QString error = save(View{1.0}, dir / "signed.pdf");
    EXPECT_TRUE(error.contains(QStringLiteral("letter.pdf"))) << error.toStdString();
    EXPECT_FALSE(fs::exists(dir / "signed.pdf"));
}

// The stored bytes of every DCT-encoded picture of a PDF.
std::vector<std::string> jpeg_streams(const fs::path& pdf) {
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.processFile(pdf.string().c_str());
    std::vector<std::string> streams;
    for (auto& object : qpdf.getAllObjects()) {
        if (object.isStream() && object.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode")) {
            auto data = object.getRawStreamData();
            streams.emplace_back(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        }
    }
    return streams;
}

// A photo goes into the PDF as its JPEG file, byte for byte: the file grows by little more than
// the photo, and readers see it at its own size, in its place. A grey one stays grey.
TEST_F(EditorSave, JpegPicturesAreStoredAsTheirOwnBytes) {
    struct Case {
        const char* name;
        QImage::Format format;
        const char* colour_space;
    } cases[] = {{"colour", QImage::Format_RGB32, "rgb"}, {"grey", QImage::Format_Grayscale8, "gray"}};
    for (const Case& c : cases) {
        QImage photo(1600, 1200, c.format);
        for (int y = 0; y < photo.height(); ++y) {
            for (int x = 0; x < photo.width(); ++x) {
                photo.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3) % 256, ((x ^ y) * 5) % 256));
            }
        }
        fs::path jpeg = dir / (std::string(c.name) + ".jpg");
        ASSERT_TRUE(photo.save(qpath(jpeg), "JPG", 90));
        OverlayItem picture;
        picture.primitive = Primitive::image;
        picture.extent = QRectF(View{1.0}.pixel(100, 500), View{1.0}.pixel(400, 275));
        picture.image_path = qpath(jpeg);
        fs::path saved = dir / (std::string(c.name) + " signed.pdf");

        ASSERT_EQ(save_edited_pdf(qpath(source), qpath(saved), {picture}, View{1.0}.overlay()), QString());

        EXPECT_EQ(jpeg_streams(saved), std::vector<std::string>{read_file(jpeg)}) << c.name;
        EXPECT_LE(fs::file_size(saved) - fs::file_size(source), fs::file_size(jpeg) * 11 / 10) << c.name;
        std::vector<ImageUse> images = images_of(saved, 1);
        ASSERT_EQ(images.size(), 1u) << c.name;
        EXPECT_EQ(images[0].width, 1600);
        EXPECT_EQ(images[0].height, 1200);
        // 300 x 225 points: the box, which has the photo's aspect, filled.
        QImage page = render_pdf_page(saved, 1, 72);
        QColor inside = at(page, 250, 390), outside = at(page, 90, 390);
        EXPECT_NE(inside, QColor(Qt::white)) << c.name;
        EXPECT_EQ(outside, QColor(Qt::white)) << c.name;
    }
}

TEST(JpegInfo, SizeAndComponentsFromTheFrameHeader) {
    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grey.save(&buffer, "JPG"));
    std::string jpeg(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::optional<JpegInfo> info = jpeg_info(jpeg);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 30);
    EXPECT_EQ(info->height, 20);
    EXPECT_EQ(info->components, 1);
    // Not a JPEG, cut before its frame, or a frame that claims more bytes than there are.
    for (std::string bad :
         {std::string("\x89PNG\r\n"), jpeg.substr(0, 20), std::string("\xff\xd8\xff\xc0\x00\x40", 6)}) {
        EXPECT_FALSE(jpeg_info(bad));
    }
}

TEST(OverlayPath, TheLastExtensionIsReplaced) {
    EXPECT_EQ(overlay_path_for(QStringLiteral("/tmp/a.b/letter.pdf")),
              QStringLiteral("/tmp/a.b/letter.overlay.pdf"));
    EXPECT_EQ(overlay_path_for(QStringLiteral("/tmp/letter")), QStringLiteral("/tmp/letter.overlay.pdf"));
}

}  // namespace
}  // namespace velmora::test
