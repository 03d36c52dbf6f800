#pragma once
// The Settings page: the general preferences (language, real-time monitoring, heuristics, activity
// log, start at sign-in, the log file), the virus database card and uninstall. Changes take effect
// and are saved at once; there is no apply step.

#include <QPointer>
#include <string>

#include "app/ui/page.h"
#include "common/ui_event.h"

class QCheckBox;
class QLabel;

namespace velmora {

class Protection;
class VirusDatabase;

class SettingsPage : public Page {
  public:
    SettingsPage(Shell& shell, Protection& protection, VirusDatabase& database);

    void show() override;  // show_settings

    // The stored preferences applied at start-up, ending with the language switch.
    void apply_general_preferences();
    void set_general_preference(const std::string& key, bool value);
    void _toggle_realtime_from_settings();
    void open_log_file();
    void uninstall_app();

    void on_event(const DatabaseDoneEvent& event);
    void on_event(const UninstallDoneEvent& event);

    Protection& protection;
    VirusDatabase& database;

    // ---- widgets, while the page is shown
    QPointer<QCheckBox> realtime_setting_var;
    QPointer<QCheckBox> heuristics_var;
    QPointer<QCheckBox> activity_log_var;
    QPointer<QCheckBox> autostart_var;
    QPointer<QLabel> db_updated_var;
    QPointer<QLabel> db_count_var;
};

}  // namespace velmora
