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

}  // namespace velmora
