#include "app/pages/pdf/editor/picture_insert.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

#include "app/ui/lanczos_resize.h"

namespace velmora {

QImage read_picture(const QString& path, QString* error) {
    QImageReader reader(path);
    // The reader applies the orientation stored in the file, so a picture marked as turned comes
    // back upright. `error` is written only on failure, and only when a pointer is given.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull() && error) {
        *error = QStringLiteral("%1: %2").arg(path, reader.errorString());
    }
    return picture;
}

// Sizes already inside INSERT_BOX come back unchanged. Otherwise the smaller of the two ratios
// scales both sides. For example, a picture twice the box's width and exactly the box's height is
// halved in both directions.
QSize inserted_size(QSize size) {
    if (size.width() <= INSERT_BOX.width() && size.height() <= INSERT_BOX.height()) {
        return size;
    }
    double fit =
        std::min(double(INSERT_BOX.width()) / size.width(), double(INSERT_BOX.height()) / size.height());
    // nearbyint rounds a half to the even neighbour.
    return QSize(std::max(1, int(std::nearbyint(size.width() * fit))),
                 std::max(1, int(std::nearbyint(size.height() * fit))));
}

int shrink_step(QSize size) {
    double r = std::max(
        {1.0, double(size.width()) / INSERT_BOX.width(), double(size.height()) / INSERT_BOX.height()});
    // This rounds up unless the fraction is below 0.001: a ratio of 2.5 gives 3, and exactly 2
    // gives 2.
    return int(r + 0.999);
}

// This is a nearest-pixel decimation with no filtering. A step of 1 or less, or a null picture,
// returns the input as it is.
QImage keep_every_nth_pixel(const QImage& picture, int step) {
    if (picture.isNull() || step <= 1) {
        return picture;
    }
    QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    // Ceiling division keeps the last partial row and column. For example, ten pixels with step 3
    // give four, taken from 0, 3, 6 and 9.
    QImage shrunk((source.width() + step - 1) / step, (source.height() + step - 1) / step,
                  QImage::Format_ARGB32);
    for (int y = 0; y < shrunk.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y * step));
        auto* to = reinterpret_cast<QRgb*>(shrunk.scanLine(y));
        for (int x = 0; x < shrunk.width(); ++x) {
            to[x] = from[x * step];
        }
    }
    return shrunk;
}

// Only a picture already within the box skips resampling. Such a picture is still converted to
// RGBA8888.
QImage inserted_picture(const QString& path, QString* error) {
    QImage picture = read_picture(path, error);
    if (picture.isNull()) {
        return picture;
    }
    QSize size = inserted_size(picture.size());
    if (size == picture.size()) {
        return picture.convertToFormat(QImage::Format_RGBA8888);
    }
    QImage scaled = resampled_picture(picture, size, false);
    if (scaled.isNull() && error) {
        *error = QStringLiteral("%1: the picture cannot be scaled").arg(path);
    }
    return scaled;
}

QImage shrunk_for(const QImage& picture, QSize size, int times, int at_least) {
    // Take a 100 x 50 target with times 2 and a smaller at_least: this gives 200, so an 800 x 400
    // picture is first scaled smoothly to 200 x 100. A picture no larger than that is passed
    // through untouched.
    int wanted = std::max(at_least, times * std::max(size.width(), size.height()));
    if (picture.isNull() || wanted <= 0 || std::max(picture.width(), picture.height()) <= wanted) {
        return picture;
    }
    return picture.scaled(wanted, wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage resampled_picture(const QImage& source, QSize size, bool sharp_pixels) {
    if (sharp_pixels) {
        return source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Twice the size leaves the Lanczos filter enough to work with.
    return lanczos_resize(shrunk_for(source, size, 2), size.width(), size.height());
}

// When the read fails, `result` keeps whatever it held before and `error` holds the reason.
void PictureResample::run() {
    QImage picture = read_picture(path, &error);
    if (!picture.isNull()) {
        result = resampled_picture(picture.convertToFormat(QImage::Format_RGBA8888), size, sharp_pixels);
    }
}

}  // namespace velmora
