// The toolbar's picture button and the signature menu: a picture, a signature image or a generated
// QR code, each read from its file, brought to its shown size and placed as a selected image item.

#include <QDialog>

#include "app/language/translation.h"
#include "app/pages/pdf/editor/insert_dialogs.h"
#include "app/pages/pdf/editor/pdf_editor.h"
#include "app/pages/pdf/editor/picture_insert.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"

namespace velmora {
namespace {

const QString IMAGE_FILES = QStringLiteral("Image files (*.png *.jpg *.jpeg)");

}  // namespace

void PdfEditor::add_image(const QString& title, const QString& tag, const QString& image_path) {
    if (!owner_) {
        return;
    }
    QString path = image_path;
    if (path.isEmpty()) {
        path = owner_->dialogs().open_file(this, _shown(title), QString(), IMAGE_FILES);
        if (path.isEmpty()) {
            return;
        }
    }
    QString error;
    QImage shown = inserted_picture(path, &error);
    if (shown.isNull()) {
        owner_->dialogs().show_error(
            this, EDITOR_TITLE, _shown(QStringLiteral("Gambar tidak dapat ditambahkan:\n%1")).arg(error));
        return;
    }
    place_image(tag, path, shown);
}

void PdfEditor::signature_menu() {
    if (!owner_) {
        return;
    }
    SignatureMenu menu(this);
    translate_window(&menu, owner_->english());
    owner_->center_child_window(&menu, -1, -1, this);
    menu.exec();
    switch (menu.choice()) {
        case SignatureChoice::upload_signature:
            add_image(QStringLiteral("Pilih tanda tangan"), ROLE_SIGNATURE);
            break;
        case SignatureChoice::generate_qr:
            add_generated_qr();
            break;
        case SignatureChoice::cancelled:
            break;
    }
}

void PdfEditor::add_generated_qr() {
    if (!owner_) {
        return;
    }
    QrForm form(this, owner_->dialogs());
    translate_window(&form, owner_->english());
    owner_->center_child_window(&form, -1, -1, this);
    if (form.exec() != QDialog::Accepted || form.generated().path.isEmpty()) {
        return;
    }
    // The code's file is its own: it is read again at every resize, zoom and save.
    add_image(QStringLiteral("QR code"), ROLE_QRCODE, form.generated().path);
}

}  // namespace velmora
