#pragma once
// The main window: the owner of all interface state. It hosts the navigation rail, the dashboard,
// the page area in which every other page is built, the event queue and its dispatcher.
//
// The members are implemented by concern: velmora_secure.cpp (start-up, placement, closing),
// content_area.cpp (scrolling content and the page protocol), nav_rail.cpp, dashboard.cpp,
// scan_control.cpp, dispatcher.cpp with the *_reactions.cpp files, quarantine_dialogs.cpp,
// translation.cpp, exit_dialog.cpp, virus_database.cpp (the update and its schedule),
// uninstall_app.cpp, and one *_page.cpp file per page (report_page.cpp also holds the export and
// the clearing of the history; settings_page.cpp the preference commands and the log opener;
// cleaner_page.cpp the inspection, cleaning and duplicate commands; confirm_dialog.cpp the
// cleaner's confirmation dialog).

#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs.h"
#include "app/nav_item.h"
#include "common/ui_event.h"
#include "storage/report_history.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace velmora {

class ActivityModel;
class ContentScrollArea;
class EventQueue;
class Scanner;
class Cleaner;
struct ProtectionMonitorOptions;

// One classified file of the current or last scan.
struct ScanResult {
    std::filesystem::path path;
    std::string verdict;
    std::string digest;
};

// Seconds rounded to the nearest whole number, halves to even: a scan's recorded duration.
std::int64_t rounded_seconds(double seconds);

// A file offered for quarantine, with its digest (empty when unknown).
using QuarantineItem = std::pair<std::filesystem::path, std::string>;

// The three protection layers, in layer order.
inline constexpr const char* PROTECTION_LAYERS[] = {"realtime", "usb", "ransomware"};

// Thrown by a reaction whose widget is gone: the pass logs it and ends early.
struct UiSkipped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class VelmoraSecure : public QMainWindow {
    Q_OBJECT
  public:
    // `dialogs` answers every message box and file dialog; the real ones when empty.
    explicit VelmoraSecure(std::unique_ptr<Dialogs> dialogs = nullptr);
    ~VelmoraSecure() override;

    // Set by the self-test before it builds a window.
    static inline bool self_test_mode = false;

    Dialogs& dialogs() { return *dialogs_; }
    void set_dialogs(std::unique_ptr<Dialogs> dialogs);

    // ---- window, theme and navigation
    void center_window();
    // Places `window` over `parent` (default: this window); sizes default to the window's own.
    void center_child_window(QWidget* window, int width = -1, int height = -1, QWidget* parent = nullptr);
    // The 80x80 display image or null; sets the window icon as a side effect.
    QPixmap load_icon();
    QPixmap load_icon(const std::filesystem::path& resources);
    void theme();
    void build();
    void set_active_nav(const QString& key, QWidget* frame = nullptr);
    void _nav_hover(QWidget* frame, bool active);
    void set_nav_connection(const QString& label, bool connected);
    void fit_page();
    void _clear_page();
    // Page protocol: steps 1 and 2 (cover the dashboard with an empty page area), then step 4.
    void _begin_page();
    void _schedule_translation();
    bool page_shown() const;

    // ---- pages (each show operation follows the page protocol)
    void show_dashboard();
    void show_cleaner();
    void show_protect();
    void show_vpn();
    void show_pdf();
    void show_file_explorer();
    void show_secure_browser();
    void show_report();
    void show_settings();
    void show_support();

    // ---- dashboard and scan control
    void set_status(const QString& text);
    void choose();
    void start(const std::filesystem::path& target);
    void stop_scan();
    void animate_scan_icon(int index);
    void update_dashboard_stats(const ScanEntry& scan);
    void record_scan(const std::filesystem::path& target, std::int64_t files, bool stopped);
    bool scan_running() const { return scanner != nullptr; }

    // ---- event queue and dispatcher
    void drain();
    static QString _format_size(std::uint64_t size);

    // ---- quarantine
    void offer_quarantine(const std::vector<QuarantineItem>& items, const QString& title);
    void restore_quarantined_file();
    void open_quarantine();
    void refresh_protect_page();

    // ---- settings and protection applied at start-up
    void apply_general_preferences();
    void apply_protection(bool save = false);
    // Command of the Protect page's check box of `key`.
    void _toggle_protection(const std::string& key);
    // What the monitors started by apply_protection watch; set before a window is built.
    static ProtectionMonitorOptions& monitor_options();

    // ---- cleaner page
    void inspect_cleaner();
    void clean_selected();
    void _clean_selected_confirmed(const std::set<std::string>& selected);
    void find_duplicates();
    void delete_duplicates();
    void _delete_duplicates_confirmed();
    // A modal dialog with "Delete" and "Cancel"; `action` runs after "Delete" has closed it.
    void confirm_action(const QString& title, const QString& message, std::function<void()> action);

    // ---- reports page
    void quarantine_from_report();
    void export_report();
    void clear_report_history();

    // ---- settings page, virus database and uninstall
    void set_general_preference(const std::string& key, bool value);
    void open_log_file();
    void _toggle_realtime_from_settings();
    void update_virus_database(bool silent = false);
    void auto_update_database();
    void uninstall_app();

    // Whether this copy is the installed program; when empty, runs_as_installed_program() of
    // storage/autostart.h decides. Tests stand in for an installation here.
    static inline std::function<bool()> installed_program;

    // ---- language
    void change_language();
    void translate_visible_widgets(bool english, QWidget* root = nullptr);
    bool english() const { return language == QLatin1String("English"); }

    // ---- exit
    void exit_app();

    // ---- window state, in the order the constructor sets it
    QPixmap app_icon;
    QImage window_icon;
    std::shared_ptr<EventQueue> events;
    std::vector<ScanResult> results;
    std::shared_ptr<Scanner> scanner;
    std::shared_ptr<Cleaner> cleaner;
    std::filesystem::path scan_target;
    std::shared_ptr<RansomwareMonitor> ransom_monitor;
    std::map<std::string, QPointer<QCheckBox>> clean_items;
    std::vector<std::filesystem::path> duplicate_files;
    QString language;
    std::map<std::string, bool> protection;
    std::map<std::string, QPointer<QCheckBox>> protection_vars;
    std::map<std::string, QPointer<QLabel>> protect_state_labels;
    QPointer<QLabel> quarantine_count_label;
    std::shared_ptr<RealtimeMonitor> realtime_monitor;
    std::shared_ptr<UsbMonitor> usb_monitor;
    std::vector<NavItem> nav_items;
    QString active_nav;
    QString vpn_connection_name;
    bool db_updating = false;
    bool db_silent = false;
    std::vector<std::string> cleaner_errors;
    std::vector<FlaggedItem> report_flagged;  // the flagged table's items, row by row

    std::optional<std::chrono::steady_clock::time_point> scan_started;
    // What the running or last scan walks; choosing a folder meanwhile changes only scan_target.
    std::filesystem::path scanned_target;
    QString status;

    // ---- widgets
    std::map<QString, QLabel*> nav_dots;
    QLabel* nav_protection_label = nullptr;
    NavItemFrame* logout_item = nullptr;
    ContentScrollArea* canvas = nullptr;
    QWidget* content = nullptr;
    QWidget* page = nullptr;
    QWidget* page_spacer = nullptr;
    QVBoxLayout* page_layout = nullptr;  // pages build into this layout of the page area

    QLabel* status_label = nullptr;
    QFrame* scan_card = nullptr;
    QFrame* progress_frame = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* scan_indicator = nullptr;
    QPushButton* scan_button = nullptr;
    QPushButton* choose_button = nullptr;
    std::map<std::string, QLabel*> stat_labels;
    QTableView* table = nullptr;
    ActivityModel* activity = nullptr;

    QPointer<QWidget> exit_dialog;

    // The cleaner page's widgets, while it exists.
    QPointer<QLabel> clean_status;
    QPointer<QWidget> clean_list;
    QPointer<QLabel> duplicates_status;
    QPointer<QListWidget> duplicate_list;

    // The reports page's flagged table, while it exists.
    QPointer<QTableView> report_flagged_view;
    // The settings page's check boxes and database values, while they exist.
    QPointer<QCheckBox> realtime_setting_var;
    QPointer<QCheckBox> heuristics_var;
    QPointer<QCheckBox> activity_log_var;
    QPointer<QCheckBox> autostart_var;
    QPointer<QLabel> db_updated_var;
    QPointer<QLabel> db_count_var;
    // The automatic database check: first 5 s after start, then every hour.
    QTimer* database_check = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void _build_rail(QWidget* rail);
    void _build_content(QWidget* area);
    void _build_dashboard(QVBoxLayout* layout);
    // Starts a cleaner worker; when no thread can start, says so and returns false.
    bool start_cleaner_worker(std::function<void()> work);
    void _set_scan_button(bool scanning);
    void _on_scan_button();

    // The reactions, one per event kind.
    void _react(const UiEvent& event);
    void _flush_rows();
    void on_event(const ResultEvent& event);
    void on_event(const ErrorEvent& event);
    void on_event(const ScanDoneEvent& event);
    void on_event(const FoundEvent& event);
    void on_event(const InspectDoneEvent& event);
    void on_event(const CleanedEvent& event);
    void on_event(const CleanerErrorEvent& event);
    void on_event(const CleanDoneEvent& event);
    void on_event(const DuplicatesDoneEvent& event);
    void on_event(const DatabaseDoneEvent& event);
    void on_event(const UninstallDoneEvent& event);
    void on_event(const ExplorerEntriesEvent& event);
    void on_event(const ExplorerErrorEvent& event);
    void on_event(const VpnStatusStateEvent& event);
    void on_event(const MonitorStartedEvent& event);
    void on_event(const MonitorStoppedEvent& event);
    void on_event(const RansomAlertEvent& event);
    void on_event(const RealtimeAlertEvent& event);
    void on_event(const UsbInsertedEvent& event);

    std::unique_ptr<Dialogs> dialogs_;
    QTimer* drain_timer_ = nullptr;
    bool draining_ = false;
    bool closed_ = false;  // the window is being destroyed: no reaction or pass runs any more
};

}  // namespace velmora
