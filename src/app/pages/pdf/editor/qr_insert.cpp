/*
 * Builds the QR payload text from the form, maps a size choice to its edge length, and turns a
 * code into a PNG file: qr_picture's row-major black grid is copied into a grayscale image,
 * encoded in memory, then written to a new private temporary file.
 */
#include "app/pages/pdf/editor/qr_insert.h"

#include <QBuffer>
#include <QImage>
#include <stdexcept>
#include <string_view>

#include "app/ui/text_convert.h"
#include "pdf/qr_code.h"
#include "platform/private_temp.h"

namespace velmora {

QString qr_text(const QString& name, const QString& time) {
    return QStringLiteral("Nama: ") + name.trimmed() + QStringLiteral("\nWaktu: ") + time.trimmed();
}

int qr_side(const QString& choice) {
    if (!QR_SIZES.contains(choice)) {
        return 0;
    }
    // Only listed choices reach this line, so the part before the first space is always a number:
    // "70 px" gives 70.
    return choice.section(QLatin1Char(' '), 0, 0).toInt();
}

QString write_qr_png(const QString& text, int side) {
    QrPicture picture = qr_picture(utf8(text), side);
    QImage image(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            // Index y * side + x reads the grid row by row; black becomes 0 and white 255.
            row[x] = picture.black[static_cast<size_t>(y) * side + x] ? 0 : 255;
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("the QR picture cannot be encoded as PNG");
    }
    return qpath(create_private_temp_file("-qr.png", std::string_view(png.constData(), png.size())));
}

}  // namespace velmora
