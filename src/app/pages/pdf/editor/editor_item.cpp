/*
 * Gives each editor item a Qt graphics item of the kind its primitive names and keeps that graphic
 * in step with the item's fields. attach() makes the graphic, stacks it at the given level, puts
 * it on the scene and draws it. Every later change ends in sync(), which copies the points, pen,
 * brush, font, text or pixmap across. The item owns its graphic and deletes it along with itself.
 * Text and image bounds are read from the graphic, so they are empty until attach(); record()
 * snapshots the fields and those bounds for saving.
 */
#include "app/pages/pdf/editor/editor_item.h"

#include <QBrush>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QPixmap>
#include <algorithm>

namespace velmora {
namespace {

// At least one point is needed, since at(0) throws std::out_of_range on an empty list.
Box box_of(const std::vector<Point>& points) {
    Box box{points.at(0).x, points.at(0).y, points.at(0).x, points.at(0).y};
    for (const Point& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

QRectF rect_of(const Box& box) {
    return QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom));
}

QPen pen_of(const EditorItem& item) {
    // An invalid stroke colour draws black.
    QPen pen(item.stroke.isValid() ? item.stroke : QColor(Qt::black), item.line_width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// A rectangle or an oval: the box of its two points, its outline and its fill.
template <typename Shape>
void draw_in_box(Shape* shape, const EditorItem& item) {
    shape->setRect(rect_of(box_of(item.points)));
    shape->setPen(pen_of(item));
    shape->setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
}

}  // namespace

// Texts are left out, so they get no handles; the smiley has the shape role and does get them.
bool is_resizable(const QString& role) {
    return role == ROLE_SHAPE || role == ROLE_IMAGE || role == ROLE_QRCODE || role == ROLE_SIGNATURE;
}

QFont TextFont::qfont() const {
    QFont font(family);
    // Example: -14 gives a 14-pixel font, 0 a 12-point one and 16 a 16-point one.
    if (size < 0) {
        font.setPixelSize(-size);
    } else {
        font.setPointSize(size == 0 ? 12 : size);
    }
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

EditorItem::~EditorItem() {
    delete graphic_;  // leaves its scene on the way
}

// The caller supplies z, and a later item needs a higher value to be drawn above earlier ones.
void EditorItem::attach(QGraphicsScene* scene, double z) {
    switch (primitive) {
        case Primitive::line:
            graphic_ = new QGraphicsLineItem;
            break;
        case Primitive::rectangle:
            graphic_ = new QGraphicsRectItem;
            break;
        case Primitive::oval:
            graphic_ = new QGraphicsEllipseItem;
            break;
        case Primitive::text:
            graphic_ = new QGraphicsSimpleTextItem;
            break;
        case Primitive::image:
            graphic_ = new QGraphicsPixmapItem;
            break;
    }
    graphic_->setZValue(z);
    scene->addItem(graphic_);
    sync();
}

void EditorItem::sync() {
    // Before attach() there is nothing to draw; field changes still stand and show up once
    // attach() runs.
    if (!graphic_) {
        return;
    }
    switch (primitive) {
        case Primitive::line: {
            auto* line = static_cast<QGraphicsLineItem*>(graphic_);
            // A line needs at least two points.
            line->setLine(points[0].x, points[0].y, points[1].x, points[1].y);
            line->setPen(pen_of(*this));
            break;
        }
        case Primitive::rectangle:
            draw_in_box(static_cast<QGraphicsRectItem*>(graphic_), *this);
            break;
        case Primitive::oval:
            draw_in_box(static_cast<QGraphicsEllipseItem*>(graphic_), *this);
            break;
        case Primitive::text: {
            auto* label = static_cast<QGraphicsSimpleTextItem*>(graphic_);
            label->setText(text);
            label->setFont(font.qfont());
            label->setBrush(fill.isValid() ? fill : QColor(Qt::black));
            QRectF bounds = label->boundingRect();
            QPointF at(points[0].x, points[0].y);
            // Example: bounds of 40x20 and an anchor at (100, 100) put a centred label's top-left
            // at (80, 90).
            label->setPos(centred ? at - QPointF(bounds.width() / 2, bounds.height() / 2) : at);
            break;
        }
        case Primitive::image: {
            auto* picture = static_cast<QGraphicsPixmapItem*>(graphic_);
            // The pixmap is rebuilt from image at every sync, so image is the picture shown at 1:1
            // in page-view pixels.
            picture->setPixmap(QPixmap::fromImage(image));
            picture->setPos(points[0].x, points[0].y);
            break;
        }
    }
}

Box EditorItem::drawn_extent() const {
    if (primitive == Primitive::text || primitive == Primitive::image) {
        // Before attach() this is an empty rectangle at (0, 0).
        QRectF bounds = graphic_ ? graphic_->sceneBoundingRect() : QRectF();
        return {bounds.left(), bounds.top(), bounds.right(), bounds.bottom()};
    }
    Box box = box_of(points);
    // Widened by half the pen, which straddles the outline. Example: points (10, 10) and (110, 70)
    // with width 3 give {8.5, 8.5, 111.5, 71.5}.
    double half = line_width / 2;
    return {box.left - half, box.top - half, box.right + half, box.bottom + half};
}

std::optional<Box> EditorItem::item_box() const {
    if (primitive == Primitive::text || primitive == Primitive::image) {
        return drawn_extent();
    }
    // A box is returned for every primitive. For shapes it leaves out the line width, and this box
    // is what resize and the size fields work on.
    return box_of(points);
}

void EditorItem::move_by(double dx, double dy) {
    for (Point& p : points) {
        p.x += dx;
        p.y += dy;
    }
    // Redraws at once; moving the resize handles is left to the caller.
    sync();
}

EditorItemRecord EditorItem::record() const {
    EditorItemRecord out;
    out.primitive = primitive;
    out.role = role;
    out.points = points;
    out.extent = drawn_extent();
    out.stroke = stroke;
    out.fill = fill;
    out.width = line_width;
    out.text = text;
    out.font_size = font.size;
    out.bold = font.bold;
    if (primitive == Primitive::text) {
        // Only texts get an ascent; every other record keeps 0.
        out.font_ascent = QFontMetricsF(font.qfont()).ascent();
    }
    out.image_path = image_path;
    return out;
}

}  // namespace velmora
