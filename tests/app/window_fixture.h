#pragma once
// A main window for one test, offscreen, with a private home and data folder and scripted dialogs.

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QLabel;

#include "app/pages/browser/browser_page.h"
#include "app/pages/cleaner/cleaner_page.h"
#include "app/pages/cleaner/cleaner_state.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/explorer/explorer_page.h"
#include "app/pages/pdf/pdf_page.h"
#include "app/pages/protect/protect_page.h"
#include "app/pages/protect/protection.h"
#include "app/pages/reports/reports_page.h"
#include "app/pages/settings/settings_page.h"
#include "app/pages/settings/virus_database.h"
#include "app/pages/support/support_page.h"
#include "app/pages/vpn/vpn_page.h"
#include "app/window/velmora_secure.h"
#include "common/path_text.h"
#include "scripted_dialogs.h"
#include "support/data_dir_fixture.h"
#include "support/env_guard.h"
#include "vpn/vpn_session.h"
#ifndef _WIN32
#include "support/stand_in.h"
#endif

namespace velmora::test {

// Runs the event loop until `condition` holds or `limit` passes; returns whether it held.
bool qt_wait_until(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = std::chrono::seconds(15));

// Runs the event loop for `duration` (to see that something does NOT happen).
void qt_process_for(std::chrono::milliseconds duration);

// Runs the event loop until every callback scheduled so far without a delay (a translation pass,
// a reaction's follow-up) has run: they run in the order they were scheduled.
bool qt_run_scheduled();

// Whether a label shows its text as written, markup and all (rendered, MARKUP_NAME's tag would
// shrink to a small picture). A wrapped label is measured as one line.
bool shown_as_written(QLabel* label);

// A drive's mount folder is named by the drive's own label, a file by whoever made it.
inline const QString MARKUP_NAME = QStringLiteral("<img src=no-such-picture-anywhere-here>stick");

// A stand-in identity for a monitor kind: a real monitor that is never started, so that the window
// may stop it like any other.
template <typename T>
std::shared_ptr<T> fake_monitor() {
    return T::create(discard_events());
}

// The window's monitor of a protection layer ("realtime", "usb", "ransomware"), or null.
std::shared_ptr<MonitorThread> monitor_of(VelmoraSecure& window, const std::string& layer);

// Monitor options that watch nothing: no folder and no drive.
ProtectionMonitorOptions watching_nothing();

// The window's monitors watch nothing of the machine unless a test sets
// Protection::monitor_options() before it opens the window; closing the window stops them.
class WindowTest : public DataDirTest {
  protected:
    WindowTest();
    void close_window();
    ~WindowTest() override;

    // Builds the window (tests that prepare stored files first call it themselves).
    VelmoraSecure& open_window();
    VelmoraSecure& window() { return open_window(); }
    // Closes the window (its monitors stopped) and builds a new one on the same data folder.
    VelmoraSecure& restart_window();

    // Runs a scan of `target` from the dashboard and waits for its end.
    void scan_and_wait(const std::filesystem::path& target);

    // Writes signatures.json so that the given files are known threats.
    void mark_as_threats(const std::vector<std::filesystem::path>& files);

    // First on the search path. A window checks the virus database 5 s after it starts; its freshclam
    // here fails at once, so no test ever reaches a real mirror. Tests replace it as they need.
#ifndef _WIN32
    StandInPath tools{root_ / "tools"};
#endif

    // The cleaner's browser profiles and temporary files are looked up here, never in the user's own.
    ScopedEnv config_home{"XDG_CONFIG_HOME", path_to_text(home() / ".config")};
    ScopedEnv cache_home{"XDG_CACHE_HOME", path_to_text(home() / ".cache")};
    // Saved passwords never reach the developer's own keyring: no session bus unless a test starts one.
    ScopedEnv session_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path_to_text(root_ / "no-session-bus")};

    std::shared_ptr<DialogScript> script = std::make_shared<DialogScript>();
    QPointer<VelmoraSecure> window_;
};

}  // namespace velmora::test
