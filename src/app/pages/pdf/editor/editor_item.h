#pragma once
// One editable item of the PDF editor: what it is (its drawing primitive and role tag), where it is
// in page-view pixels and how it is styled. The item is the truth; its graphic on the page view's
// scene is redrawn from it after every change.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "app/pages/pdf/editor/editor_geometry.h"
#include "app/pages/pdf/editor/item_primitive.h"

class QGraphicsItem;
class QGraphicsScene;

namespace velmora {

// Role tags.
inline const QString ROLE_TEXT = QStringLiteral("text");
inline const QString ROLE_SHAPE = QStringLiteral("shape");
inline const QString ROLE_IMAGE = QStringLiteral("image");
inline const QString ROLE_QRCODE = QStringLiteral("qrcode");
inline const QString ROLE_SIGNATURE = QStringLiteral("signature");

// Whether items of a role get resize handles and are styled by the shape bar.
bool is_resizable(const QString& role);

// The font of a text primitive. A size in points; a negative size is in pixels.
struct TextFont {
    QString family = QStringLiteral("Arial");
    int size = 16;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QFont qfont() const;
};

// What saving needs of one item, in page-view pixels.
struct EditorItemRecord {
    Primitive primitive = Primitive::line;
    QString role;
    // line, rectangle, oval: its two points; text: its anchor; image: its top-left.
    std::vector<Point> points;
    Box extent;        // the drawn extent: the bounding box as drawn, line width included
    QColor stroke;     // the line or outline colour
    QColor fill;       // the fill colour, or the text colour; invalid when the item has none
    double width = 0;  // line width (line, rectangle, oval)
    QString text;
    int font_size = 0;  // points; negative: pixels
    bool bold = false;
    double font_ascent = 0;  // pixels, for the baseline: extent.top + font_ascent
    QString image_path;      // the file an image item was made from
};

class EditorItem {
  public:
    Primitive primitive = Primitive::line;
    QString role;
    std::vector<Point> points;
    QColor stroke;  // line, rectangle, oval: the line or outline colour
    QColor fill;    // rectangle: the fill colour; text: its colour; invalid when there is none
    double line_width = 3;
    QString text;
    TextFont font;
    bool centred = false;  // a text anchored at its centre (the smiley), else at its top-left
    QString image_path;
    QImage image;  // the picture an image item shows, at its shown size

    EditorItem() = default;
    ~EditorItem();
    EditorItem(const EditorItem&) = delete;
    EditorItem& operator=(const EditorItem&) = delete;

    // Puts the graphic on `scene` at stacking level `z` and draws it.
    void attach(QGraphicsScene* scene, double z);
    // Redraws the graphic after a change of the fields above.
    void sync();
    QGraphicsItem* graphic() const { return graphic_; }

    bool resizable() const { return is_resizable(role); }
    // The bounding box as drawn, line width included.
    Box drawn_extent() const;
    // Lines, rectangles and ovals: the box of their two points; texts and images: the drawn extent.
    std::optional<Box> item_box() const;
    void move_by(double dx, double dy);
    EditorItemRecord record() const;

  private:
    QGraphicsItem* graphic_ = nullptr;
};

}  // namespace velmora
