// Reaction to the end of the Linux uninstall.

#include "app/qt_text.h"
#include "app/velmora_secure.h"

namespace velmora {

void VelmoraSecure::on_event(const UninstallDoneEvent& event) {
    const QString title = QStringLiteral("Uninstall Velmora Secure");
    if (event.status == 0) {
        dialogs().show_info(this, title, QStringLiteral("Velmora Secure berhasil dihapus dari sistem."));
        close();  // destroys the window, which ends the program
        return;
    }
    set_status(QStringLiteral("Uninstall dibatalkan atau gagal"));
    QString output = qtext(event.output);
    dialogs().show_error(this, title,
                         QStringLiteral("Uninstall gagal atau dibatalkan.\n\n") + output.right(800));
}

}  // namespace velmora
