/*
 * Runs virus database updates one at a time and schedules the automatic checks. db_updating
 * refuses a second start until the Settings page's DatabaseDoneEvent handler clears it. db_silent
 * tells that handler whether to report the end in a dialog or only in the log. The single-shot
 * timer fires after five seconds, and each firing restarts it for an hour.
 */
#include "app/pages/settings/virus_database.h"

#include <QTimer>

#include "app/events/event_queue.h"
#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "scan/database_update.h"
#include "scan/freshclam.h"

namespace velmora {
namespace {

// One hour in milliseconds, well within int range.
constexpr int HOURLY_CHECK_MS = 3'600'000;

constexpr int FIRST_CHECK_MS = 5000;

}  // namespace

VirusDatabase::VirusDatabase(Shell& shell) : QObject(nullptr), shell_(shell) {}

void VirusDatabase::schedule_checks() {
    database_check = new QTimer(shell_.widget());
    database_check->setSingleShot(true);
    connect(database_check, &QTimer::timeout, this, [this] { auto_update_database(); });
    database_check->start(FIRST_CHECK_MS);
}

void VirusDatabase::update_virus_database(bool silent) {
    if (db_updating) {
        if (!silent) {
            shell_.set_status(QStringLiteral("Virus database update already running…"));
        }
        return;
    }
    db_updating = true;
    // Both flags are set before the worker starts, and only the end-of-update handler clears them.
    db_silent = silent;
    std::optional<std::filesystem::path> freshclam = find_freshclam();
    shell_.set_status(QStringLiteral("Updating virus database…"));
    // Without freshclam the worker reports the "not found" failure; either way one event ends it.
    start_database_update(queue_report(shell_.event_queue()), freshclam);
}

void VirusDatabase::auto_update_database() {
    if (!db_updating && database_needs_update()) {
        update_virus_database(true);
    }
    // The timer exists only after schedule_checks; a direct call without it checks once and
    // schedules nothing.
    if (database_check != nullptr) {
        database_check->start(HOURLY_CHECK_MS);
    }
}

}  // namespace velmora
