// The File Explorer page's widgets and commands; the folder logic lives in ExplorerSession.

#include "app/pages/explorer/explorer_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <functional>

#include "app/events/event_queue.h"
#include "app/events/worker_start.h"
#include "app/language/translation.h"
#include "app/pages/explorer/explorer_entry_model.h"
#include "app/pages/explorer/explorer_tile_view.h"
#include "app/pages/explorer/hover_tip.h"
#include "app/ui/dialogs.h"
#include "app/ui/page_kit.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "common/path_text.h"
#include "common/text_util.h"
#include "explorer/explorer_session.h"
#include "explorer/remote_listing.h"
#include "explorer/smb_location.h"
#include "platform/open_default.h"
#include "platform/process.h"

namespace velmora {
namespace {

// Return on a listing opens the entry; a double click's activation is the mouse's own handler's.
bool activated_by_key() {
    // Activation with no mouse button held is taken as the keyboard's. Activation by mouse is left
    // to the clicked or doubleClicked handler, so an entry is not opened twice.
    return QGuiApplication::mouseButtons() == Qt::NoButton;
}

const QString TITLE = QStringLiteral("File Explorer");
constexpr const char* CONTENT_FILL = "#f8fbff";

// The page's own looks: the form's fields, the remember box, the badge and both views.
QString page_style() {
    // Every rule is scoped by object name or role, so it reaches only this page's widgets that
    // carry those names.
    return with_colours(QStringLiteral(
        "QLabel[role=\"form_label\"] { font: 9pt \"Segoe UI\"; color: @muted; }"
        "QLineEdit#explorer_field { background: #f8fbff; color: @ink; selection-background-color: @blue;"
        " border: 1px solid @line; padding: 6px 4px; font: 10pt \"Segoe UI\"; "
        "lineedit-password-character: 8226; }"
        "QLineEdit#explorer_field:focus { border: 1px solid @blue; }"
        "QCheckBox#explorer_remember { background: @panel; color: @muted; font: 9pt \"Segoe UI\"; border: 0; "
        "}"
        "QCheckBox#explorer_remember:hover { color: @ink; }"
        "QCheckBox#explorer_remember::indicator { background: #f8fbff; border: 1px solid @line; width: "
        "13px;"
        " height: 13px; }"
        "QCheckBox#explorer_remember::indicator:checked { image: url(:/ui/check.png); }"
        "QLabel#explorer_badge { color: @green_text; font: bold 9pt \"Segoe UI\"; }"
        "QFrame#explorer_content { background: #f8fbff; border: 0; }"
        "QListView#explorer_list { background: #f8fbff; color: @ink; selection-background-color: "
        "@white_text_selection;"
        " selection-color: white; border: 0; outline: 0; font: 10pt \"Segoe UI\"; }"
        "QListView#explorer_tiles { background: #f8fbff; color: @ink; border: 0; outline: 0;"
        " font: 9pt \"Segoe UI\"; }"));
}

QLabel* form_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text, so a label never reads markup in its text.
    label->setTextFormat(Qt::PlainText);
    set_role(label, "form_label");
    label->setContentsMargins(0, 5, 10, 5);
    return label;
}

void set_field(QLineEdit* field, const std::string& value) {
    // The write is skipped when the text already matches, so a field being typed in keeps its
    // cursor. The blocker stops textChanged from writing the same value back into the session.
    if (field && field->text() != qtext(value)) {
        QSignalBlocker block(field);
        field->setText(qtext(value));
    }
}

}  // namespace

ExplorerPage::ExplorerPage(Shell& shell, ExplorerSession& session, ExplorerLoginStore store)
    : Page(shell), session(session), store_(std::move(store)) {}

void ExplorerPage::show() {
    QVBoxLayout* page_layout = begin_page();
    // show() builds a new widget tree on every call, but the saved login is restored only the
    // first time. Later visits keep whatever the session holds. built_ also gates explorer_refresh
    // and explorer_parent.
    if (!built_) {
        // The remembered login is read once, when the page is first built.
        session.restore(store_.saved ? store_.saved() : std::map<std::string, std::string>{});
        built_ = true;
    }

    auto* body = new QWidget(area());
    body->setObjectName(QStringLiteral("explorer_page"));
    body->setStyleSheet(page_style());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 32, 0, 24);
    column->setSpacing(0);
    page_layout->addWidget(body);

    page_header(column, body, TITLE,
                QStringLiteral("Browse folders on SMB, FTP, or SFTP servers without leaving Velmora Secure."),
                38, "description");

    // The connection card: the form, the connect button and the status line.
    // Plain variables rather than a structured binding: the lambdas below use the frame, and
    // clang 14 (which the static checks run on) cannot capture a binding.
    Card form = card(body, "explorer_connection_card");
    QFrame* form_card = form.frame;
    QVBoxLayout* form_column = form.column;
    form_column->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(24, 20, 24, 10);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(form_label(QStringLiteral("Protocol"), form_card), 0, 0, Qt::AlignLeft);
    protocol_box = new QComboBox(form_card);
    protocol_box->setAccessibleName(QStringLiteral("Protocol"));
    protocol_box->addItems({QStringLiteral("SMB"), QStringLiteral("FTP"), QStringLiteral("SFTP")});
    // Taken from the session, so a rebuilt page shows the protocol last chosen.
    protocol_box->setCurrentText(qtext(session.protocol));
    protocol_box->setMinimumContentsLength(12);
    protocol_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid->addWidget(protocol_box, 0, 1, Qt::AlignLeft);
    // activated fires only on a user's choice, not on setCurrentText, so only a choice made by
    // hand resets the values. show_form_values cannot trigger it.
    QObject::connect(protocol_box, &QComboBox::activated, this, [this] { change_protocol(true); });

    // The pointer to member lets one lambda tie each field to its own session string. Every edit
    // writes the field's UTF-8 text into that string at once.
    auto field = [&](const QString& label, std::string ExplorerSession::*value, int row, bool secret) {
        auto* name = form_label(label, form_card);
        auto* entry = new QLineEdit(qtext(session.*value), form_card);
        entry->setObjectName(QStringLiteral("explorer_field"));
        entry->setAccessibleName(label);
        if (secret) {
            entry->setEchoMode(QLineEdit::Password);
        }
        grid->addWidget(name, row, 0, Qt::AlignLeft);
        grid->addWidget(entry, row, 1);
        // Each row is at least the field's preferred height plus 10 pixels.
        grid->setRowMinimumHeight(row, entry->sizeHint().height() + 10);
        QObject::connect(entry, &QLineEdit::textChanged, this,
                         [this, value](const QString& text) { session.*value = utf8(text); });
        return std::pair{name, entry};
    };
    host_field = field(QStringLiteral("Server / IP"), &ExplorerSession::host, 1, false).second;
    port_field = field(QStringLiteral("Port"), &ExplorerSession::port, 2, false).second;
    user_field = field(QStringLiteral("Username"), &ExplorerSession::user, 3, false).second;
    password_field = field(QStringLiteral("Password"), &ExplorerSession::password, 4, true).second;
    // The folder row's label and field are both kept so that change_protocol can hide them
    // together.
    std::tie(path_label, path_field) = field(QStringLiteral("Folder"), &ExplorerSession::path, 5, false);
    for (QWidget* w : {static_cast<QWidget*>(path_label), static_cast<QWidget*>(path_field)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);  // the hidden folder row keeps its place
        w->setSizePolicy(policy);
    }
    explorer_remember_check = new QCheckBox(QStringLiteral("Save username and password"), form_card);
    explorer_remember_check->setObjectName(QStringLiteral("explorer_remember"));
    // The box is checked before the toggled handler is connected, so building the page never
    // stores the login.
    explorer_remember_check->setChecked(session.remember);
    explorer_remember_check->setContentsMargins(0, 4, 0, 2);
    grid->addWidget(explorer_remember_check, 6, 1, Qt::AlignLeft);
    // Every toggle, on or off, hands session.login_to_remember() to the store right away.
    QObject::connect(explorer_remember_check, &QCheckBox::toggled, this, [this](bool on) {
        session.remember = on;
        explorer_remember_changed();
    });
    form_column->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(24, 2, 24, 16);
    explorer_connect_button =
        page_button(QStringLiteral("Connect"), "explorer_connect", "Primary", form_card);
    QObject::connect(explorer_connect_button, &QPushButton::clicked, this,
                     [this] { explorer_toggle_connection(); });
    buttons->addWidget(explorer_connect_button);
    buttons->addStretch(1);
    form_column->addLayout(buttons);
    // The label starts from session.status, so a rebuilt page keeps the last message.
    status_label = role_label(qtext(session.status), "note", form_card);
    status_label->setObjectName(QStringLiteral("explorer_status"));
    status_label->setContentsMargins(24, 0, 24, 16);
    mark_observable(status_label);
    form_column->addWidget(status_label);

    column->addLayout(card_row(form_card, 22, 14));

    // The browser card: the header with the badge, the view switch and the tools, then the entries.
    Card browser = card(body, "explorer_browser_card");
    QFrame* browser_card = browser.frame;
    QVBoxLayout* browser_column = browser.column;
    browser_column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(24, 18, 24, 8);
    header->setSpacing(0);
    header->addWidget(role_label(QStringLiteral("Remote files"), "card_title", browser_card));
    header->addSpacing(12);
    explorer_connection_badge = new QLabel(browser_card);
    explorer_connection_badge->setTextFormat(Qt::PlainText);
    explorer_connection_badge->setObjectName(QStringLiteral("explorer_badge"));
    mark_observable(explorer_connection_badge);
    header->addWidget(explorer_connection_badge);
    header->addStretch(1);
    header->addWidget(form_label(QStringLiteral("View"), browser_card));
    view_switch = new QButtonGroup(browser_card);
    struct ViewChoice {
        const char* glyph;
        const char* value;
        const char* name;
    };
    // Each radio holds its own copy of its value. In the exclusive group a switch fires toggled on
    // both radios, and only the one turned on acts.
    for (auto [glyph, value, name] :
         {ViewChoice{"☷", "list", "List view"}, ViewChoice{"▦", "icon", "Icon view"}}) {
        auto* radio = new QRadioButton(QString::fromUtf8(glyph), browser_card);
        radio->setAccessibleName(QLatin1String(name));
        radio->setToolTip(QLatin1String(name));
        radio->setObjectName(QStringLiteral("explorer_view_") + QString::fromLatin1(value));
        // The radio is checked before the handler is connected, so building the page does not
        // render twice.
        radio->setChecked(session.view == value);
        view_switch->addButton(radio);
        header->addWidget(radio);
        header->addSpacing(4);
        QObject::connect(radio, &QRadioButton::toggled, this, [this, value = std::string(value)](bool on) {
            if (on) {
                session.view = value;
                explorer_render_entries();
            }
        });
    }
    header->addSpacing(8);
    auto tool_button = [&](const char* icon, const QString& label, std::function<void()> command) {
        auto* button = page_button(QString::fromUtf8(icon), "explorer_tool", "Ghost", browser_card);
        button->setAccessibleName(label);
        // The width is fixed to three zeros of the button font plus 24 pixels, so every tool
        // button is the same width whatever its glyph.
        button->setFixedWidth(QFontMetrics(button->font()).horizontalAdvance(QStringLiteral("000")) + 24);
        new HoverTip(button, label);
        // The command is copied into the handler, so it outlives the tool_button call.
        QObject::connect(button, &QPushButton::clicked, this, [command] { command(); });
        header->addWidget(button);
        header->addSpacing(5);
        return button;
    };
    back_button = tool_button("←", QStringLiteral("Back"), [this] { explorer_back(); });
    parent_button = tool_button("↑", QStringLiteral("Parent folder"), [this] { explorer_parent(); });
    refresh_button = tool_button("↻", QStringLiteral("Refresh"), [this] { explorer_refresh(); });
    open_windows_button =
        tool_button("▣", QStringLiteral("Open in Windows Explorer"), [this] { explorer_open_windows(); });
    browser_column->addLayout(header);

    explorer_content = new QFrame(browser_card);
    explorer_content->setObjectName(QStringLiteral("explorer_content"));
    explorer_content->setMinimumHeight(360);
    auto* content_layout = new QVBoxLayout(explorer_content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    auto* content_row = new QHBoxLayout();
    content_row->setContentsMargins(24, 0, 24, 20);
    content_row->addWidget(explorer_content);
    browser_column->addLayout(content_row, 1);
    column->addLayout(card_row(browser_card), 1);

    // These run after the widgets exist. The folder row and fields are synced without resetting
    // any values, the entries are drawn, and the badge and connect button follow the session's
    // connection.
    change_protocol(false);
    explorer_render_entries();
    explorer_set_connection(session.connected);
    schedule_translation();
}

void ExplorerPage::set_status(const std::string& text) {
    session.status = text;
    if (status_label) {
        // Before the first build there is no label, but the session still keeps the text for the
        // next build.
        status_label->setText(qtext(text));
    }
}

void ExplorerPage::show_form_values() {
    if (protocol_box) {
        protocol_box->setCurrentText(qtext(session.protocol));
    }
    set_field(host_field, session.host);
    set_field(port_field, session.port);
    set_field(user_field, session.user);
    set_field(password_field, session.password);
    set_field(path_field, session.path);
}

void ExplorerPage::change_protocol(bool reset_values) {
    if (protocol_box) {
        // The session takes the box's protocol first. show_form_values then copies whatever
        // change_protocol set back into the fields.
        session.protocol = utf8(protocol_box->currentText());
    }
    session.change_protocol(reset_values);
    show_form_values();
    // An SMB folder is chosen by opening shares and folders, never typed.
    if (path_label && path_field) {
        // Both widgets take the session's decision, and their retained size keeps the grid from
        // shifting.
        path_label->setVisible(session.folder_row_visible());
        path_field->setVisible(session.folder_row_visible());
    }
}

void ExplorerPage::explorer_render_entries() {
    if (!explorer_content) {
        return;
    }
    // Deleting the old view also frees its model, which is created as the view's child below.
    for (QWidget* child : explorer_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
    QListView* view = nullptr;
    // Any view value other than "icon" gives the list.
    if (session.view == "icon") {
        auto* tiles = new ExplorerTileView(explorer_content);
        tiles->setObjectName(QStringLiteral("explorer_tiles"));
        // A single click opens an entry in the tile view. The list opens only on a double click or
        // Return.
        QObject::connect(tiles, &QListView::clicked, this,
                         [this](const QModelIndex& i) { explorer_open_entry(i.row()); });
        QObject::connect(tiles, &QListView::activated, this, [this](const QModelIndex& i) {
            if (activated_by_key()) {
                explorer_open_entry(i.row());
            }
        });
        explorer_tiles = tiles;
        view = tiles;
    } else {
        auto* list = new QListView(explorer_content);
        list->setObjectName(QStringLiteral("explorer_list"));
        list->setUniformItemSizes(true);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setFrameShape(QFrame::NoFrame);
        QObject::connect(list, &QListView::doubleClicked, this, [this] { explorer_open_selected(); });
        QObject::connect(list, &QListView::activated, this, [this] {
            if (activated_by_key()) {
                explorer_open_selected();
            }
        });
        explorer_list = list;
        view = list;
    }
    // The view owns the model, so the next render's deletion takes both.
    auto* model = new ExplorerEntryModel(view);
    // The model copies the entries' text now. A later change to session.entries appears only after
    // another render.
    model->set_entries(session.entries);
    view->setModel(model);
    explorer_content->layout()->addWidget(view);
    // Shown now, not when the event loop next runs, so the listing is usable as soon as it is drawn.
    view->show();
}

void ExplorerPage::explorer_toggle_connection() {
    if (session.connected) {
        explorer_disconnect();
    } else {
        // Connecting starts a listing that clears the back history and replaces any listing still
        // running.
        explorer_refresh(true, true);
    }
}

void ExplorerPage::explorer_set_connection(bool connected) {
    // The session is updated first, so the navigation mark, the badge and the button all follow
    // the same value.
    session.connected = connected;
    shell_.set_nav_connection(TITLE, connected);
    if (explorer_connection_badge) {
        explorer_connection_badge->setText(qtext(session.badge_text()));
    }
    if (explorer_connect_button) {
        // The text goes through shown(), so the button speaks the chosen language even after the
        // page was translated.
        explorer_connect_button->setText(shown(qtext(session.connect_button_text())));
        set_variant(explorer_connect_button, connected ? "Danger" : "Primary");
    }
}

void ExplorerPage::explorer_remember_changed() {
    if (store_.remember) {
        // Without a remember function, nothing is stored.
        store_.remember(session.login_to_remember());
    }
}

void ExplorerPage::explorer_disconnect() {
    // The view is redrawn from whatever entries the session keeps after disconnecting.
    session.disconnect();
    explorer_render_entries();
    explorer_set_connection(false);
    set_status(session.status);
}

void ExplorerPage::explorer_refresh(bool reset_history, bool replace_running) {
    // Before the first build there is no restored login and no widgets, so a refresh does nothing.
    if (!built_) {
        return;
    }
    // The status is shown even when no listing starts, so the reason stays visible.
    std::optional<ListingRequest> request = session.begin_refresh(reset_history, replace_running);
    set_status(session.status);
    if (!request) {
        return;
    }
    // The worker gets copies of the request, the running listing's control and a report into the
    // event queue. Its answer returns as an ExplorerEntriesEvent or ExplorerErrorEvent handled
    // below.
    std::string failure = start_worker(
        [request = *request, control = session.running_listing(),
         report = queue_report(shell_.event_queue())] { _explorer_list_remote(request, report, control); });
    if (!failure.empty()) {
        // No listing runs, so no event will end the wait.
        session.give_up_listing();
        set_status("Connection failed: " + failure);
    }
}

void ExplorerPage::explorer_open_selected() {
    // Only the first selected index is used, and nothing happens with no selection.
    if (explorer_list && explorer_list->selectionModel() && explorer_list->selectionModel()->hasSelection()) {
        explorer_open_entry(explorer_list->selectionModel()->selectedIndexes().first().row());
    }
}

void ExplorerPage::explorer_open_entry(int index) {
    // A negative row is rejected before the unsigned cast. The folder field is updated and a
    // listing started, replacing any running one, only when open_entry returns true.
    if (index >= 0 && session.open_entry(static_cast<std::size_t>(index))) {
        set_field(path_field, session.path);
        explorer_refresh(false, true);
    }
}

void ExplorerPage::explorer_parent() {
    if (!built_) {
        return;
    }
    // Unlike open and back there is no check here: the field is synced and a listing starts after
    // every call.
    session.parent();
    set_field(path_field, session.path);
    explorer_refresh(false, true);
}

void ExplorerPage::explorer_back() {
    // The field and listing follow only when back() returns true.
    if (session.back()) {
        set_field(path_field, session.path);
        explorer_refresh(false, true);
    }
}

void ExplorerPage::explorer_open_windows() {
    if (session.protocol != "SMB") {
        dialogs().show_info(window(), TITLE,
                            QStringLiteral("Open in Explorer is available for SMB locations."));
        return;
    }
#ifdef _WIN32
    // The flag selects the form smb_file_manager_location builds and how it is opened below.
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    std::string location = smb_file_manager_location(trim(session.host), trim(session.path), windows);
    // An empty location opens nothing and shows no message.
    if (location.empty()) {
        return;
    }
    std::string failure =
        windows ? open_folder(path_from_text(location)) : start_detached({"xdg-open", location});
    if (!failure.empty()) {
        dialogs().show_error(
            window(), TITLE,
            QStringLiteral("Windows Explorer could not open this location:\n") + qtext(failure));
    }
}

void ExplorerPage::on_event(const ExplorerEntriesEvent& event) {
    // An answer to a listing given up since changes nothing.
    if (!session.answers_running_listing(event.listing)) {
        return;
    }
    // When take_entries returns true, the login is handed to the store again.
    if (session.take_entries(event)) {
        explorer_remember_changed();
    }
    explorer_render_entries();
    // Any accepted listing marks the page connected and updates the badge and button.
    explorer_set_connection(true);
    set_status(session.status);
}

void ExplorerPage::on_event(const ExplorerErrorEvent& event) {
    if (!session.answers_running_listing(event.listing)) {
        return;
    }
    // A failed listing leaves the page disconnected, and the session's status carries the message.
    session.take_error(event);
    explorer_set_connection(false);
    set_status(session.status);
}

}  // namespace velmora
