// QR codes from the editor's form, read back by a real decoder (zbarimg) from the picture file
// and from a saved PDF rendered by pdftoppm, at every size the form offers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>

#include "app/pages/pdf/editor/editor_save.h"
#include "app/pages/pdf/editor/qr_insert.h"
#include "app/ui/text_convert.h"
#include "pages/pdf/editor/pdf_pixels.h"
#include "platform/private_temp.h"
#include "support/pdf_files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Names of up to 40 characters, the longest ones with two- and three-byte UTF-8 characters.
const QStringList NAMES = {
    QStringLiteral("Budi"),
    QStringLiteral("Bartholomeus Alexander Wicaksono Putra J"),
    QStringLiteral(
        "\u00C9lodie \u00D1\u00FA\u00F1ez \u00C7ak\u0131r \u00D8yvind S\u00F8ren \u00C6gir \u00CFda \u015C"),
    QString(40, QChar(0x674E)),
};
const QString TIME = QStringLiteral("16-12-2026 14:05");
// Around a code placed at (200, 100) on a view whose page starts at (100, 12), printed at 300 dpi.
const QRect PRINTED_AREA(250, 200, 450, 450);

QImage upscaled(const QString& path) {
    QImage image(path);
    return image.scaled(image.size() * 4, Qt::KeepAspectRatio, Qt::FastTransformation);
}

TEST(QrInsert, TheFormsTextIsTrimmedAndTheSizeRead) {
    EXPECT_EQ(qr_text(QStringLiteral("  Budi Santoso \t"), QStringLiteral(" 16-12-2026 14:05 ")),
              QStringLiteral("Nama: Budi Santoso\nWaktu: 16-12-2026 14:05"));
    EXPECT_EQ(qr_side(QStringLiteral("60 px")), 60);
    EXPECT_EQ(qr_side(QStringLiteral("75 px")), 75);
    EXPECT_EQ(qr_side(QStringLiteral("80 px")), 0);
}

TEST(QrInsert, EveryOfferedSizeDecodesFromItsFileAndFromTheSavedPdf) {
    TempDir dir;
    fs::path source = dir / "form.pdf";
    write_text_pdf(source, {"Formulir"});
    for (const QString& size : QR_SIZES) {
        for (const QString& name : NAMES) {
            const int side = qr_side(size);
            const QString text = qr_text(name, TIME);
            SCOPED_TRACE(size.toStdString() + " " + utf8(name));
            QString path = write_qr_png(text, side);
            RemoveOnExit remove(path_of(path));
            QImage image(path);
            ASSERT_EQ(image.size(), QSize(side, side));
            // As a magnifier or a phone sees the screen: every module a sharp square.
            fs::path magnified = dir / "magnified.png";
            ASSERT_TRUE(upscaled(path).save(qpath(magnified)));
            EXPECT_EQ(decode_qr(magnified), utf8(text));

            // Saved at 100% zoom (0.8 points a pixel) and printed at 300 dpi; the picture is drawn with sharp
            // pixels, as the editor saves QR items.
            OverlayItem item;
            item.primitive = Primitive::image;
            item.extent = QRectF(200, 100, side, side);
            item.image_path = path;
            item.sharp_pixels = true;
            fs::path saved = dir / "signed.pdf";
            ASSERT_EQ(save_edited_pdf(qpath(source), qpath(saved), {item}, {QPointF(100, 12), 744, 4.0 / 3}),
                      QString());
            fs::path printed = dir / "printed.png";
            ASSERT_TRUE(render_pdf_page(saved, 1, 300, PRINTED_AREA).save(qpath(printed)));
            EXPECT_EQ(decode_qr(printed), utf8(text));
        }
    }
}

TEST(QrInsert, EachCodeHasItsOwnPrivateFile) {
    QString first = write_qr_png(qr_text(QStringLiteral("Ani"), TIME), 65);
    QString second = write_qr_png(qr_text(QStringLiteral("Budi"), TIME), 65);
    RemoveOnExit remove_first(path_of(first)), remove_second(path_of(second));
    EXPECT_NE(first, second);
    for (const QString& path : {first, second}) {
        EXPECT_EQ(path_of(path).parent_path(), private_temp_dir());
        struct stat info {};
        ASSERT_EQ(::stat(path_of(path).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    TempDir dir;
    for (auto [path, name] : {std::pair{first, "Ani"}, std::pair{second, "Budi"}}) {
        fs::path magnified = dir / "magnified.png";
        ASSERT_TRUE(upscaled(path).save(qpath(magnified)));
        EXPECT_EQ(decode_qr(magnified), std::string("Nama: ") + name + "\nWaktu: 16-12-2026 14:05");
    }
    // Both on one saved page, each with its own code.
    fs::path source = dir / "form.pdf";
    write_text_pdf(source, {"Formulir"});
    std::vector<OverlayItem> items;
    for (const QString& path : {first, second}) {
        OverlayItem item;
        item.primitive = Primitive::image;
        item.extent = QRectF(200 + 200 * items.size(), 100, 65, 65);
        item.image_path = path;
        item.sharp_pixels = true;
        items.push_back(item);
    }
    fs::path saved = dir / "signed.pdf";
    ASSERT_EQ(save_edited_pdf(qpath(source), qpath(saved), items, {QPointF(100, 12), 744, 4.0 / 3}),
              QString());
    fs::path printed = dir / "printed.png";
    ASSERT_TRUE(render_pdf_page(saved, 1, 300).save(qpath(printed)));
    std::string both = decode_qr(printed);
    EXPECT_NE(both.find("Nama: Ani\nWaktu: 16-12-2026 14:05"), std::string::npos) << both;
    EXPECT_NE(both.find("Nama: Budi\nWaktu: 16-12-2026 14:05"), std::string::npos) << both;
}

TEST(QrInsert, ATextTooLongForTheSizeFails) {
    EXPECT_THROW(write_qr_png(QString(600, QLatin1Char('x')), 60), std::exception);
}

}  // namespace
}  // namespace velmora::test
