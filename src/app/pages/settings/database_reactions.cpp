// Reaction to the end of a virus database update: the status text, the Settings page's values and,
// for an update the user asked for, a dialog; a silent failure only goes to the log.

#include <QLabel>

#include "app/pages/settings/settings_page.h"
#include "app/pages/settings/virus_database.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "common/count_text.h"
#include "scan/database_info.h"
#include "storage/activity_log.h"

namespace velmora {

void SettingsPage::on_event(const DatabaseDoneEvent& event) {
    const bool silent = database.db_silent;
    database.db_updating = false;
    database.db_silent = false;
    const DatabaseInfo info = database_info();
    if (db_updated_var) {
        db_updated_var->setText(qtext(info.updated));
    }
    if (db_count_var) {
        db_count_var->setText(qtext(format_count(info.count)));
    }
    const QString title = QStringLiteral("Virus database");
    if (event.status == 0) {
        shell_.set_status(QStringLiteral("●  Virus database up to date"));
        if (!silent) {
            dialogs().show_info(window(), title,
                                shown(QStringLiteral("Database virus berhasil diperbarui.")));
        }
        return;
    }
    shell_.set_status(QStringLiteral("Database update failed"));
    if (silent) {
        log_info("Automatic database update failed: " + event.message);
    } else {
        dialogs().show_error(window(), title, qtext(event.message).right(800));
    }
}

}  // namespace velmora
