// The toolbar's save: the destination asked for, the items handed to the save as they are drawn on
// the page view, and the result shown. The editor keeps its items either way, so the user may save
// again.

#include <QString>

#include "app/pages/pdf/editor/editor_save.h"
#include "app/pages/pdf/editor/pdf_editor.h"
#include "app/ui/blocking_wait.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"

namespace velmora {

void PdfEditor::save_editor() {
    if (!owner_) {
        return;
    }
    Dialogs& dialogs = owner_->dialogs();
    QString destination = dialogs.save_file(this, _shown(QStringLiteral("Simpan PDF hasil edit")), QString(),
                                            QStringLiteral("PDF files (*.pdf)"), QStringLiteral("pdf"));
    if (destination.isEmpty()) {
        return;
    }
    const std::vector<OverlayItem> items = overlay_items(item_records());
    // Font sizes in points become pixels as this screen shows them.
    const OverlayView view{QPointF(page_origin.x, page_origin.y), double(page_image_width()),
                           logicalDpiY() / 72.0};
    const QString from = qpath(source);
    QString error;
    // The documents are read and written on a worker; the window keeps painting meanwhile.
    wait_for_work(*owner_, [&] { error = save_edited_pdf(from, source_bytes, destination, items, view); });
    if (error.isEmpty()) {
        dialogs.show_info(this, EDITOR_TITLE,
                          _shown(QStringLiteral("PDF berhasil disimpan ke:\n%1")).arg(destination));
    } else {
        dialogs.show_error(this, EDITOR_TITLE, _shown(QStringLiteral("Gagal menyimpan PDF:\n%1")).arg(error));
    }
}

}  // namespace velmora
