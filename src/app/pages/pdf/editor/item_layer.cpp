// The editor's items on the scene: selection, the four handles, dragging, resizing by handle, by the
// right button or by typed size, styling, delete, undo, and rescaling at a zoom change. The geometry
// itself is in editor_geometry.h.

#include "app/pages/pdf/editor/item_layer.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QPen>
#include <algorithm>

#include "app/ui/text_convert.h"
#include "storage/activity_log.h"

namespace velmora {
namespace {

// Items take their z values from next_z_, counting up from the first added, so a value of 1e9
// keeps the handles above every item. top_at therefore finds a handle before the item beneath it.
constexpr double HANDLE_Z = 1e9;
// This is half a handle's side: each handle is a 10 by 10 square centred on its corner.
constexpr double HANDLE_REACH = 5;

// The picture of an image item's file, upright and in RGBA; null when it cannot be read.
QImage decoded_source(const QString& path) {
    // The read error text is discarded; only a null image, meaning failure, matters to the
    // callers.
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
    // IgnoreAspectRatio takes the size as given. When an item must keep its aspect, resize_box has
    // already made the box proportional.
    return copy.scaled(size, Qt::IgnoreAspectRatio,
                       sharp ? Qt::FastTransformation : Qt::SmoothTransformation);
}

// The topmost graphic under a page-view point (a handle, an item or the page), or null.
QGraphicsItem* top_at(QGraphicsScene& scene, Point at) {
    // DescendingOrder puts the highest graphic first, so front() is the one the user sees under
    // the pointer.
    QList<QGraphicsItem*> under =
        scene.items(QPointF(at.x, at.y), Qt::IntersectsItemShape, Qt::DescendingOrder);
    return under.isEmpty() ? nullptr : under.front();
}

}  // namespace

ItemLayer::ItemLayer(QGraphicsScene& scene) : scene_(scene) {}

ItemLayer::~ItemLayer() {
    // Handles are scene graphics that this layer owns, so they are deleted before the items and
    // the scene go.
    hide_handles();
    items_.clear();  // their graphics leave the scene before it goes
}

// Each new item stacks above all earlier ones and goes to the back of selected_, which makes it
// the current item for nudge, delete and undo. It is selected without showing handles. A new text
// also becomes the target of style_text.
EditorItem* ItemLayer::add(std::unique_ptr<EditorItem> item) {
    item->attach(&scene_, next_z_++);
    items_.push_back(std::move(item));
    EditorItem* added = items_.back().get();
    selected_.push_back(added);
    if (added->role == ROLE_TEXT) {
        active_text_ = added;
    }
    return added;
}

// This only compares addresses, never dereferencing, so it is the guard every stored pointer
// (drag, resize, active, handles) goes through before use.
bool ItemLayer::contains(const EditorItem* item) const {
    return item &&
           std::any_of(items_.begin(), items_.end(), [&](const auto& own) { return own.get() == item; });
}

EditorItem* ItemLayer::item_of(QGraphicsItem* graphic) const {
    if (!graphic) {
        return nullptr;
    }
    for (const auto& item : items_) {
        if (item->graphic() == graphic) {
            return item.get();
        }
    }
    return nullptr;
}

EditorItem* ItemLayer::item_at(Point at) const {
    return item_of(top_at(scene_, at));
}

// The records come out in items_ order, which is stacking order from bottom to top, since add
// appends and remove keeps the order of the rest.
std::vector<EditorItemRecord> ItemLayer::records() const {
    std::vector<EditorItemRecord> records;
    for (const auto& item : items_) {
        records.push_back(item->record());
    }
    return records;
}

void ItemLayer::select_item(EditorItem* item) {
    if (!contains(item)) {
        return;
    }
    // selected_ is a recency list: the item moves to the back, and the back is what "the selected
    // item" means everywhere else.
    selected_.erase(std::remove(selected_.begin(), selected_.end(), item), selected_.end());
    selected_.push_back(item);
    if (item->role == ROLE_TEXT) {
        active_text_ = item;
    }
    if (item->resizable()) {
        active_shape_ = item;
        show_size(*item);
        show_handles(item);
    } else {
        // A non-resizable item hides the handles but leaves active_shape_ on the last resizable
        // item.
        hide_handles();
    }
}

void ItemLayer::select_next(int direction) {
    if (items_.empty()) {
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(items_.size());
    std::ptrdiff_t at = -1;
    if (!selected_.empty()) {
        EditorItem* current = selected_.back();
        auto found =
            std::find_if(items_.begin(), items_.end(), [&](const auto& own) { return own.get() == current; });
        if (found != items_.end()) {
            at = found - items_.begin();
        }
    }
    // With 3 items and the current item at index 2, +1 gives (2+1+3)%3 = 0. From index 0, -1 gives
    // (0-1+3)%3 = 2. Adding count keeps the left operand from going negative for a step of -1.
    // With no current item, forward starts at the first item and backward at the last.
    std::ptrdiff_t next = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
    select_item(items_[static_cast<std::size_t>(next)].get());
}

void ItemLayer::show_size(const EditorItem& item) {
    std::optional<Box> box = item.item_box();
    if (box && on_size) {
        // The max with 1 keeps the reported width and height at least 1.
        on_size(std::max(1, round_even(box->width())), std::max(1, round_even(box->height())));
    }
}

void ItemLayer::show_handles(EditorItem* item) {
    hide_handles();
    if (!contains(item)) {
        return;
    }
    QPen outline(QColor(0x1a, 0xa7, 0xdc), 2);
    for (int corner = 0; corner < 4; ++corner) {
        auto* handle = scene_.addRect(QRectF(), outline, QBrush(Qt::white));
        handle->setZValue(HANDLE_Z);
        // Data key 0 carries the corner index, in the same order place_handles uses.
        handle->setData(0, corner);
        handles_.push_back(handle);
    }
    handles_for_ = item;
    place_handles(item);
}

void ItemLayer::place_handles(EditorItem* item) {
    // With the handles hidden, placing them does nothing.
    if (!contains(item) || handles_.size() != 4) {
        return;
    }
    Box extent = item->drawn_extent();
    // The corner order is 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right. Index 3 is the
    // corner the right button and the typed size resize from.
    const Point corners[] = {{extent.left, extent.top},
                             {extent.right, extent.top},
                             {extent.left, extent.bottom},
                             {extent.right, extent.bottom}};
    for (int k = 0; k < 4; ++k) {
        // setPos(0, 0) clears the offset that moveBy built up during drags and nudges, because the
        // rect below is given in scene coordinates.
        handles_[k]->setPos(0, 0);
        handles_[k]->setRect(corners[k].x - HANDLE_REACH, corners[k].y - HANDLE_REACH, 2 * HANDLE_REACH,
                             2 * HANDLE_REACH);
    }
}

void ItemLayer::hide_handles() {
    for (QGraphicsRectItem* handle : handles_) {
        // Deleting a graphics item removes it from its scene.
        delete handle;
    }
    handles_.clear();
    handles_for_ = nullptr;
}

void ItemLayer::press(Qt::MouseButton button, Point pointer) {
    // Reset first, so a press on nothing, or on a handle with the right button, leaves move() and
    // release() inert.
    pressed_ = Press::none;
    QGraphicsItem* top = top_at(scene_, pointer);
    if (!top) {
        return;
    }
    auto handle = std::find(handles_.begin(), handles_.end(), top);
    if (handle != handles_.end()) {
        if (button == Qt::LeftButton && handles_for_) {
            resize_begin(handles_for_, static_cast<int>(handle - handles_.begin()));
            pressed_ = Press::resize;
        }
        return;
    }
    if (!item_of(top)) {
        return;
    }
    if (button == Qt::LeftButton) {
        drag_start(pointer);
        pressed_ = Press::drag;
    } else if (button == Qt::RightButton && resize_start(pointer)) {
        // Only a resize that began here: a text refuses it, and the motion must not replay the
        // state of an earlier resize of another item.
        pressed_ = Press::resize;
    }
}

void ItemLayer::move(Point pointer) {
    if (pressed_ == Press::drag) {
        drag_move(pointer);
    } else if (pressed_ == Press::resize) {
        resize_move(pointer);
    }
}

void ItemLayer::release() {
    if (pressed_ == Press::resize) {
        finish_resize();
    }
    pressed_ = Press::none;
}

void ItemLayer::drag_start(Point pointer) {
    EditorItem* item = item_at(pointer);
    if (!item) {
        return;
    }
    drag_state_ = {item, pointer};
    select_item(item);
}

void ItemLayer::drag_move(Point pointer) {
    if (!contains(drag_state_.item)) {
        return;
    }
    // The deltas are counted from the last motion. For example, with last at (10, 10) and the
    // pointer at (13, 8), the item and its handles move by (3, -2). The handles are moved by the
    // same amount instead of being recomputed.
    double dx = pointer.x - drag_state_.last.x;
    double dy = pointer.y - drag_state_.last.y;
    drag_state_.item->move_by(dx, dy);
    for (QGraphicsRectItem* handle : handles_) {
        handle->moveBy(dx, dy);
    }
    drag_state_.last = pointer;
}

bool ItemLayer::resize_start(Point pointer) {
    EditorItem* item = item_at(pointer);
    if (!item || !item->resizable()) {
        return false;
    }
    select_item(item);
    // A right-button resize always drags the bottom-right corner, index 3.
    resize_begin(item, 3);
    return true;
}

void ItemLayer::resize_begin(EditorItem* item, int corner) {
    if (!contains(item)) {
        return;
    }
    // Dropping the drag item stops an earlier drag from moving anything during this resize.
    drag_state_.item = nullptr;
    resize_state_ = ResizeState{};
    resize_state_.item = item;
    // The starting box and points are kept unchanged, and every motion resizes from them rather
    // than from the previous motion, so rounding does not build up.
    resize_state_.box = item->item_box().value_or(item->drawn_extent());
    resize_state_.points = item->points;
    resize_state_.corner = corner;
    if (item->primitive == Primitive::text) {
        resize_state_.font = item->font;
        // A size of 0 stands for 12 points, and a negative size is taken by its magnitude.
        resize_state_.font.size = item->font.size == 0 ? 12 : std::abs(item->font.size);
        resize_state_.has_font = true;
    }
    if (item->primitive == Primitive::image) {
        // Decoded and shrunk once, off the UI thread; every motion only resamples that copy.
        QSize shown = item->image.size();
        QString path = item->image_path;
        QImage copy;
        // work captures copy by reference and copy is read right after, so off_ui_thread must have
        // finished running work when it returns.
        auto work = [&] {
            copy = shrunk_for(decoded_source(path), shown, RESIZE_COPY_TIMES, RESIZE_COPY_AT_LEAST);
        };
        if (off_ui_thread) {
            off_ui_thread(work);
        } else {
            work();
        }
        // If the file cannot be decoded, source stays null, and resize_move and finish_resize then
        // leave the picture unchanged.
        resize_state_.source = copy;
    }
    active_shape_ = item;
}

void ItemLayer::resize_move(Point pointer) {
    EditorItem* item = resize_state_.item;
    if (!contains(item)) {
        return;
    }
    // Texts and pictures keep their proportions, while lines, rectangles and ovals stretch freely.
    bool keep_aspect = item->primitive == Primitive::text || item->primitive == Primitive::image;
    ResizedBox resized = resize_box(resize_state_.box, resize_state_.corner, pointer, keep_aspect);
    const Box& box = resized.box;
    if (item->primitive == Primitive::text) {
        if (!resize_state_.has_font) {
            return;
        }
        // The size scales from the starting size by the box's scale, so a motion back to the start
        // restores the original size.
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
        // image_side turns the box's width and height into pixel sides for a quick preview.
        // finish_resize later replaces it with the final resample.
        item->image =
            resize_preview(resize_state_.source, QSize(image_side(box.width()), image_side(box.height())),
                           sharp_pixels(*item));
        item->points = {{box.left, box.top}};
    } else {
        item->points.clear();
        for (const Point& p : resize_state_.points) {
            // Each original point is mapped from the starting box into the new one.
            item->points.push_back(stretch_point(p, resize_state_.box, box));
        }
    }
    item->sync();
    place_handles(item);
    show_size(*item);
}

void ItemLayer::finish_resize() {
    EditorItem* item = resize_state_.item;
    // Only pictures need a final pass; texts and shapes are already final after the last motion.
    if (!contains(item) || item->primitive != Primitive::image || resize_state_.source.isNull()) {
        return;
    }
    item->image = resampled_picture(resize_state_.source, item->image.size(), sharp_pixels(*item));
    item->sync();
}

// A typed size is applied as a drag of the bottom-right corner. With the box at (100, 50) and a
// typed size of 0 by 30, the pointer goes to (108, 80), because each side is at least 8. The
// handles are then rebuilt for the new box.
void ItemLayer::resize_active_to(double width, double height) {
    EditorItem* item = active_shape_;
    if (!contains(item)) {
        return;
    }
    std::optional<Box> box = item->item_box();
    if (!box) {
        return;
    }
    resize_begin(item, 3);
    resize_move({box->left + std::max(8.0, width), box->top + std::max(8.0, height)});
    finish_resize();
    show_handles(item);
}

// This styles active_text_, the last text added or selected, which need not be the item at the
// back of selected_.
void ItemLayer::style_text(const TextFont& font, const QColor& colour) {
    if (!contains(active_text_)) {
        return;
    }
    active_text_->font = font;
    active_text_->fill = colour;
    active_text_->sync();
}

void ItemLayer::style_shape(const QColor& colour) {
    EditorItem* item = active_shape_;
    if (!contains(item)) {
        return;
    }
    // A rectangle is filled with its stroke colour, an oval loses any fill, and a line takes only
    // the stroke. Each gets SHAPE_WIDTH. A picture ignores the colour and returns before sync.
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
            item->fill = colour;
            break;
        case Primitive::image:
            return;
    }
    item->sync();
    // A new line width can change the drawn extent, so the handles are placed again.
    if (handles_for_ == item) {
        place_handles(item);
    }
}

// Every stored pointer to the item is cleared before erase destroys it through its unique_ptr.
// active_shape_ and active_text_ are left for the caller, which delete_selected and undo both
// clear.
void ItemLayer::remove(EditorItem* item) {
    selected_.erase(std::remove(selected_.begin(), selected_.end(), item), selected_.end());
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

void ItemLayer::delete_selected() {
    if (selected_.empty()) {
        return;
    }
    EditorItem* item = selected_.back();
    hide_handles();
    if (active_shape_ == item) {
        active_shape_ = nullptr;
    }
    // Only the pointers that refer to the deleted item are cleared. undo, by contrast, clears both
    // unconditionally.
    if (active_text_ == item) {
        active_text_ = nullptr;
    }
    remove(item);
}

void ItemLayer::undo() {
    if (selected_.empty()) {
        return;
    }
    EditorItem* item = selected_.back();
    hide_handles();
    active_shape_ = nullptr;
    active_text_ = nullptr;
    remove(item);
}

// Returning false when nothing is selected lets the key filter pass the arrow keys on, so they
// scroll the view. The handles move only when they belong to the nudged item.
bool ItemLayer::nudge_selected(double dx, double dy) {
    if (selected_.empty() || !contains(selected_.back())) {
        return false;
    }
    EditorItem* item = selected_.back();
    item->move_by(dx, dy);
    if (handles_for_ == item) {
        for (QGraphicsRectItem* handle : handles_) {
            handle->moveBy(dx, dy);
        }
    }
    return true;
}

// Every item and every handle shift by the same delta, so the handles stay on their corners.
void ItemLayer::move_all(double dx, double dy) {
    for (auto& item : items_) {
        item->move_by(dx, dy);
    }
    for (QGraphicsRectItem* handle : handles_) {
        handle->moveBy(dx, dy);
    }
}

ItemLayer::ZoomedPictures ItemLayer::zoomed_pictures(double factor) const {
    ZoomedPictures pictures;
    for (const auto& item : items_) {
        if (item->primitive == Primitive::image && !item->image_path.isEmpty()) {
            Box extent = item->drawn_extent();
            PictureResample job;
            job.path = item->image_path;
            job.size = QSize(image_side(extent.width() * factor), image_side(extent.height() * factor));
            job.sharp_pixels = sharp_pixels(*item);
            pictures.emplace_back(item.get(), std::move(job));
        }
    }
    return pictures;
}

void ItemLayer::rescale(double factor, Point origin, const ZoomedPictures& pictures) {
    for (auto& item : items_) {
        for (Point& p : item->points) {
            // Points are scaled about origin, so the items keep their place relative to it.
            p = rescale_point(p, origin, factor);
        }
        switch (item->primitive) {
            case Primitive::line:
            case Primitive::rectangle:
            case Primitive::oval:
                item->line_width = rescaled_line_width(item->line_width, factor);
                break;
            case Primitive::text:
                item->font.size = rescaled_font_size(item->font.size, factor);
                break;
            case Primitive::image:
                // Jobs are matched to items by owner pointer. A failed job is logged and the item
                // keeps its old picture, but it is still synced with its rescaled point.
                for (const auto& [owner, picture] : pictures) {
                    if (owner != item.get()) {
                        continue;
                    }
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

}  // namespace velmora
