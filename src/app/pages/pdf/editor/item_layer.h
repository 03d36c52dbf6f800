#pragma once
// The PDF editor's items on the page view's scene, and everything that acts on them: selection, the
// four resize handles, dragging, resizing by handle, by the right button or by typed size, styling,
// delete, undo, the keyboard's way through them, and rescaling at a zoom change. It knows the scene
// only, not the window: what the window shows of it (the shape bar's X and Y) and how it waits for
// work off the UI thread come in as hooks. All in page-view pixels, on the UI thread.

#include <QColor>
#include <QGraphicsRectItem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/pages/pdf/editor/editor_geometry.h"
#include "app/pages/pdf/editor/editor_item.h"
#include "app/pages/pdf/editor/picture_insert.h"

class QGraphicsScene;

namespace velmora {

// The line width of a shape, given at its creation and by every shape style: 3 page-view pixels
// whatever the zoom.
inline constexpr double SHAPE_WIDTH = 3;

class ItemLayer {
  public:
    // The items and handles go on `scene`, which outlives the layer.
    explicit ItemLayer(QGraphicsScene& scene);
    ~ItemLayer();
    ItemLayer(const ItemLayer&) = delete;
    ItemLayer& operator=(const ItemLayer&) = delete;

    // Called with max(1, round(width)) and max(1, round(height)) of the geometric box of the item
    // the shape bar acts on, whenever that item is selected or resized.
    std::function<void(int width, int height)> on_size;
    // Runs `work` away from the UI thread and returns when it is done; unset, it runs in place.
    std::function<void(const std::function<void()>& work)> off_ui_thread;

    // ---- items
    // Items in stacking order (oldest first).
    const std::vector<std::unique_ptr<EditorItem>>& items() const { return items_; }
    // Puts `item` above every other on the scene and last in the selection order; a `text` item
    // becomes the active text. Returns it.
    EditorItem* add(std::unique_ptr<EditorItem> item);
    bool contains(const EditorItem* item) const;
    // The topmost item under a page-view point; null over a handle, the page or nothing.
    EditorItem* item_at(Point at) const;
    // What saving needs of every item, in stacking order.
    std::vector<EditorItemRecord> records() const;

    // ---- selection
    // Every item, most recently selected or added last.
    const std::vector<EditorItem*>& selected_items() const { return selected_; }
    EditorItem* active_text() const { return active_text_; }    // what the font bar acts on
    EditorItem* active_shape() const { return active_shape_; }  // what the shape bar acts on
    void select_item(EditorItem* item);
    // The item after (+1) or before (-1) the last selected one in stacking order, round the end.
    void select_next(int direction);

    // ---- handles: none, or four in corner order (top-left, top-right, bottom-left, bottom-right)
    const std::vector<QGraphicsRectItem*>& resize_handles() const { return handles_; }
    void show_handles(EditorItem* item);
    void place_handles(EditorItem* item);
    void hide_handles();

    // ---- the pointer: a press on an item or handle sends the motion to it until the release
    void press(Qt::MouseButton button, Point pointer);
    void move(Point pointer);
    void release();

    void drag_start(Point pointer);
    void drag_move(Point pointer);
    // The right button on an item: true when a resize began (on a resizable item).
    bool resize_start(Point pointer);
    void resize_begin(EditorItem* item, int corner = 3);
    void resize_move(Point pointer);
    // The end of a resize: a picture gets its final, Lanczos-filtered image.
    void finish_resize();
    // The active shape brought to a typed size (each side at least 8) from its top-left corner;
    // texts and pictures keep their aspect.
    void resize_active_to(double width, double height);

    // ---- style and removal
    // The active text gets `font` and `colour`.
    void style_text(const TextFont& font, const QColor& colour);
    // The active shape takes `colour` as its primitive does, and the shape line width.
    void style_shape(const QColor& colour);
    // The last selected item removed; the active text or shape is cleared where it was that item.
    void delete_selected();
    // The last selected item removed; both the active text and shape are cleared.
    void undo();
    // The last selected item moved (its handles with it); false when there is none.
    bool nudge_selected(double dx, double dy);
    // Every item and handle moved (the page moved under them).
    void move_all(double dx, double dy);

    // ---- zoom
    using ZoomedPictures = std::vector<std::pair<EditorItem*, PictureResample>>;
    // Every picture of the items brought to its size at a zoom change by `factor`, not yet run.
    ZoomedPictures zoomed_pictures(double factor) const;
    // Every item scaled by `factor` about `origin`: points, line widths, font sizes, and the
    // pictures from `pictures` (a picture that could not be made keeps its image, and is logged).
    void rescale(double factor, Point origin, const ZoomedPictures& pictures);

  private:
    struct DragState {
        EditorItem* item = nullptr;
        Point last;
    };
    struct ResizeState {
        EditorItem* item = nullptr;
        Box box;
        std::vector<Point> points;
        int corner = 3;
        TextFont font;  // texts: the family used and the absolute size
        bool has_font = false;
        QImage source;  // images: the picture decoded from its file, RGBA; null when unreadable
    };

    void show_size(const EditorItem& item);
    // Takes the item off the scene, out of the list and out of every state that names it.
    void remove(EditorItem* item);
    EditorItem* item_of(QGraphicsItem* graphic) const;

    QGraphicsScene& scene_;
    std::vector<std::unique_ptr<EditorItem>> items_;
    std::vector<EditorItem*> selected_;
    EditorItem* active_text_ = nullptr;
    EditorItem* active_shape_ = nullptr;
    std::vector<QGraphicsRectItem*> handles_;
    EditorItem* handles_for_ = nullptr;  // the item the handles were shown for
    double next_z_ = 1;
    DragState drag_state_;
    ResizeState resize_state_;
    enum class Press { none, drag, resize } pressed_ = Press::none;  // what the held button moves
};

}  // namespace velmora
