#pragma once
// The main window, the shell around the pages: the navigation rail, the content area with the
// dashboard beneath the page area, the event queue and its drain, the language, and exit. It owns
// one object per page (pages/<page>/) and the state of the features that outlives a page's widgets;
// the drain hands each event to the page of the feature it belongs to.

#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/dialogs.h"
#include "app/ui/shell.h"
#include "app/window/nav_item.h"
#include "common/ui_event.h"

class QLabel;
class QTimer;
class QVBoxLayout;

namespace velmora {

class BrowserPage;
class CleanerPage;
class CleanerState;
class ContentScrollArea;
class DashboardPage;
class EventQueue;
class FocusRing;
class ExplorerPage;
class ExplorerSession;
class PdfPage;
class Protection;
class ProtectPage;
class ReportsPage;
class SettingsPage;
class SupportPage;
class VirusDatabase;
class VpnPage;
class VpnSession;

class VelmoraSecure : public QMainWindow, public Shell {
    Q_OBJECT
  public:
    // `dialogs` answers every message box and file dialog; the real ones when empty.
    explicit VelmoraSecure(std::unique_ptr<Dialogs> dialogs = nullptr);
    ~VelmoraSecure() override;

    Dialogs& dialogs() override { return *dialogs_; }
    QWidget* widget() override { return this; }
    void set_dialogs(std::unique_ptr<Dialogs> dialogs);

    // ---- window, theme and navigation
    void center_window();
    // Places `window` over `parent` (default: this window); sizes default to the window's own.
    void center_child_window(QWidget* window, int width = -1, int height = -1,
                             QWidget* parent = nullptr) override;
    // The 80x80 display image or null; sets the window icon as a side effect.
    QPixmap load_icon();
    QPixmap load_icon(const std::filesystem::path& resources);
    void theme();
    void build();
    void set_active_nav(const QString& key, QWidget* frame = nullptr);
    void _nav_hover(QWidget* frame, bool active);
    void set_nav_connection(const QString& label, bool connected) override;
    // The rail's protection indicator.
    void set_nav_protection(bool active) override;

    // ---- content area and page protocol
    void fit_page();
    void _clear_page();
    // Steps 1 and 2 of the page protocol: the emptied page area over the dashboard. Pages build
    // into the returned layout.
    QVBoxLayout* _begin_page();
    QVBoxLayout* begin_page() override { return _begin_page(); }
    QWidget* page_area() const override { return page; }
    void hide_page_area() override;
    void _schedule_translation();
    void schedule_translation() override { _schedule_translation(); }
    // Step 3: the built page is shown at once. A widget laid out into the visible page area
    // would otherwise only appear when the event loop next runs.
    void _reveal_page();
    bool page_shown() const;

    // ---- pages, in rail order
    void show_dashboard();
    void show_cleaner();
    void show_protect();
    void show_vpn();
    void show_pdf();
    void show_file_explorer();
    void show_secure_browser();
    void show_report() override;
    void show_settings();
    void show_support();

    DashboardPage& dashboard() { return *dashboard_; }
    CleanerPage& cleaner_page() { return *cleaner_page_; }
    ProtectPage& protect_page() { return *protect_page_; }
    VpnPage& vpn_page() { return *vpn_page_; }
    PdfPage& pdf_page() { return *pdf_page_; }
    ExplorerPage& explorer_page() { return *explorer_page_; }
    BrowserPage& browser_page() { return *browser_page_; }
    ReportsPage& reports_page() { return *reports_page_; }
    SettingsPage& settings_page() { return *settings_page_; }
    SupportPage& support_page() { return *support_page_; }

    // ---- the features' state, which outlives their pages' widgets
    ExplorerSession& explorer_session() { return *explorer_session_; }
    CleanerState& cleaner_state() { return *cleaner_state_; }
    Protection& protection() { return *protection_; }
    VirusDatabase& virus_database() { return *virus_database_; }
    VpnSession& vpn_session() { return *vpn_session_; }

    // ---- shared by several pages
    // The dashboard's status text.
    void set_status(const QString& text) override;
    QString status_text() const override { return status; }
    bool scan_running() const override;
    // Shows the dashboard and scans `target` there (a drive the USB protection found).
    void start_scan(const std::filesystem::path& target) override;
    // The report history changed: the figures and pages that show it follow.
    void scan_recorded() override;
    void history_cleared() override;
    // The VPN connection went down: what depends on it (the remote explorer) lets go.
    void vpn_went_down() override;
    // Asks before moving the files into quarantine, then moves them and tells how it went.
    void offer_quarantine(const std::vector<QuarantineItem>& items, const QString& title) override;

    // ---- event queue
    void drain();
    // While paused, passes find nothing to do and the events wait in the queue (a blocking operation
    // runs its own event loop meanwhile).
    void pause_drain(bool paused) override { drain_paused_ = paused; }
    const std::shared_ptr<EventQueue>& event_queue() const override { return events; }

    // ---- language
    void change_language() override;
    void set_language(const QString& chosen) override;
    void translate_visible_widgets(bool english, QWidget* root = nullptr);
    bool english() const override { return language == QLatin1String("English"); }

    // ---- exit
    void exit_app();

    // ---- the shell's state
    QPixmap app_icon;
    QImage window_icon;
    std::shared_ptr<EventQueue> events;
    QString language;
    QString status;
    std::vector<NavItem> nav_items;
    QString active_nav;

    // ---- the shell's widgets
    std::map<QString, QLabel*> nav_dots;
    QLabel* nav_protection_label = nullptr;
    NavItemFrame* logout_item = nullptr;
    ContentScrollArea* canvas = nullptr;
    QWidget* content = nullptr;
    QWidget* page = nullptr;
    QWidget* page_spacer = nullptr;
    QVBoxLayout* page_layout = nullptr;  // pages build into this layout of the page area
    QPointer<QWidget> exit_dialog;
    FocusRing* focus_ring = nullptr;  // marks the keyboard's focus

  signals:
    // vpn_went_down() was called: the VPN that the remote explorer is reached through is gone.
    void vpn_down();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void _build_rail(QWidget* rail);
    // An arrow key on a rail item: the focus goes to the item above or below.
    void _step_nav_focus(QWidget* from, int direction);
    void _build_content(QWidget* area);
    // Hands one event to the page of the feature that owns its kind.
    void _route(const UiEvent& event);

    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<CleanerState> cleaner_state_;
    std::unique_ptr<ExplorerSession> explorer_session_;
    std::unique_ptr<Protection> protection_;
    std::unique_ptr<VirusDatabase> virus_database_;
    std::unique_ptr<VpnSession> vpn_session_;
    std::unique_ptr<DashboardPage> dashboard_;
    std::unique_ptr<CleanerPage> cleaner_page_;
    std::unique_ptr<ProtectPage> protect_page_;
    std::unique_ptr<VpnPage> vpn_page_;
    std::unique_ptr<PdfPage> pdf_page_;
    std::unique_ptr<ExplorerPage> explorer_page_;
    std::unique_ptr<BrowserPage> browser_page_;
    std::unique_ptr<ReportsPage> reports_page_;
    std::unique_ptr<SettingsPage> settings_page_;
    std::unique_ptr<SupportPage> support_page_;

    QTimer* drain_timer_ = nullptr;
    bool draining_ = false;
    bool drain_paused_ = false;
    bool closed_ = false;  // the window is being destroyed: no reaction or pass runs any more
};

}  // namespace velmora
