// The editor by keyboard: in the page view, N selects the next item and Shift+N the one before, the
// arrow keys move the selected item (a pixel, ten with Shift) and Delete or Backspace removes it.
// Without a selected item the arrows scroll the view as usual; Tab leaves the view.

#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QObject>
#include <algorithm>

#include "app/pages/pdf/editor/page_view.h"
#include "app/pages/pdf/editor/pdf_editor.h"

namespace velmora {
namespace {

constexpr double STEP = 1;
constexpr double LONG_STEP = 10;

class EditorKeys : public QObject {
  public:
    explicit EditorKeys(PdfEditor* editor) : QObject(editor), editor_(editor) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        const double step = shift ? LONG_STEP : STEP;
        switch (key->key()) {
            case Qt::Key_N:
                editor_->select_next_item(shift ? -1 : 1);
                return true;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                editor_->delete_selected();
                return true;
            case Qt::Key_Left:
                return editor_->nudge_selected(-step, 0);
            case Qt::Key_Right:
                return editor_->nudge_selected(step, 0);
            case Qt::Key_Up:
                return editor_->nudge_selected(0, -step);
            case Qt::Key_Down:
                return editor_->nudge_selected(0, step);
            default:
                return QObject::eventFilter(watched, event);
        }
    }

  private:
    PdfEditor* editor_;
};

}  // namespace

void PdfEditor::_add_key_controls() {
    page_view->setFocusPolicy(Qt::StrongFocus);
    page_view->setAccessibleName(QStringLiteral("Page"));
    page_view->setAccessibleDescription(
        QStringLiteral("N selects the next item, Shift+N the one before; the arrow keys move it, ten "
                       "pixels with Shift; Delete removes it."));
    page_view->installEventFilter(new EditorKeys(this));
}

void PdfEditor::select_next_item(int direction) {
    if (items_.empty()) {
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(items_.size());
    std::ptrdiff_t at = -1;
    if (!selected_items.empty()) {
        EditorItem* current = selected_items.back();
        auto found =
            std::find_if(items_.begin(), items_.end(), [&](const auto& own) { return own.get() == current; });
        if (found != items_.end()) {
            at = found - items_.begin();
        }
    }
    std::ptrdiff_t next = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
    select_item(items_[static_cast<std::size_t>(next)].get());
}

bool PdfEditor::nudge_selected(double dx, double dy) {
    if (selected_items.empty() || !_exists(selected_items.back())) {
        return false;
    }
    EditorItem* item = selected_items.back();
    item->move_by(dx, dy);
    if (handles_for_ == item) {
        for (QGraphicsRectItem* handle : resize_handles) {
            handle->moveBy(dx, dy);
        }
    }
    return true;
}

}  // namespace velmora
