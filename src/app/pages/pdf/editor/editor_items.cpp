// The editor's items: where new ones go, selection, the four handles, dragging, resizing by handle,
// by the right button or by typed size, styling from the two bars, delete, undo, and rescaling at a
// zoom change. The geometry itself is in editor_geometry.h.

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>
#include <algorithm>

#include "app/pages/pdf/editor/action_spin_box.h"
#include "app/pages/pdf/editor/font_bar.h"
#include "app/pages/pdf/editor/page_view.h"
#include "app/pages/pdf/editor/pdf_editor.h"
#include "app/pages/pdf/editor/picture_insert.h"
#include "app/pages/pdf/editor/shape_bar.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "storage/activity_log.h"

namespace velmora {
namespace {

// The line and outline width given to each new shape and restored by apply_shape_style.
constexpr double SHAPE_WIDTH = 3;
// Stacking level of the handles, above the levels _add_item hands out from next_z_ while those
// stay below it, so top_at finds a handle before the item beneath it.
constexpr double HANDLE_Z = 1e9;
// Half a handle's side: each handle is a 10-pixel square centred on a corner of the drawn extent.
constexpr double HANDLE_REACH = 5;
const QString SMILEY = QStringLiteral("☺");

// The picture of an image item's file, upright and in RGBA; null when it cannot be read.
QImage decoded_source(const QString& path) {
    // The read error text is dropped; callers only test for a null image.
    QString ignored;
    QImage image = read_picture(path, &ignored);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGBA8888);
}

// A QR code keeps every module a sharp block of whole pixels (nearest neighbour), so that a reader
// still sees it; Lanczos would blur the one-pixel edges of its modules into grey.
bool sharp_pixels(const EditorItem& item) {
    return item.role == ROLE_QRCODE;
}

// What a resize resamples from at every motion: the picture shrunk once to a few times its shown
// size (and no smaller than this), so a motion costs milliseconds whatever the file's size.
constexpr int RESIZE_COPY_TIMES = 4;
constexpr int RESIZE_COPY_AT_LEAST = 1024;

// Each motion of a resize shows the picture smoothed quickly from that copy (a few milliseconds);
// the Lanczos filter gives the picture its final look once, when the resize ends.
QImage resize_preview(const QImage& copy, QSize size, bool sharp) {
    // The size comes from the resized box, whose aspect resize_box has already kept, so ignoring
    // the aspect here does not distort the picture.
    return copy.scaled(size, Qt::IgnoreAspectRatio,
                       sharp ? Qt::FastTransformation : Qt::SmoothTransformation);
}

// The topmost graphic under a page-view point (a handle, an item or the page), or null.
QGraphicsItem* top_at(QGraphicsScene* scene, Point at) {
    // Descending stacking order puts the highest graphic first: handles before items, and items
    // before the page.
    QList<QGraphicsItem*> under =
        scene->items(QPointF(at.x, at.y), Qt::IntersectsItemShape, Qt::DescendingOrder);
    return under.isEmpty() ? nullptr : under.front();
}

}  // namespace

Point PdfEditor::new_item_position() const {
    // The item count drives the cascade, so it moves on with each added item and steps back when
    // items are removed.
    return velmora::new_item_position(static_cast<int>(items_.size()), page_origin, page_view->visible_top(),
                                      pdf_image.height());
}

EditorItem* PdfEditor::_add_item(std::unique_ptr<EditorItem> item) {
    // Each added item gets the next stacking level, so newer items draw above older ones. items_
    // owns the item, and the raw pointer stays valid until _remove.
    item->attach(scene, next_z_++);
    items_.push_back(std::move(item));
    EditorItem* added = items_.back().get();
    // Appended without select_item, so no handles or size are shown here; callers that want them
    // call select_item.
    selected_items.push_back(added);
    return added;
}

void PdfEditor::add_text() {
    if (!owner_) {
        return;
    }
    std::optional<QString> text = owner_->dialogs().ask_text(
        this, _shown(QStringLiteral("Teks PDF")), _shown(QStringLiteral("Masukkan teks:")), {}, false);
    // A cancelled dialog or an empty text adds nothing.
    if (!text || text->isEmpty()) {
        return;
    }
    auto item = std::make_unique<EditorItem>();
    item->primitive = Primitive::text;
    item->role = ROLE_TEXT;
    item->text = *text;
    item->points = {new_item_position()};
    active_text = _add_item(std::move(item));
    apply_text_style();
}

void PdfEditor::add_shape(const QString& kind) {
    // Taken before the new item exists, so the count is that of the existing items.
    Point at = new_item_position();
    auto item = std::make_unique<EditorItem>();
    item->role = ROLE_SHAPE;
    item->stroke = QColor(shape_bar->shape_color());
    item->line_width = SHAPE_WIDTH;
    if (kind == QLatin1String("line")) {
        item->primitive = Primitive::line;
        item->points = {at, {at.x + 90, at.y}};
    } else if (kind == QLatin1String("rect")) {
        item->primitive = Primitive::rectangle;
        item->points = {at, {at.x + 100, at.y + 60}};
        // A rectangle is filled with its outline colour.
        item->fill = item->stroke;
    } else if (kind == QLatin1String("circle")) {
        item->primitive = Primitive::oval;
        item->points = {at, {at.x + 80, at.y + 80}};
    } else if (kind == QLatin1String("smile")) {
        item->primitive = Primitive::text;
        item->text = SMILEY;
        item->centred = true;
        item->font = TextFont{QStringLiteral("Arial"), 28};
        // The smiley is a text primitive with the shape role: it is centred on its one point,
        // resizable and styled by the shape bar.
        item->points = {{at.x + 40, at.y + 40}};
    } else {
        // An unknown kind adds nothing.
        return;
    }
    select_item(_add_item(std::move(item)));
}

EditorItem* PdfEditor::place_image(const QString& tag, const QString& image_path, const QImage& shown) {
    auto item = std::make_unique<EditorItem>();
    item->primitive = Primitive::image;
    item->role = tag;
    item->image_path = image_path;
    item->image = shown;
    item->points = {new_item_position()};
    EditorItem* added = _add_item(std::move(item));
    select_item(added);
    return added;
}

void PdfEditor::select_item(EditorItem* item) {
    if (!_exists(item)) {
        return;
    }
    // Moving the item to the back makes it the one delete_selected and undo_action act on.
    selected_items.erase(std::remove(selected_items.begin(), selected_items.end(), item),
                         selected_items.end());
    selected_items.push_back(item);
    if (item->role == ROLE_TEXT) {
        active_text = item;
    }
    // Only resizable roles become active_shape and show their size and handles; a plain text
    // clears the handles.
    if (item->resizable()) {
        active_shape = item;
        if (std::optional<Box> box = item->item_box()) {
            _show_shape_size(*box);
        }
        show_handles(item);
    } else {
        hide_handles();
    }
}

void PdfEditor::_show_shape_size(const Box& box) {
    // Example: a width of 0.4 shows as 1, and one of 100.5 shows as 100.
    shape_bar->show_size(std::max(1, round_even(box.width())), std::max(1, round_even(box.height())));
}

void PdfEditor::show_handles(EditorItem* item) {
    // Clearing first keeps at most one set of four handles.
    hide_handles();
    if (!_exists(item)) {
        return;
    }
    QPen outline(QColor(0x1a, 0xa7, 0xdc), 2);
    for (int corner = 0; corner < 4; ++corner) {
        auto* handle = scene->addRect(QRectF(), outline, QBrush(Qt::white));
        handle->setZValue(HANDLE_Z);
        // Key 0 holds the corner number, which equals the handle's place in resize_handles, the
        // index _on_press uses.
        handle->setData(0, corner);
        resize_handles.push_back(handle);
    }
    handles_for_ = item;
    place_handles(item);
}

void PdfEditor::place_handles(EditorItem* item) {
    if (!_exists(item) || resize_handles.size() != 4) {
        return;
    }
    Box extent = item->drawn_extent();
    // The order matches resize_box's corner numbers, so a handle's index is its corner.
    const Point corners[] = {{extent.left, extent.top},
                             {extent.right, extent.top},
                             {extent.left, extent.bottom},
                             {extent.right, extent.bottom}};
    for (int k = 0; k < 4; ++k) {
        // drag_move shifts handles with moveBy, which changes their position. Resetting the
        // position lets the rectangle alone hold the corner.
        resize_handles[k]->setPos(0, 0);
        resize_handles[k]->setRect(corners[k].x - HANDLE_REACH, corners[k].y - HANDLE_REACH, 2 * HANDLE_REACH,
                                   2 * HANDLE_REACH);
    }
}

void PdfEditor::hide_handles() {
    for (QGraphicsRectItem* handle : resize_handles) {
        // Deleting a graphics item takes it off its scene.
        delete handle;
    }
    resize_handles.clear();
    handles_for_ = nullptr;
}

EditorItem* PdfEditor::_item_of(QGraphicsItem* graphic) const {
    for (const auto& item : items_) {
        if (item->graphic() == graphic) {
            return item.get();
        }
    }
    return nullptr;
}

bool PdfEditor::_exists(const EditorItem* item) const {
    // Raw pointers held in the editor's state are checked here before use, because _remove may
    // have destroyed their item.
    return item &&
           std::any_of(items_.begin(), items_.end(), [&](const auto& own) { return own.get() == item; });
}

void PdfEditor::_on_press(Qt::MouseButton button, Point pointer) {
    // Reset at every press, so a press on empty space or on the page ends any earlier drag or
    // resize for the motions that follow.
    pressed_ = Press::none;
    QGraphicsItem* top = top_at(scene, pointer);
    if (!top) {
        return;
    }
    auto handle = std::find(resize_handles.begin(), resize_handles.end(), top);
    if (handle != resize_handles.end()) {
        // A left press on a handle resizes from that corner; any other button on a handle does
        // nothing.
        if (button == Qt::LeftButton && handles_for_) {
            resize_begin(handles_for_, static_cast<int>(handle - resize_handles.begin()));
            pressed_ = Press::resize;
        }
        return;
    }
    if (!_item_of(top)) {
        return;
    }
    // The left button starts a drag; the right button starts a resize from the bottom-right corner
    // through resize_start.
    if (button == Qt::LeftButton) {
        drag_start(pointer);
        pressed_ = Press::drag;
    } else if (button == Qt::RightButton && resize_start(pointer)) {
        // Only a resize that began here: a text refuses it, and the motion must not replay the
        // state of an earlier resize of another item.
        pressed_ = Press::resize;
    }
}

void PdfEditor::_on_move(Qt::MouseButtons, Point pointer) {
    // The buttons are ignored; what the press chose decides the motion.
    if (pressed_ == Press::drag) {
        drag_move(pointer);
    } else if (pressed_ == Press::resize) {
        resize_move(pointer);
    }
}

void PdfEditor::drag_start(Point pointer) {
    EditorItem* item = _item_of(top_at(scene, pointer));
    if (!item) {
        return;
    }
    drag_state_ = {item, pointer};
    select_item(item);
}

void PdfEditor::drag_move(Point pointer) {
    if (!_exists(drag_state_.item)) {
        return;
    }
    // The deltas are from the last motion, not from the press. Example: last (100, 100) and
    // pointer (103, 98) move the item by (3, -2).
    double dx = pointer.x - drag_state_.last.x;
    double dy = pointer.y - drag_state_.last.y;
    drag_state_.item->move_by(dx, dy);
    // Handles move by the same delta instead of being placed again from the extent.
    for (QGraphicsRectItem* handle : resize_handles) {
        handle->moveBy(dx, dy);
    }
    drag_state_.last = pointer;
}

bool PdfEditor::resize_start(Point pointer) {
    EditorItem* item = _item_of(top_at(scene, pointer));
    if (!item || !item->resizable()) {
        return false;
    }
    select_item(item);
    // Corner 3, so the pointer acts as the bottom-right corner and the top-left stays fixed.
    resize_begin(item, 3);
    return true;
}

void PdfEditor::resize_begin(EditorItem* item, int corner) {
    if (!_exists(item)) {
        return;
    }
    // Drops any drag item and every field of an earlier resize before the new state is filled.
    drag_state_.item = nullptr;
    resize_state_ = ResizeState{};
    resize_state_.item = item;
    // The start box and points are kept, so every motion works from the start and rounding does
    // not pile up.
    resize_state_.box = item->item_box().value_or(item->drawn_extent());
    resize_state_.points = item->points;
    resize_state_.corner = corner;
    if (item->primitive == Primitive::text) {
        resize_state_.font = item->font;
        // Normalised to a positive size: -20 becomes 20, and 0 becomes 12.
        resize_state_.font.size = item->font.size == 0 ? 12 : std::abs(item->font.size);
        resize_state_.has_font = true;
    }
    if (item->primitive == Primitive::image) {
        // Decoded and shrunk once, off the UI thread; every motion only resamples that copy.
        QSize shown = item->image.size();
        QString path = item->image_path;
        QImage copy;
        _off_ui_thread(
            [&] { copy = shrunk_for(decoded_source(path), shown, RESIZE_COPY_TIMES, RESIZE_COPY_AT_LEAST); });
        // A null copy leaves source null, and resize_move and finish_resize then leave the picture
        // unchanged.
        resize_state_.source = copy;
    }
    active_shape = item;
}

void PdfEditor::resize_move(Point pointer) {
    EditorItem* item = resize_state_.item;
    if (!_exists(item)) {
        return;
    }
    // Texts and images keep their aspect; lines, rectangles and ovals stretch freely.
    bool keep_aspect = item->primitive == Primitive::text || item->primitive == Primitive::image;
    ResizedBox resized = resize_box(resize_state_.box, resize_state_.corner, pointer, keep_aspect);
    const Box& box = resized.box;
    if (item->primitive == Primitive::text) {
        if (!resize_state_.has_font) {
            return;
        }
        // Example: a size of 16 at scale 1.5 becomes 24. Only the family and size carry over, so
        // bold, italic and underline return to TextFont's defaults.
        item->font =
            TextFont{resize_state_.font.family, resized_font_size(resize_state_.font.size, resized.scale)};
        Point centre{box.left + box.width() / 2, box.top + box.height() / 2};
        if (item->centred) {
            item->points = {centre};
        } else {
            // A text anchored at its corner: its centre goes to the box's centre all the same.
            item->sync();
            Box drawn = item->drawn_extent();
            item->points = {{centre.x - drawn.width() / 2, centre.y - drawn.height() / 2}};
        }
    } else if (item->primitive == Primitive::image) {
        if (resize_state_.source.isNull()) {
            return;
        }
        // A quick preview from the shrunk copy, which finish_resize replaces.
        item->image =
            resize_preview(resize_state_.source, QSize(image_side(box.width()), image_side(box.height())),
                           sharp_pixels(*item));
        item->points = {{box.left, box.top}};
    } else {
        item->points.clear();
        // Every original point is mapped from the start box to the new one, so a line end on the
        // start box's right edge stays on the new right edge.
        for (const Point& p : resize_state_.points) {
            item->points.push_back(stretch_point(p, resize_state_.box, box));
        }
    }
    item->sync();
    place_handles(item);
    if (std::optional<Box> now = item->item_box()) {
        _show_shape_size(*now);
    }
}

void PdfEditor::finish_resize() {
    EditorItem* item = resize_state_.item;
    // Only images need a final pass; other items are finished at the last motion.
    if (!_exists(item) || item->primitive != Primitive::image || resize_state_.source.isNull()) {
        return;
    }
    // The final picture keeps the preview's size and is resampled once from the same copy.
    item->image = resampled_picture(resize_state_.source, item->image.size(), sharp_pixels(*item));
    item->sync();
}

void PdfEditor::apply_shape_size() {
    EditorItem* item = active_shape;
    if (!_exists(item)) {
        return;
    }
    // Typed sides below 8 become 8.
    double width = std::max(8, shape_bar->size_x->value());
    double height = std::max(8, shape_bar->size_y->value());
    std::optional<Box> box = item->item_box();
    if (!box) {
        return;
    }
    // Replays a bottom-right resize to the typed size. Example: box {100, 100, 200, 150} with 300
    // by 50 typed moves the corner to (400, 150). An image keeps its aspect, takes the larger
    // ratio 3 and becomes 300 by 150.
    resize_begin(item, 3);
    resize_move({box->left + width, box->top + height});
    finish_resize();
    show_handles(item);
}

void PdfEditor::apply_text_style() {
    if (!_exists(active_text)) {
        return;
    }
    active_text->font = font_bar->font();
    active_text->stroke = QColor(font_bar->font_color());
    active_text->sync();
}

void PdfEditor::choose_font_color(const QString& color) {
    // The bar marks the colour first, so apply_text_style reads the new one.
    font_bar->mark_colour(color);
    apply_text_style();
}

void PdfEditor::apply_shape_style() {
    EditorItem* item = active_shape;
    if (!_exists(item)) {
        return;
    }
    QColor colour(shape_bar->shape_color());
    // Rectangles are filled in the colour and ovals only outlined, both at SHAPE_WIDTH. A text
    // such as the smiley only takes the colour, and images are left alone and not redrawn.
    switch (item->primitive) {
        case Primitive::rectangle:
            item->stroke = colour;
            item->fill = colour;
            item->line_width = SHAPE_WIDTH;
            break;
        case Primitive::oval:
            item->stroke = colour;
            item->fill = QColor();
            item->line_width = SHAPE_WIDTH;
            break;
        case Primitive::line:
            item->stroke = colour;
            item->line_width = SHAPE_WIDTH;
            break;
        case Primitive::text:
            item->stroke = colour;
            break;
        case Primitive::image:
            return;
    }
    item->sync();
    // A width change alters the drawn extent, so the handles are placed again.
    if (handles_for_ == item) {
        place_handles(item);
    }
}

void PdfEditor::choose_shape_color(const QString& color) {
    shape_bar->mark_colour(color);
    apply_shape_style();
}

void PdfEditor::_show_bar(QWidget* bar, QWidget* other) {
    other->hide();
    // A widget shown in a visible window appears at once, not on the next turn of the event loop.
    bar->show();
}

void PdfEditor::show_fontbar() {
    _show_bar(font_bar, shape_bar);
    // Showing the font bar also asks at once for a new text.
    add_text();
}

void PdfEditor::show_shapes() {
    _show_bar(shape_bar, font_bar);
}

void PdfEditor::_remove(EditorItem* item) {
    // Every reference in the editor's state is cleared before the item is erased, because erasing
    // destroys the item and its graphic. Clearing active_shape and active_text is left to the
    // callers.
    selected_items.erase(std::remove(selected_items.begin(), selected_items.end(), item),
                         selected_items.end());
    if (drag_state_.item == item) {
        drag_state_.item = nullptr;
    }
    if (resize_state_.item == item) {
        resize_state_ = ResizeState{};
    }
    if (handles_for_ == item) {
        hide_handles();
    }
    items_.erase(
        std::remove_if(items_.begin(), items_.end(), [&](const auto& own) { return own.get() == item; }),
        items_.end());
}

void PdfEditor::delete_selected() {
    if (selected_items.empty()) {
        return;
    }
    // The most recently selected item is the one removed.
    EditorItem* item = selected_items.back();
    hide_handles();
    if (active_shape == item) {
        active_shape = nullptr;
    }
    if (active_text == item) {
        active_text = nullptr;
    }
    _remove(item);
}

void PdfEditor::undo_action() {
    if (selected_items.empty()) {
        return;
    }
    EditorItem* item = selected_items.back();
    hide_handles();
    // Both active pointers are cleared whatever item was removed.
    active_shape = nullptr;
    active_text = nullptr;
    _remove(item);
}

std::vector<std::pair<EditorItem*, PictureResample>> PdfEditor::_zoomed_pictures(double factor) const {
    std::vector<std::pair<EditorItem*, PictureResample>> pictures;
    for (const auto& item : items_) {
        // Images without a source file get no job and keep their picture.
        if (item->primitive == Primitive::image && !item->image_path.isEmpty()) {
            Box extent = item->drawn_extent();
            PictureResample job;
            job.path = item->image_path;
            // The target size comes from the drawn extent: 200x100 at factor 1.25 asks for
            // 250x125.
            job.size = QSize(image_side(extent.width() * factor), image_side(extent.height() * factor));
            job.sharp_pixels = sharp_pixels(*item);
            pictures.emplace_back(item.get(), std::move(job));
        }
    }
    return pictures;
}

void PdfEditor::_rescale_items(double factor, Point origin,
                               const std::vector<std::pair<EditorItem*, PictureResample>>& pictures) {
    for (auto& item : items_) {
        for (Point& p : item->points) {
            // Every point moves about origin. Example: (112, 50) about (12, 0) at factor 2 goes to
            // (212, 100).
            p = rescale_point(p, origin, factor);
        }
        switch (item->primitive) {
            case Primitive::line:
            case Primitive::rectangle:
            case Primitive::oval:
                // Example: width 3 at factor 0.25 gives 0.75, which is raised to 1.
                item->line_width = rescaled_line_width(item->line_width, factor);
                break;
            case Primitive::text:
                item->font.size = rescaled_font_size(item->font.size, factor);
                break;
            case Primitive::image:
                for (const auto& [owner, picture] : pictures) {
                    if (owner != item.get()) {
                        continue;
                    }
                    // A job without a result leaves the old picture at its old size, now at the
                    // scaled position, and is logged.
                    if (picture.result.isNull()) {
                        log_info("Zoom image skipped: " + utf8(picture.error));
                    } else {
                        item->image = picture.result;
                    }
                }
                break;
        }
        item->sync();
    }
}

std::vector<EditorItemRecord> PdfEditor::item_records() const {
    std::vector<EditorItemRecord> records;
    for (const auto& item : items_) {
        // Records come out in items_ order, which is the order of adding and so the stacking
        // order, lowest first.
        records.push_back(item->record());
    }
    return records;
}

}  // namespace velmora
