#pragma once
// Pictures put on the PDF page: read from their file, and the small copy shown on insertion.

#include <QImage>
#include <QSize>
#include <QString>

namespace velmora {

// The largest box a newly inserted picture is shown in.
inline constexpr QSize INSERT_BOX{180, 90};

// The picture in the file, turned upright as its orientation tag says; a null image when it cannot
// be read, with the reason in `error`.
QImage read_picture(const QString& path, QString* error);

// The size a picture of `size` is shown at when inserted: scaled down to fit INSERT_BOX with its
// aspect kept (to the nearest pixel, at least 1), never enlarged.
QSize inserted_size(QSize size);

// The step of the plain shrink used without a resampling filter: r is the largest of 1,
// width / 180 and height / 90, and the step is r rounded up unless its fraction is below 0.001.
int shrink_step(QSize size);
// Every `step`-th pixel of every `step`-th row, from the first.
QImage keep_every_nth_pixel(const QImage& picture, int step);

// The picture shown for a newly inserted file: read, and brought to inserted_size with the Lanczos
// filter. A null image when it cannot be read, with the reason in `error`.
QImage inserted_picture(const QString& path, QString* error);

// `picture` made smaller once, with Qt's quick area-averaging filter and its aspect kept, so that
// its longer side is at most `times` times the longer side of `size` and at least `at_least`
// pixels; a picture that is not larger stays as it is. What the Lanczos filter then resamples from:
// filtering a 12-megapixel photo whole for a picture a few hundred pixels wide takes most of a
// second, its shrunk copy a few milliseconds.
QImage shrunk_for(const QImage& picture, QSize size, int times, int at_least = 0);

// `source` brought to `size`: pixel blocks kept sharp for a QR code (`sharp_pixels`), else smoothed
// with Lanczos from a copy shrunk for that size.
QImage resampled_picture(const QImage& source, QSize size, bool sharp_pixels);

// One picture file read again and brought to a new size (a zoom change), on any thread.
struct PictureResample {
    QString path;
    QSize size;
    bool sharp_pixels = false;
    QImage result;  // null when the file cannot be read, with the reason in `error`
    QString error;
    void run();
};

}  // namespace velmora
