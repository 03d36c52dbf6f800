// The virus database update from the window: the request (from the settings page, or silent from
// the schedule) and the hourly check. The worker and the recording of its outcome are the engine's
// (scan/database_update.h); its end arrives as a DatabaseDoneEvent (database_reactions.cpp).

#include <QTimer>

#include "app/event_queue.h"
#include "app/velmora_secure.h"
#include "scan/database_update.h"
#include "scan/freshclam.h"

namespace velmora {
namespace {

constexpr int HOURLY_CHECK_MS = 3'600'000;

}  // namespace

void VelmoraSecure::update_virus_database(bool silent) {
    if (db_updating) {
        if (!silent) {
            set_status(QStringLiteral("Virus database update already running…"));
        }
        return;
    }
    db_updating = true;
    db_silent = silent;
    std::optional<std::filesystem::path> freshclam = find_freshclam();
    set_status(QStringLiteral("Updating virus database…"));
    // Without freshclam the worker reports the "not found" failure; either way one event ends it.
    start_database_update(queue_report(events), freshclam);
}

void VelmoraSecure::auto_update_database() {
    if (!db_updating && database_needs_update()) {
        update_virus_database(true);
    }
    if (database_check != nullptr) {
        database_check->start(HOURLY_CHECK_MS);
    }
}

}  // namespace velmora
