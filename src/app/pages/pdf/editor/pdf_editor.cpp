// The editor window: the toolbar, the bars' place, the page view, pages, zoom and full screen. A
// page is rendered only when the page or the zoom changes; scrolling and resizing move the image
// that is already there. Rendering runs on a worker while the window keeps painting.

#include "app/pages/pdf/editor/pdf_editor.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/language/translation.h"
#include "app/pages/pdf/editor/font_bar.h"
#include "app/pages/pdf/editor/page_view.h"
#include "app/pages/pdf/editor/shape_bar.h"
#include "app/ui/blocking_wait.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"

namespace velmora {
namespace {

// The size at which the constructor centres the window over the main window.
constexpr int EDITOR_WIDTH = 1000;
constexpr int EDITOR_HEIGHT = 720;

// PNG bytes are preferred. Otherwise the raw buffer holds three bytes per pixel, row after row
// with no padding; a 100 x 50 page needs at least 15000 bytes. A bad size or a short buffer gives
// a null image, which render_image reports as an unreadable page.
QImage to_qimage(const PageImage& page) {
    if (!page.png.empty()) {
        return QImage::fromData(reinterpret_cast<const uchar*>(page.png.data()),
                                static_cast<int>(page.png.size()), "PNG");
    }
    if (page.width <= 0 || page.height <= 0 ||
        page.rgb.size() < static_cast<std::size_t>(page.width) * page.height * 3) {
        return {};
    }
    // The pixels are copied: the image outlives the render result.
    return QImage(page.rgb.data(), page.width, page.height, page.width * 3, QImage::Format_RGB888).copy();
}

// The index is zero-based and shown one-based, so index 0 of 12 reads "1 / 12" after the
// translated word for page.
QString page_text(int index, int count, bool english) {
    return in_language(QStringLiteral("Halaman %1 / %2"), english).arg(index + 1).arg(count);
}

QString zoom_text(double zoom) {
    return QString::number(zoom_percent(zoom)) + QLatin1Char('%');
}

}  // namespace

// The order of building matters. _build_page_view creates the scene and the item layer before the
// first page's pixmap is added to that scene. The pixmap sits at z 0 so every item is drawn above
// it.
PdfEditor::PdfEditor(Shell& owner, std::filesystem::path source_path, std::unique_ptr<PageRenderer> renderer,
                     const PageImage& first_page, PdfBytes as_opened)
    : QWidget(owner.widget(), Qt::Window),
      source(std::move(source_path)),
      source_bytes(std::move(as_opened)),
      owner_(owner),
      renderer_(std::move(renderer)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("pdf_editor"));
    setWindowTitle(EDITOR_TITLE);
    setStyleSheet(QStringLiteral("QWidget#pdf_editor { background: %1; }").arg(QLatin1String(C::bg)));
    setAttribute(Qt::WA_StyledBackground);
    // Without a renderer the window counts a single page.
    page_count = renderer_ ? renderer_->page_count() : 1;

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    _build_toolbar(column_);

    font_bar = new FontBar(this);
    font_bar->on_style = [this] { apply_text_style(); };
    font_bar->on_colour = [this](const QString& colour) { choose_font_color(colour); };
    shape_bar = new ShapeBar(this);
    shape_bar->on_colour = [this](const QString& colour) { choose_shape_color(colour); };
    shape_bar->on_size = [this] { apply_shape_size(); };
    shape_bar->on_shape = [this](const QString& kind) { add_shape(kind); };
    // Both bars get their own row with the toolbar's 12-pixel side margins. They start hidden, and
    // only show_fontbar or show_shapes reveals one of them.
    for (QWidget* bar : {static_cast<QWidget*>(font_bar), static_cast<QWidget*>(shape_bar)}) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 0, 12, 0);
        row->addWidget(bar);
        column_->addLayout(row);
        bar->hide();
    }
    _build_page_view(column_);

    // The first page at the top-left corner until the view knows its size.
    pdf_image = to_qimage(first_page);
    page_item = scene->addPixmap(QPixmap::fromImage(pdf_image));
    page_item->setZValue(0);
    page_item->setPos(0, 0);
    // The scene rect fits the bare image only until center_pdf_page replaces it with the placement
    // region.
    scene->setSceneRect(0, 0, pdf_image.width(), pdf_image.height());

    translate_window(this, owner.english());
    _add_key_controls();

    owner.center_child_window(this, EDITOR_WIDTH, EDITOR_HEIGHT);
    // Outside full screen the editor is a child of the main window and goes with it; in full
    // screen it has let go of it, so it closes itself.
    connect(owner.widget(), &QObject::destroyed, this, [this] {
        close();
        deleteLater();
    });
    // The centring waits for a zero-delay timer so that it runs after the event loop has laid out
    // the window and the viewport has its real size.
    _schedule_centring();
}

PdfEditor::~PdfEditor() {
    layer_.reset();  // the items leave the scene before it goes
}

void PdfEditor::_build_toolbar(QVBoxLayout* column) {
    toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("pdf_toolbar"));
    toolbar->setAttribute(Qt::WA_StyledBackground);
    toolbar->setStyleSheet(QStringLiteral("QWidget#pdf_toolbar { background: %1; }"
                                          " QLabel { background: %1; color: %2; font: 9pt \"Segoe UI\"; }")
                               .arg(QLatin1String(C::panel), QLatin1String(C::muted)));
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);
    column->addWidget(toolbar);

    // Each glyph button carries its name for assistive technology and as its tooltip.
    auto button = [&](const QString& text, const QString& name, int before, auto action) {
        row->addSpacing(before);
        auto* b = new QPushButton(text, toolbar);
        set_variant(b, "Editor");
        b->setCursor(Qt::PointingHandCursor);
        b->setAccessibleName(name);
        b->setToolTip(name);
        // Three characters wide, plus the style's padding.
        b->setMinimumWidth(
            QFontMetrics(ui_font(11, false, QStringLiteral("Segoe UI Symbol"))).averageCharWidth() * 3 + 20);
        connect(b, &QPushButton::clicked, this, action);
        row->addWidget(b);
        return b;
    };
    // The move tool: items are always movable.
    button(QStringLiteral("✥"), QStringLiteral("Move"), 0, [] {});
    button(QStringLiteral("Aᴛ"), QStringLiteral("Add text"), 2, [this] { show_fontbar(); });
    button(QStringLiteral("▧"), QStringLiteral("Add image"), 2,
           [this] { add_image(QStringLiteral("Pilih gambar"), ROLE_IMAGE); });
    button(QStringLiteral("✎"), QStringLiteral("Signature or QR code"), 2, [this] { signature_menu(); });
    button(QStringLiteral("◯"), QStringLiteral("Shapes"), 2, [this] { show_shapes(); });
    button(QStringLiteral("⌫"), QStringLiteral("Delete selected item"), 2, [this] { delete_selected(); });
    button(QStringLiteral("↶"), QStringLiteral("Undo"), 2, [this] { undo_action(); });
    button(QStringLiteral("⇩"), QStringLiteral("Save PDF"), 2, [this] { save_editor(); });
    // render_page ignores out-of-range indices, so Previous on the first page and Next on the last
    // do nothing.
    button(QStringLiteral("‹"), QStringLiteral("Previous page"), 14, [this] { render_page(page_index - 1); });
    page_label = new QLabel(page_text(0, page_count, owner_->english()), toolbar);
    page_label->setTextFormat(Qt::PlainText);
    page_label->setObjectName(QStringLiteral("pdf_page_label"));
    row->addSpacing(5);
    row->addWidget(page_label);
    row->addSpacing(5);
    button(QStringLiteral("›"), QStringLiteral("Next page"), 0, [this] { render_page(page_index + 1); });
    button(QStringLiteral("−"), QStringLiteral("Zoom out"), 14, [this] { step_zoom(-1); });
    zoom_label = new QLabel(zoom_text(zoom), toolbar);
    zoom_label->setTextFormat(Qt::PlainText);
    zoom_label->setObjectName(QStringLiteral("pdf_zoom_label"));
    zoom_label->setAlignment(Qt::AlignCenter);
    zoom_label->setCursor(Qt::PointingHandCursor);
    // The width allows five average characters plus 8 pixels for a text such as "100%". The event
    // filter lets a left click on the label reset the zoom to 1.
    zoom_label->setFixedWidth(QFontMetrics(ui_font(9)).averageCharWidth() * 5 + 8);
    zoom_label->installEventFilter(this);
    row->addSpacing(2);
    row->addWidget(zoom_label);
    button(QStringLiteral("+"), QStringLiteral("Zoom in"), 2, [this] { step_zoom(1); });
    row->addStretch(1);
    auto* close_button = new QPushButton(QStringLiteral("Tutup"), toolbar);
    set_variant(close_button, "Editor");
    close_button->setCursor(Qt::PointingHandCursor);
    connect(close_button, &QPushButton::clicked, this, [this] { close(); });
    row->addWidget(close_button);
    button(QStringLiteral("⊡"), QStringLiteral("Full screen"), 4, [this] { toggle_fullscreen(); });
}

// With no main window left, English is chosen.
QString PdfEditor::_shown(const QString& text) const {
    return in_language(text, !owner_ || owner_->english());
}

void PdfEditor::_build_page_view(QVBoxLayout* column) {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("pdf_view_area"));
    area->setAttribute(Qt::WA_StyledBackground);
    area->setStyleSheet(QStringLiteral("QWidget#pdf_view_area { background: #d3e3f6; }"));
    auto* box = new QVBoxLayout(area);
    box->setContentsMargins(0, 0, 0, 0);
    page_view = new PageView(area);
    scene = new QGraphicsScene(page_view);
    page_view->setScene(scene);
    box->addWidget(page_view);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 12);
    row->addWidget(area);
    column->addLayout(row, 1);

    layer_ = std::make_unique<ItemLayer>(*scene);
    layer_->on_size = [this](int width, int height) { shape_bar->show_size(width, height); };
    layer_->off_ui_thread = [this](const std::function<void()>& work) { _off_ui_thread(work); };
    // The view only reports pointer events; selecting, dragging and resizing are all decided by
    // the item layer.
    page_view->on_press = [this](Qt::MouseButton button, Point at) { layer_->press(button, at); };
    page_view->on_move = [this](Qt::MouseButtons, Point at) { layer_->move(at); };
    page_view->on_release = [this] { layer_->release(); };
    page_view->on_zoom_step = [this](int direction) { step_zoom(direction); };
    // Each resize of the view recentres the page, and the items move with it.
    page_view->on_resized = [this] { center_pdf_page(); };
}

// Returns the first toolbar button whose text matches exactly, or nullptr when none does.
QPushButton* PdfEditor::toolbar_button(const QString& text) const {
    for (auto* button : toolbar->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// With no main window this runs `work` synchronously on the calling thread.
void PdfEditor::_off_ui_thread(const std::function<void()>& work) {
    if (owner_) {
        wait_for_work(*owner_, work);
    } else {
        work();
    }
}

std::optional<QImage> PdfEditor::render_image(int index, QString* error, const std::function<void()>& also) {
    RenderResult result;
    // The zoom is copied so the worker reads a local value rather than the member.
    double at_zoom = zoom;
    _off_ui_thread([&] {
        result = renderer_->render(index, at_zoom);
        // `also` runs only after a successful render, on the same worker.
        if (result.ok && also) {
            also();
        }
    });
    QImage image = result.ok ? to_qimage(result.image) : QImage();
    if (image.isNull()) {
        if (error) {
            *error = result.ok ? _shown(QStringLiteral("gambar halaman tidak terbaca")) : qtext(result.error);
        }
        return std::nullopt;
    }
    return image;
}

void PdfEditor::_show_page_image(const QImage& image) {
    pdf_image = image;
    page_item->setPixmap(QPixmap::fromImage(pdf_image));
    // The image is placed at the current origin; the centring that follows moves it, and the
    // items, to the new one.
    page_item->setPos(page_origin.x, page_origin.y);
}

void PdfEditor::_schedule_centring() {
    QTimer::singleShot(0, this, [this] { center_pdf_page(); });
}

void PdfEditor::render_page(int index) {
    if (index < 0 || index >= page_count) {
        return;
    }
    std::optional<QImage> image = render_image(index);
    if (!image) {
        return;  // the shown page stays, without a message
    }
    // page_index changes only after a successful render. The view then scrolls to the top, and the
    // centring is deferred like the first one.
    page_index = index;
    _show_page_image(*image);
    page_view->verticalScrollBar()->setValue(0);
    page_label->setText(page_text(index, page_count, !owner_ || owner_->english()));
    _schedule_centring();
}

void PdfEditor::center_pdf_page() {
    if (pdf_image.isNull() || !page_item) {
        return;
    }
    // Only the change of origin moves the items, which keeps them fixed relative to the page's
    // top-left corner. For example, an origin moving from x 40 to x 140 moves every item 100
    // pixels right. The first placement moves nothing, because items are laid out against that
    // origin.
    PagePlacement placed = center_page(page_view->viewport()->width(), page_view->viewport()->height(),
                                       pdf_image.width(), pdf_image.height());
    double dx = placed.origin.x - page_origin.x;
    double dy = placed.origin.y - page_origin.y;
    page_item->setPos(placed.origin.x, placed.origin.y);
    if (page_is_positioned && (dx != 0 || dy != 0)) {
        layer_->move_all(dx, dy);
    }
    page_origin = placed.origin;
    page_is_positioned = true;
    // The scene becomes the whole placement region, so the vertical scroll range covers it.
    scene->setSceneRect(0, 0, placed.region_width, placed.region_height);
}

void PdfEditor::set_zoom(double new_zoom) {
    new_zoom = clamp_zoom(new_zoom);
    if (std::abs(new_zoom - zoom) < 0.000001) {
        return;
    }
    double old_zoom = zoom;
    double factor = new_zoom / old_zoom;
    zoom = new_zoom;
    // The pictures are read again and resampled on the render's worker, not on the UI thread.
    ItemLayer::ZoomedPictures pictures = layer_->zoomed_pictures(factor);
    QString error;
    std::optional<QImage> image = render_image(page_index, &error, [&] {
        for (auto& picture : pictures) {
            picture.second.run();
        }
    });
    if (!image) {
        zoom = old_zoom;
        if (owner_) {
            owner_->dialogs().show_error(this, EDITOR_TITLE,
                                         _shown(QStringLiteral("Zoom gagal:\n%1")).arg(error));
        }
        return;
    }
    // Items are rescaled against the origin they were placed by. The centring afterwards carries
    // them to the page's new origin. Handles are hidden first and shown again on the active shape,
    // because their sizes have changed.
    Point origin = page_origin;
    hide_handles();
    _show_page_image(*image);
    layer_->rescale(factor, origin, pictures);
    zoom_label->setText(zoom_text(zoom));
    center_pdf_page();
    if (EditorItem* shape = layer_->active_shape()) {
        show_handles(shape);
    }
}

void PdfEditor::step_zoom(int direction) {
    // next_zoom_step gives nothing at either end of the steps, and then the zoom stays as it is.
    if (std::optional<double> step = next_zoom_step(zoom, direction)) {
        set_zoom(*step);
    }
}

void PdfEditor::set_fullscreen(bool enabled) {
    if (enabled == isFullScreen()) {
        return;
    }
#ifndef _WIN32
    // Window managers give full screen only to windows that belong to no other window.
    if (enabled) {
        // The geometry is saved before leaving the parent and is restored after showNormal. On
        // Windows it is never saved, so it stays invalid and the restore is skipped.
        normal_geometry_ = geometry();
        setParent(nullptr, windowFlags());
    } else if (owner_) {
        // setParent resets the window flags, so Qt::Window is added to keep the editor a top-level
        // window of its own rather than embedding it in the main window.
        setParent(owner_.widget(), windowFlags() | Qt::Window);
    }
#endif
    if (enabled) {
        showFullScreen();
    } else {
        showNormal();
        if (normal_geometry_.isValid()) {
            setGeometry(normal_geometry_);
        }
    }
    _schedule_centring();
}

void PdfEditor::toggle_fullscreen() {
    set_fullscreen(!isFullScreen());
}

void PdfEditor::keyPressEvent(QKeyEvent* event) {
    bool ctrl = event->modifiers() & Qt::ControlModifier;
    int key = event->key();
    // Ctrl with '=' also zooms in, and Ctrl+0 returns to zoom 1. Escape only leaves full screen.
    // Every other key goes to QWidget.
    if (ctrl && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
        step_zoom(1);
    } else if (ctrl && key == Qt::Key_Minus) {
        step_zoom(-1);
    } else if (ctrl && key == Qt::Key_0) {
        set_zoom(1.0);
    } else if (key == Qt::Key_Escape) {
        if (isFullScreen()) {
            set_fullscreen(false);
        }
    } else {
        QWidget::keyPressEvent(event);
    }
}

bool PdfEditor::eventFilter(QObject* watched, QEvent* event) {
    // Only a left press on the zoom label is consumed; every other event continues through
    // QWidget.
    if (watched == zoom_label && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        set_zoom(1.0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora
