// Reaction to the end of the Linux uninstall.

#include "app/pages/settings/settings_page.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"

namespace velmora {

void SettingsPage::on_event(const UninstallDoneEvent& event) {
    const QString title = QStringLiteral("Uninstall Velmora Secure");
    if (event.status == 0) {
        dialogs().show_info(window(), title,
                            shown(QStringLiteral("Velmora Secure berhasil dihapus dari sistem.")));
        window()->close();  // destroys the window, which ends the program
        return;
    }
    shell_.set_status(shown(QStringLiteral("Uninstall dibatalkan atau gagal")));
    QString output = qtext(event.output);
    dialogs().show_error(
        window(), title,
        shown(QStringLiteral("Uninstall gagal atau dibatalkan.\n\n%1")).arg(output.right(800)));
}

}  // namespace velmora
