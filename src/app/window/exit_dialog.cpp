// Logout: a small confirmation dialog of our own; "Exit" destroys the main window, which ends the
// program. Nothing is saved or stopped first: settings are saved when they change, and worker and
// monitor threads end with the process.

#include <QDialog>
#include <QPushButton>

#include "app/ui/modal_dialog.h"
#include "app/window/velmora_secure.h"

namespace velmora {

void VelmoraSecure::exit_app() {
    if (exit_dialog) {
        exit_dialog->raise();
        return;
    }
    ModalDialogSpec spec;
    spec.name = QStringLiteral("exit");
    spec.title = QStringLiteral("Exit Velmora Secure");
    spec.heading = QStringLiteral("Exit Velmora Secure?");
    spec.message = QStringLiteral("Are you sure you want to close the protection dashboard?");
    spec.accept_text = QStringLiteral("Exit");
    spec.logo = app_icon;
    spec.width = 430;
    spec.height = 250;
    spec.message_width = 360;
    spec.top = 28;
    spec.gap = 14;
    spec.bottom = 20;
    spec.border = 1;
    ModalDialog built = build_modal_dialog(this, spec);
    exit_dialog = built.dialog;

    // Closing it through the window manager is the same as "Cancel".
    connect(built.cancel, &QPushButton::clicked, built.dialog, &QDialog::close);
    connect(built.accept, &QPushButton::clicked, this, [this] { close(); });

    center_child_window(built.dialog, spec.width, spec.height);
    present_dialog(built.dialog);
}

}  // namespace velmora
