/*
 * Turns the editor's item records into the overlay items the save paints, keeping their stacking
 * order. Each record gets an overlay kind, its extent, and the fields its primitive uses: points
 * and colours for shapes, text and font data for texts, and a file path for images.
 */
#include "app/pages/pdf/editor/overlay_items.h"

namespace velmora {
namespace {

// "#rrggbb", or empty for an item without that colour (the save then uses its own default).
QString colour_name(const QColor& colour) {
    // An invalid colour gives an empty string, which the painter replaces with its default.
    return colour.isValid() ? colour.name() : QString();
}

QPointF at(const Point& p) {
    return QPointF(p.x, p.y);
}

OverlayKind kind_of(Primitive primitive) {
    switch (primitive) {
        case Primitive::line:
            return OverlayKind::line;
        case Primitive::rectangle:
            return OverlayKind::rectangle;
        case Primitive::oval:
            return OverlayKind::oval;
        case Primitive::text:
            return OverlayKind::text;
        case Primitive::image:
            break;
    }
    // The image case and any value outside the enum both end here.
    return OverlayKind::image;
}

}  // namespace

std::vector<OverlayItem> overlay_items(const std::vector<EditorItemRecord>& records) {
    std::vector<OverlayItem> items;
    for (const EditorItemRecord& record : records) {
        OverlayItem item;
        item.kind = kind_of(record.primitive);
        item.extent = QRectF(QPointF(record.extent.left, record.extent.top),
                             QPointF(record.extent.right, record.extent.bottom));
        switch (record.primitive) {
            case Primitive::line:
            case Primitive::rectangle:
            case Primitive::oval:
                // A shape with fewer than two points is skipped, so the result can be shorter than
                // `records`.
                if (record.points.size() < 2) {
                    continue;
                }
                item.first = at(record.points[0]);
                item.second = at(record.points[1]);
                item.stroke = colour_name(record.stroke);
                // A line has no inside: only rectangles and ovals are filled.
                if (record.primitive != Primitive::line) {
                    item.fill = colour_name(record.fill);
                }
                item.width = record.width;
                break;
            case Primitive::text:
                item.text = record.text;
                // The painter reads a text's colour from `fill`, so the record's stroke is moved
                // there.
                item.fill = colour_name(record.stroke);  // a text's colour
                // A size of 0 is the editor's default of 12 points.
                item.font_size = record.font_size == 0 ? 12 : record.font_size;
                item.bold = record.bold;
                item.ascent = record.font_ascent;
                break;
            case Primitive::image:
                item.image_path = record.image_path;
                // QR codes are never stored as JPEG; they are drawn with repeated, unsmoothed
                // pixels.
                item.sharp_pixels = record.role == ROLE_QRCODE;
                break;
        }
        items.push_back(item);
    }
    return items;
}

}  // namespace velmora
