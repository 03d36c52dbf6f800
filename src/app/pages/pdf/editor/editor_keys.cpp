// The editor by keyboard: in the page view, N selects the next item and Shift+N the one before, the
// arrow keys move the selected item (a pixel, ten with Shift) and Delete or Backspace removes it.
// Without a selected item the arrows scroll the view as usual; Tab leaves the view.

#include <QKeyEvent>
#include <QObject>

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
                editor_->item_layer().select_next(shift ? -1 : 1);
                return true;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                editor_->delete_selected();
                return true;
            case Qt::Key_Left:
                return editor_->item_layer().nudge_selected(-step, 0);
            case Qt::Key_Right:
                return editor_->item_layer().nudge_selected(step, 0);
            case Qt::Key_Up:
                return editor_->item_layer().nudge_selected(0, -step);
            case Qt::Key_Down:
                return editor_->item_layer().nudge_selected(0, step);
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

}  // namespace velmora
