// Uninstall from the settings page: the installer's uninstaller on Windows, the package removal
// through pkexec and apt-get on a worker on Linux (its end: uninstall_reaction.cpp), or the manual
// instructions where neither is possible.

#include <QTimer>
#include <iostream>

#include "app/events/event_queue.h"
#include "app/pages/settings/settings_page.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "platform/find_executable.h"
#include "platform/system_paths.h"
#include "storage/uninstall.h"

namespace velmora {

void SettingsPage::uninstall_app() {
    const QString title = QStringLiteral("Uninstall Velmora Secure");
    if (!dialogs().ask_yes_no(window(), title,
                              shown(QStringLiteral("Hapus Velmora Secure dari perangkat ini?")))) {
        return;
    }
#ifdef _WIN32
    if (auto uninstaller = windows_uninstaller(executable_dir())) {
        std::string failure = start_windows_uninstaller(*uninstaller);
        if (!failure.empty()) {
            std::cerr << "velmora: cannot start the uninstaller: " << failure << '\n';
            return;
        }
        // The uninstaller can remove the program's files once this window, and the program, are gone.
        QTimer::singleShot(300, window(), &QWidget::close);
        return;
    }
    dialogs().show_info(
        window(), title,
        shown(QStringLiteral("Buka Settings > Apps > Installed apps, lalu hapus Velmora Secure.")));
#else
    if (find_executable("pkexec")) {
        shell_.set_status(shown(QStringLiteral("Menunggu autentikasi administrator…")));
        start_remove_linux(queue_report(shell_.event_queue()));
        return;
    }
    dialogs().show_info(window(), title, shown(QStringLiteral("Jalankan: sudo apt remove velmora")));
#endif
}

}  // namespace velmora
