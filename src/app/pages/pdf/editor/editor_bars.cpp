// What the font bar and the shape bar do to the items: new texts and shapes, where new items go,
// their styles and the typed size. The items themselves are the item layer's (item_layer.h).

#include "app/pages/pdf/editor/action_spin_box.h"
#include "app/pages/pdf/editor/font_bar.h"
#include "app/pages/pdf/editor/page_view.h"
#include "app/pages/pdf/editor/pdf_editor.h"
#include "app/pages/pdf/editor/shape_bar.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"

namespace velmora {
namespace {

const QString SMILEY = QStringLiteral("☺");

}  // namespace

Point PdfEditor::new_item_position() const {
    // The qualified name reaches the free function that this member hides. That function gets the
    // number of items already on the layer, the page origin, the top of the page view's visible
    // part and the page image height.
    return velmora::new_item_position(static_cast<int>(layer_->items().size()), page_origin,
                                      page_view->visible_top(), pdf_image.height());
}

void PdfEditor::add_text() {
    // The text dialog comes from owner_, so without it nothing is asked or added.
    if (!owner_) {
        return;
    }
    std::optional<QString> text = owner_->dialogs().ask_text(
        this, _shown(QStringLiteral("Teks PDF")), _shown(QStringLiteral("Masukkan teks:")), {}, false);
    // A cancelled dialog or an empty text adds no item.
    if (!text || text->isEmpty()) {
        return;
    }
    auto item = std::make_unique<EditorItem>();
    item->primitive = Primitive::text;
    item->role = ROLE_TEXT;
    item->text = *text;
    item->points = {new_item_position()};
    layer_->add(std::move(item));  // the active text from now on
    // Runs after add so that the new text takes the font bar's current font and colour.
    apply_text_style();
}

void PdfEditor::add_shape(const QString& kind) {
    Point at = new_item_position();
    auto item = std::make_unique<EditorItem>();
    item->role = ROLE_SHAPE;
    QColor colour(shape_bar->shape_color());
    item->line_width = SHAPE_WIDTH;
    if (kind == QLatin1String("line")) {
        item->primitive = Primitive::line;
        // From at = (50, 120) the line ends at (140, 120); the rectangle spans 100 by 60 and the
        // circle 80 by 80 from the same corner.
        item->points = {at, {at.x + 90, at.y}};
        item->stroke = colour;
    } else if (kind == QLatin1String("rect")) {
        item->primitive = Primitive::rectangle;
        item->points = {at, {at.x + 100, at.y + 60}};
        item->stroke = colour;
        item->fill = colour;
    } else if (kind == QLatin1String("circle")) {
        item->primitive = Primitive::oval;
        item->points = {at, {at.x + 80, at.y + 80}};
        item->stroke = colour;
    } else if (kind == QLatin1String("smile")) {
        item->primitive = Primitive::text;
        item->text = SMILEY;
        item->centred = true;
        item->font = TextFont{QStringLiteral("Arial"), 28};
        item->fill = colour;  // a text's colour
        // The smiley's point is the middle of the 80 by 80 box that a circle would take.
        item->points = {{at.x + 40, at.y + 40}};
    } else {
        // Any other kind leaves the layer as it was, and the unused item is freed here.
        return;
    }
    select_item(layer_->add(std::move(item)));
}

EditorItem* PdfEditor::place_image(const QString& tag, const QString& image_path, const QImage& shown) {
    auto item = std::make_unique<EditorItem>();
    item->primitive = Primitive::image;
    item->role = tag;
    item->image_path = image_path;
    item->image = shown;
    item->points = {new_item_position()};
    // The layer owns the item; the returned pointer lets the caller keep working on it.
    EditorItem* added = layer_->add(std::move(item));
    select_item(added);
    return added;
}

void PdfEditor::apply_shape_size() {
    // Both spin box values go to the active item at once.
    layer_->resize_active_to(shape_bar->size_x->value(), shape_bar->size_y->value());
}

void PdfEditor::apply_text_style() {
    layer_->style_text(font_bar->font(), QColor(font_bar->font_color()));
}

void PdfEditor::choose_font_color(const QString& color) {
    // The swatch is marked before the style is reapplied from the bar.
    font_bar->mark_colour(color);
    apply_text_style();
}

void PdfEditor::apply_shape_style() {
    layer_->style_shape(QColor(shape_bar->shape_color()));
}

void PdfEditor::choose_shape_color(const QString& color) {
    shape_bar->mark_colour(color);
    apply_shape_style();
}

void PdfEditor::_show_bar(QWidget* bar, QWidget* other) {
    // Hides the other bar first so that the two bars are not shown together.
    other->hide();
    // A widget shown in a visible window appears at once, not on the next turn of the event loop.
    bar->show();
}

void PdfEditor::show_fontbar() {
    _show_bar(font_bar, shape_bar);
    // Switching to the font bar asks for a new text at once, while the shape bar only switches.
    add_text();
}

void PdfEditor::show_shapes() {
    _show_bar(shape_bar, font_bar);
}

}  // namespace velmora
