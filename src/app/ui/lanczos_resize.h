#pragma once
// Image resizing with a Lanczos-3 filter (Qt offers only bilinear smoothing).

#include <QImage>

namespace velmora {

// `source` resized to width x height, in RGBA. Colours are filtered premultiplied by their alpha, so
// transparent pixels do not darken the edges of what they surround. A null or empty source, or a
// size below 1, gives a null image.
QImage lanczos_resize(const QImage& source, int width, int height);

}  // namespace velmora
