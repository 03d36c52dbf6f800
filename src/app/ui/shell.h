#pragma once
// What a page, a feature's state object and a window a page opens may ask of the main window. The
// window implements it and owns the pages; a page knows the window only through this interface.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace velmora {

class Dialogs;
class EventQueue;

// A file offered for quarantine, with its digest (empty when unknown).
using QuarantineItem = std::pair<std::filesystem::path, std::string>;

class Shell {
  public:
    // Set by the self-test before it builds a window.
    static inline bool self_test_mode = false;
    // Whether this copy is the installed program; when empty, runs_as_installed_program() of
    // storage/autostart.h decides. Tests stand in for an installation here.
    static inline std::function<bool()> installed_program;

    // ---- the page protocol
    // Covers the dashboard with the emptied page area; the page builds into the returned layout.
    virtual QVBoxLayout* begin_page() = 0;
    // The page area: the parent of every widget a page builds.
    virtual QWidget* page_area() const = 0;
    // Takes the page area out of view, uncovering the dashboard.
    virtual void hide_page_area() = 0;
    // The translation pass over the window, when it is next idle.
    virtual void schedule_translation() = 0;

    // ---- dialogs
    // The main window: the parent of the dialogs and windows a page opens.
    virtual QWidget* widget() = 0;
    virtual Dialogs& dialogs() = 0;
    // Places `window` over `parent` (default: the main window); sizes default to the window's own.
    virtual void center_child_window(QWidget* window, int width = -1, int height = -1,
                                     QWidget* parent = nullptr) = 0;

    // ---- the event queue: workers report into it; paused, the drain leaves the events waiting
    virtual const std::shared_ptr<EventQueue>& event_queue() const = 0;
    virtual void pause_drain(bool paused) = 0;

    // ---- the language
    virtual bool english() const = 0;
    // Chooses `language` and switches every text to it.
    virtual void set_language(const QString& language) = 0;
    virtual void change_language() = 0;
    // Whether the main window that `widget` belongs to speaks English; English for a widget of none.
    static bool english_for(const QWidget* widget) {
        for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            if (auto* shell = dynamic_cast<const Shell*>(w)) {
                return shell->english();
            }
        }
        return true;
    }

    // ---- the dashboard's status text and the rail's indicators
    virtual QString status_text() const = 0;
    virtual void set_status(const QString& text) = 0;
    virtual void set_nav_connection(const QString& label, bool connected) = 0;
    virtual void set_nav_protection(bool active) = 0;

    // ---- what concerns another page; the window passes it on
    virtual bool scan_running() const = 0;
    // Shows the dashboard and scans `target` there.
    virtual void start_scan(const std::filesystem::path& target) = 0;
    // The report history changed, or was emptied: the pages that show it follow.
    virtual void scan_recorded() = 0;
    virtual void history_cleared() = 0;
    virtual void show_report() = 0;
    // The VPN connection went down: what is reached through it lets go.
    virtual void vpn_went_down() = 0;
    // Asks before moving the files into quarantine, then moves them and tells how it went.
    virtual void offer_quarantine(const std::vector<QuarantineItem>& items, const QString& title) = 0;

  protected:
    ~Shell() = default;
};

// A shell held by a window that may outlive it: empty once the main window is destroyed.
class ShellPointer {
  public:
    explicit ShellPointer(Shell& shell) : shell_(&shell), widget_(shell.widget()) {}
    explicit operator bool() const { return !widget_.isNull(); }
    Shell* operator->() const { return widget_ ? shell_ : nullptr; }
    Shell& operator*() const { return *operator->(); }
    QWidget* widget() const { return widget_.data(); }

  private:
    Shell* shell_;
    QPointer<QWidget> widget_;
};

}  // namespace velmora
