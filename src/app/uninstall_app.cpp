// Uninstall from the settings page: the installer's uninstaller on Windows, the package removal
// through pkexec and apt-get on a worker on Linux (its end: uninstall_reaction.cpp), or the manual
// instructions where neither is possible.

#include <QTimer>
#include <iostream>

#include "app/event_queue.h"
#include "app/velmora_secure.h"
#include "platform/find_executable.h"
#include "platform/system_paths.h"
#include "storage/uninstall.h"

namespace velmora {

void VelmoraSecure::uninstall_app() {
    const QString title = QStringLiteral("Uninstall Velmora Secure");
    if (!dialogs().ask_yes_no(this, title, QStringLiteral("Hapus Velmora Secure dari perangkat ini?"))) {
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
        QTimer::singleShot(300, this, &QWidget::close);
        return;
    }
    dialogs().show_info(this, title,
                        QStringLiteral("Buka Settings > Apps > Installed apps, lalu hapus Velmora Secure."));
#else
    if (find_executable("pkexec")) {
        set_status(QStringLiteral("Menunggu autentikasi administrator…"));
        start_remove_linux(queue_report(events));
        return;
    }
    dialogs().show_info(this, title, QStringLiteral("Jalankan: sudo apt remove velmora"));
#endif
}

}  // namespace velmora
