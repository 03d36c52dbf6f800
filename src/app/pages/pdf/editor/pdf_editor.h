#pragma once
// The PDF editor: one window per open file, several at once. It shows one page of the source at a
// time, in one of the eight zoom steps, on a page view on which the user places texts and shapes.
// Items are not bound to a page: they keep their place relative to the page image's top-left
// corner (`page_origin`), whatever page is shown.
//
// pdf_editor.cpp holds the window, its toolbar, pages, zoom and full screen; item_layer.h the items,
// their selection, handles, dragging, resizing and rescaling; editor_bars.cpp what the font and
// shape bars do to them; editor_inserts.cpp the pictures, signatures and QR codes;
// editor_save_action.cpp the save.

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/pages/pdf/editor/editor_geometry.h"
#include "app/pages/pdf/editor/editor_item.h"
#include "app/pages/pdf/editor/item_layer.h"
#include "app/ui/shell.h"
#include "pdf/page_renderer.h"
#include "pdf/pdf_bytes.h"

class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class FontBar;
class PageView;
class ShapeBar;

inline const QString EDITOR_TITLE = QStringLiteral("Edit PDF");

class PdfEditor : public QWidget {
    Q_OBJECT
  public:
    // Takes the renderer opened on `source`, its first page at zoom 1 and the file's bytes as they
    // were when it was opened; the window is built at once and shown by the caller. It belongs to
    // `owner` and closes with it.
    PdfEditor(Shell& owner, std::filesystem::path source, std::unique_ptr<PageRenderer> renderer,
              const PageImage& first_page, PdfBytes as_opened);
    ~PdfEditor() override;

    // ---- pages and zoom
    // The image of page `index` at the current zoom, or the failure text.
    // `also` runs on the same worker as the render (the pictures of a zoom change).
    std::optional<QImage> render_image(int index, QString* error = nullptr,
                                       const std::function<void()>& also = {});
    void render_page(int index);
    void center_pdf_page();
    void set_zoom(double new_zoom);
    void step_zoom(int direction);
    void set_fullscreen(bool enabled);
    void toggle_fullscreen();

    // ---- items: the item layer (item_layer.h) holds them; the bars' side is in editor_bars.cpp
    ItemLayer& item_layer() { return *layer_; }
    const ItemLayer& item_layer() const { return *layer_; }
    Point new_item_position() const;
    void add_text();
    void add_shape(const QString& kind);
    // An image item of role `tag` showing `shown` (already at its shown size), made from the file
    // `image_path`, at the next new item position, and selected. The picture inserts build on this.
    EditorItem* place_image(const QString& tag, const QString& image_path, const QImage& shown);
    void select_item(EditorItem* item) { layer_->select_item(item); }
    void show_handles(EditorItem* item) { layer_->show_handles(item); }
    void place_handles(EditorItem* item) { layer_->place_handles(item); }
    void hide_handles() { layer_->hide_handles(); }
    void drag_start(Point pointer) { layer_->drag_start(pointer); }
    void drag_move(Point pointer) { layer_->drag_move(pointer); }
    // True when a resize began (on a resizable item).
    bool resize_start(Point pointer) { return layer_->resize_start(pointer); }
    void resize_begin(EditorItem* item, int corner = 3) { layer_->resize_begin(item, corner); }
    void resize_move(Point pointer) { layer_->resize_move(pointer); }
    // The end of a resize (the button released): a picture gets its final, Lanczos-filtered image.
    void finish_resize() { layer_->finish_resize(); }
    void apply_shape_size();
    void apply_text_style();
    void choose_font_color(const QString& color);
    void apply_shape_style();
    void choose_shape_color(const QString& color);
    void show_fontbar();
    void show_shapes();
    void delete_selected() { layer_->delete_selected(); }
    void undo_action() { layer_->undo(); }

    // ---- inserts (editor_inserts.cpp) and save (editor_save_action.cpp); the toolbar's "▧", "✎"
    // and "⇩" call these.
    // An image item of role `tag` from the file `image_path`, or from the file the user picks in a
    // dialog titled `title` when no path is given; shown scaled down to fit 180 x 90, selected. A
    // file that cannot be read gives a message and no item.
    virtual void add_image(const QString& title, const QString& tag, const QString& image_path = QString());
    // The menu: a signature picture from disk, or a generated QR code.
    virtual void signature_menu();
    // The QR form; the code it makes becomes a `qrcode` item of its own size.
    void add_generated_qr();
    // Asks for the destination and writes the source with every item drawn onto page 1. The editor
    // and its items stay as they are, whether it succeeds or fails.
    virtual void save_editor();

    // Every editable item in stacking order (oldest first), as saving needs it.
    std::vector<EditorItemRecord> item_records() const { return layer_->records(); }
    int page_image_width() const { return pdf_image.width(); }
    // Items in stacking order.
    const std::vector<std::unique_ptr<EditorItem>>& items() const { return layer_->items(); }

    // ---- state
    std::filesystem::path source;
    // Every save lays the items over this document as it was opened, not over the file as it is
    // now: saving onto the source again gives each item once, and what is saved is what is shown.
    PdfBytes source_bytes;
    int page_count = 0;
    int page_index = 0;
    double zoom = 1.0;
    QImage pdf_image;
    Point page_origin;
    bool page_is_positioned = false;

    // ---- widgets
    QWidget* toolbar = nullptr;
    QLabel* page_label = nullptr;
    QLabel* zoom_label = nullptr;
    FontBar* font_bar = nullptr;
    ShapeBar* shape_bar = nullptr;
    PageView* page_view = nullptr;
    QGraphicsScene* scene = nullptr;
    QGraphicsPixmapItem* page_item = nullptr;
    QPushButton* toolbar_button(const QString& text) const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _build_toolbar(QVBoxLayout* column);
    void _build_page_view(QVBoxLayout* column);
    void _add_key_controls();
    // `text` in the main window's language when the translation table knows it.
    QString _shown(const QString& text) const;
    void _show_bar(QWidget* bar, QWidget* other);
    void _show_page_image(const QImage& image);
    void _schedule_centring();
    // Runs `work` on a worker while the window waits for it (ui/blocking_wait.h).
    void _off_ui_thread(const std::function<void()>& work);

    ShellPointer owner_;
    std::unique_ptr<PageRenderer> renderer_;
    std::unique_ptr<ItemLayer> layer_;
    QRect normal_geometry_;  // the window's place before full screen
    QVBoxLayout* column_ = nullptr;
};

}  // namespace velmora
