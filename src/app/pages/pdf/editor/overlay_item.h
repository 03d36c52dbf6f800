#pragma once
// What the PDF editor hands to its save: each editable item as drawn on the page view, in
// page-view pixels, and how the page image lies on that view.

#include <QPointF>
#include <QRectF>
#include <QString>

#include "app/pages/pdf/editor/item_primitive.h"

namespace velmora {

struct OverlayItem {
    Primitive primitive = Primitive::line;
    // line: its two ends; rectangle and oval: two opposite corners of the box (the oval fills it).
    QPointF first;
    QPointF second;
    // text and image: the drawn extent (the item's bounding box on the view).
    QRectF extent;
    // line: its colour; rectangle and oval: the outline. "#rrggbb", or empty for "#000000".
    QString stroke;
    // rectangle and oval: filled with this colour when not empty. text: the text's colour, or
    // empty for "#111827".
    QString fill;
    double width = 1;  // line width in pixels (line, rectangle, oval)
    QString text;
    // The canvas convention: points when positive, pixels when negative.
    double font_size = 16;
    bool bold = false;
    double ascent = 0;   // the font's ascent in pixels, as drawn on the view
    QString image_path;  // image: the file the picture was made from, read again at full size
    // image: its pixels are drawn as sharp squares instead of being smoothed by the reader, so that
    // each module of a QR code stays whole when printed. The editor sets it for `qrcode` items.
    bool sharp_pixels = false;
};

struct OverlayView {
    QPointF page_origin;          // the page image's top-left corner on the view
    double page_image_width = 1;  // width in pixels of the page image shown when saving
    double pixels_per_point = 1;  // screen pixels in one typographic point
};

}  // namespace velmora
