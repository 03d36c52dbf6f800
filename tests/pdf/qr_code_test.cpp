// QR codes read back by a real decoder (zbarimg): the modules say what they were made from.

#include <gtest/gtest.h>

#include <stdexcept>

#include "pdf/qr_code.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace velmora::test {
namespace {

// The code as a plain PBM picture, 4 pixels a module, with the 4-module quiet zone readers need.
std::string pbm(const QrCode& code) {
    // Each module becomes a 4 x 4 block of pixels, and 4 blank modules surround the code on every
    // side.
    constexpr int SCALE = 4;
    constexpr int QUIET = 4;
    // For example, a 21-module code gives (21 + 2 * 4) * 4 = 116 pixels a side.
    const int side = (code.width + 2 * QUIET) * SCALE;
    // P1 is the plain-text PBM form: a header with the width and height, then one 0 or 1 per
    // pixel, where 1 is black.
    std::string picture = "P1\n" + std::to_string(side) + " " + std::to_string(side) + "\n";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Integer division maps each pixel back to its module, then the quiet zone is
            // subtracted. Pixels 0..15 give rows -4..-1, which fall outside the code and stay
            // white.
            int row = y / SCALE - QUIET;
            int column = x / SCALE - QUIET;
            bool inside = row >= 0 && column >= 0 && row < code.width && column < code.width;
            // Modules are stored row by row, so the module at (row, column) is at index row *
            // width + column.
            picture += inside && code.modules[static_cast<size_t>(row) * code.width + column] ? "1 " : "0 ";
        }
        picture += "\n";
    }
    return picture;
}

TEST(QrCode, ADecoderReadsBackTheText) {
    TempDir dir;
    for (const std::string text :
         {"x", "https://velmora.example/support?id=42&lang=en", "Tanda tangan: Budi \xC3\xA9"}) {
        SCOPED_TRACE(text);
        QrCode code = qr_code(text);
        // 21 modules is the smallest side a QR code can have.
        ASSERT_GE(code.width, 21);
        ASSERT_EQ(code.modules.size(), static_cast<size_t>(code.width) * code.width);
        std::filesystem::path picture = dir.write("code.pbm", pbm(code));
        ProcessOptions options;
        // --raw leaves out the symbology prefix, so the output begins with the decoded text
        // itself.
        options.argv = {"zbarimg", "--quiet", "--raw", "-Sbinary", path_arg(picture)};
        options.timeout = std::chrono::seconds(60);
        ProcessResult result = run_process(options);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        // Only the first text.size() bytes are compared, so anything zbarimg adds after the text,
        // such as a line end, does not matter.
        EXPECT_EQ(result.out.substr(0, text.size()), text);
    }
}

TEST(QrPicture, ModulesAreWholePixelsCentredInAWhiteQuietZone) {
    const std::string text = "Nama: Bartholomeus Alexander Wicaksono Putra J\nWaktu: 16-12-2026 14:05";
    for (int side : {60, 65, 70, 75, 200}) {
        SCOPED_TRACE(side);
        QrPicture picture = qr_picture(text, side);
        ASSERT_EQ(picture.black.size(), static_cast<size_t>(side) * side);
        // The code is rebuilt at the level the picture reports, so its modules can be compared
        // with the picture pixel by pixel.
        QrCode code = qr_code(text, picture.level);
        const int p = picture.module_pixels;
        ASSERT_GE(p, 1);
        // The code is centred in the picture. For example, a width of 25 at 2 pixels a module in a
        // 60-pixel side gives (60 - 50) / 2 = 5, which fails the next check because 5 < 4 * 2.
        const int start = (side - code.width * p) / 2;
        EXPECT_GE(start, 4 * p);  // the quiet zone
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                int row = y - start, column = x - start;
                bool inside = row >= 0 && column >= 0 && row < code.width * p && column < code.width * p;
                // row / p and column / p turn a pixel offset inside the code into the module that
                // covers it.
                bool black = inside && code.modules[static_cast<size_t>(row / p) * code.width + column / p];
                ASSERT_EQ(picture.black[static_cast<size_t>(y) * side + x], black) << x << "," << y;
            }
        }
    }
    // A larger picture gets larger modules, and the strongest level that keeps them.
    EXPECT_GE(qr_picture(text, 200).module_pixels, 4);
    // A one-character text leaves room for the strongest error-correction level even at this size.
    EXPECT_EQ(qr_picture("x", 200).level, QrLevel::H);
}

TEST(QrPicture, ATextThatCannotFitIsRefused) {
    // 600 bytes cannot fit in 60 pixels, and an empty text is refused in the same way.
    EXPECT_THROW(qr_picture(std::string(600, 'x'), 60), std::runtime_error);
    EXPECT_THROW(qr_picture("", 60), std::runtime_error);
}

TEST(QrCode, AnEmptyTextHasNoCode) {
    EXPECT_THROW(qr_code(""), std::runtime_error);
}

}  // namespace
}  // namespace velmora::test
