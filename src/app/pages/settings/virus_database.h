#pragma once
// The virus database update from the window: the request (from the Settings page, or silent from
// the schedule) and the hourly check. The worker and the recording of its outcome are the engine's
// (scan/database_update.h); its end comes back as a DatabaseDoneEvent to the Settings page.

#include <QObject>

class QTimer;

namespace velmora {

class Shell;

class VirusDatabase : public QObject {
  public:
    explicit VirusDatabase(Shell& shell);

    // The first automatic check 5 s from now; each check schedules the next an hour later.
    void schedule_checks();
    void update_virus_database(bool silent = false);
    void auto_update_database();

    bool db_updating = false;
    bool db_silent = false;
    QTimer* database_check = nullptr;

  private:
    Shell& shell_;
};

}  // namespace velmora
