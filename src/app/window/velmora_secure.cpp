/*
 * Builds and runs the main window: the constructor creates the feature state and one object per
 * page, reads the preferences, styles and builds the widgets, then starts the event drain and
 * delayed checks. build() splits the central widget into a fixed-width rail and the content area,
 * and the show_ methods let a page fill the page area and reveal it. Calls the pages share
 * (status, scan start, history, VPN loss) are passed on to the dashboard, explorer or reports
 * page. Destruction removes the pages before the feature state they reference, then closes the
 * event queue.
 */
#include "app/window/velmora_secure.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#include "app/events/event_queue.h"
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
#include "app/ui/focus_ring.h"
#include "app/ui/icon_loader.h"
#include "app/ui/theme.h"
#include "explorer/explorer_session.h"
#include "platform/system_paths.h"
#include "storage/install_reset.h"
#include "storage/json_file.h"
#include "storage/preferences.h"
#include "vpn/vpn_session.h"

namespace velmora {

inline constexpr int WINDOW_WIDTH = 1180;
inline constexpr int WINDOW_HEIGHT = 760;

// An empty argument falls back to the real Qt dialogs, so dialogs() has an object once
// construction ends.
VelmoraSecure::VelmoraSecure(std::unique_ptr<Dialogs> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {
    // A new installation starts with an empty report history, before any window exists.
    reset_history_after_install();

    // Closing through the window manager destroys the window at once, which ends the program.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Velmora Secure | Perlindungan perangkat"));
    setMinimumSize(900, 600);
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    center_window();

    app_icon = load_icon();

    events = std::make_shared<EventQueue>();
    // Feature state is created before the pages that take references to it: ProtectPage needs
    // *protection_, VpnPage *vpn_session_, ExplorerPage *explorer_session_, SettingsPage
    // *protection_ and *virus_database_.
    cleaner_state_ = std::make_unique<CleanerState>();
    explorer_session_ = std::make_unique<ExplorerSession>();
    protection_ = std::make_unique<Protection>(*this);
    virus_database_ = std::make_unique<VirusDatabase>(*this);
    dashboard_ = std::make_unique<DashboardPage>(*this);
    cleaner_page_ = std::make_unique<CleanerPage>(*this, *cleaner_state_);
    protect_page_ = std::make_unique<ProtectPage>(*this, *protection_);
    vpn_session_ = std::make_unique<VpnSession>();
    vpn_page_ = std::make_unique<VpnPage>(*this, *vpn_session_);
    pdf_page_ = std::make_unique<PdfPage>(*this);
    explorer_page_ = std::make_unique<ExplorerPage>(*this, *explorer_session_);
    browser_page_ = std::make_unique<BrowserPage>(*this);
    reports_page_ = std::make_unique<ReportsPage>(*this);
    settings_page_ = std::make_unique<SettingsPage>(*this, *protection_, *virus_database_);
    support_page_ = std::make_unique<SupportPage>(*this);

    // A missing language entry gives "English", the exact text english() compares with.
    Json preferences = load_preferences();
    language = QString::fromStdString(json_string(preferences, "language", "English"));
    protection_->load_switches(preferences);
    active_nav = QStringLiteral("Dashboard");

    // The style sheet is set before the widgets are built; the focus ring and the preference and
    // protection settings come after build().
    theme();
    build();
    focus_ring = new FocusRing(this);

    settings_page_->apply_general_preferences();
    protection_->apply_protection();

    // The first drain pass runs 100 ms after construction; the timer is single-shot, so any later
    // pass needs another start.
    drain_timer_ = new QTimer(this);
    drain_timer_->setSingleShot(true);
    connect(drain_timer_, &QTimer::timeout, this, &VelmoraSecure::drain);
    drain_timer_->start(100);
    // The automatic database check: after 5 s, then hourly.
    virus_database_->schedule_checks();
    // The VPN status probe: a connection left up by an earlier run shows its dot.
    QTimer::singleShot(1500, this, [this] {
        // closed_ stops the probe when the window was closed within the 1.5 s.
        if (!closed_) {
            vpn_page_->refresh_vpn_status();
        }
    });
}

// The pages go before the features whose state they are given.
VelmoraSecure::~VelmoraSecure() {
    // The resets run in reverse order of creation, so every page is gone before the member
    // destructors remove the feature state it refers to; the event queue is closed last.
    support_page_.reset();
    settings_page_.reset();
    reports_page_.reset();
    browser_page_.reset();
    explorer_page_.reset();
    pdf_page_.reset();
    vpn_page_.reset();
    protect_page_.reset();
    cleaner_page_.reset();
    dashboard_.reset();
    events->close();
}

void VelmoraSecure::set_dialogs(std::unique_ptr<Dialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

void VelmoraSecure::theme() {
    // The flat look: Fusion where the toolkit has it, its default style otherwise.
    if (QStyle* flat = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // create() returns null where the Fusion style is not available; the application style
        // then stays as it was.
        QApplication::setStyle(flat);
    }
    // Where the Segoe families are missing, fonts of similar metrics stand in for them.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Segoe UI Symbol"), {QStringLiteral("DejaVu Sans")});
    // Set on the main window, the style sheet reaches the rail, the content area and every page
    // built inside them.
    setStyleSheet(app_style_sheet());
}

void VelmoraSecure::build() {
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("root"));
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* rail = new QFrame(root);
    rail->setObjectName(QStringLiteral("rail"));
    // The rail is 252 pixels wide and the separator 1; the area's stretch gives it all remaining
    // width, for example 1180 - 253 = 927 pixels at the starting size.
    rail->setFixedWidth(252);
    row->addWidget(rail);

    auto* separator = new QFrame(root);
    separator->setObjectName(QStringLiteral("rail_separator"));
    separator->setFixedWidth(1);
    row->addWidget(separator);

    auto* area = new QWidget(root);
    area->setObjectName(QStringLiteral("content_area_frame"));
    row->addWidget(area, 1);
    setCentralWidget(root);

    _build_rail(rail);
    _build_content(area);
}

QPixmap VelmoraSecure::load_icon() {
    return load_icon(resource_dir());
}

QPixmap VelmoraSecure::load_icon(const std::filesystem::path& resources) {
    LoadedLogo logo = load_logo(resources);
    // The window image is stored even when the icon is null; the returned display pixmap becomes
    // app_icon, which the rail header shows as its logo.
    window_icon = logo.window_icon;
    if (!logo.icon.isNull()) {
        // This and every later top-level window.
        QIcon icon(logo.icon);
        QApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    }
    return logo.display;
}

void VelmoraSecure::center_window() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT);
    // On a 1920x1080 screen at 0,0: x = (1920 - 1180) / 2 = 370 and y = (1080 - 760) / 2 = 160. On
    // a screen smaller than the window, max() pins it to the screen's top-left corner.
    int x = area.x() + std::max(0, (area.width() - WINDOW_WIDTH) / 2);
    int y = area.y() + std::max(0, (area.height() - WINDOW_HEIGHT) / 2);
    setGeometry(x, y, WINDOW_WIDTH, WINDOW_HEIGHT);
}

void VelmoraSecure::center_child_window(QWidget* window, int width, int height, QWidget* parent) {
    if (window == nullptr) {
        return;
    }
    if (parent == nullptr) {
        parent = this;
    }
    // A size of zero or less is taken from the size hint, or from the current size when the hint
    // is invalid; a positive size is kept.
    if (width <= 0 || height <= 0) {
        QSize wanted = window->sizeHint().isValid() ? window->sizeHint() : window->size();
        width = width > 0 ? width : wanted.width();
        height = height > 0 ? height : wanted.height();
    }
    // A top-level parent gives its own screen position; a child widget is mapped to global
    // coordinates. A 400x300 window over a 1180x760 parent lands 390 pixels right of and 230 below
    // that origin.
    QPoint origin = parent->isWindow() ? parent->geometry().topLeft() : parent->mapToGlobal(QPoint(0, 0));
    int x = origin.x() + std::max(0, (parent->width() - width) / 2);
    int y = origin.y() + std::max(0, (parent->height() - height) / 2);
    window->setGeometry(x, y, width, height);
}

void VelmoraSecure::set_status(const QString& text) {
    status = text;
    dashboard_->show_status(text);
}

bool VelmoraSecure::scan_running() const {
    // False while dashboard_ is empty, as after the destructor has reset it.
    return dashboard_ && dashboard_->scan_running();
}

void VelmoraSecure::start_scan(const std::filesystem::path& target) {
    // The rail is marked before the dashboard is shown, so the Dashboard item is active when the
    // scan starts.
    set_active_nav(QStringLiteral("Dashboard"));
    show_dashboard();
    dashboard_->start(target);
}

void VelmoraSecure::scan_recorded() {
    // The reports page is shown again only when it is the current page and on screen.
    if (active_nav == QLatin1String("Reports") && page_shown()) {
        show_report();
    }
}

void VelmoraSecure::history_cleared() {
    dashboard_->reset_dashboard_stats();
}

void VelmoraSecure::vpn_went_down() {
    // Only a connected explorer is reached through the VPN; a failed or never made connection keeps
    // its texts and entries.
    if (explorer_session_->connected) {
        explorer_page_->explorer_disconnect();
    }
    emit vpn_down();
}

void VelmoraSecure::show_dashboard() {
    // Unlike the nine other pages, the dashboard is not followed by _reveal_page().
    dashboard_->show();
}
void VelmoraSecure::show_cleaner() {
    cleaner_page_->show();
    _reveal_page();
}
void VelmoraSecure::show_protect() {
    protect_page_->show();
    _reveal_page();
}
void VelmoraSecure::show_vpn() {
    vpn_page_->show();
    _reveal_page();
}
void VelmoraSecure::show_pdf() {
    pdf_page_->show();
    _reveal_page();
}
void VelmoraSecure::show_file_explorer() {
    explorer_page_->show();
    _reveal_page();
}
void VelmoraSecure::show_secure_browser() {
    browser_page_->show();
    _reveal_page();
}
void VelmoraSecure::show_report() {
    reports_page_->show();
    _reveal_page();
}
void VelmoraSecure::show_settings() {
    settings_page_->show();
    _reveal_page();
}
void VelmoraSecure::show_support() {
    support_page_->show();
    _reveal_page();
}

void VelmoraSecure::closeEvent(QCloseEvent* event) {
    // The window manager's close button ends the program without asking; nothing is saved or stopped.
    // Events still queued, or left in a pass that closed the window, belong to a program that is gone.
    closed_ = true;
    // Accepting lets the close proceed; with WA_DeleteOnClose the window is then deleted, and
    // closed_ stops delayed reactions that may still fire, such as the VPN status probe.
    event->accept();
}

}  // namespace velmora
