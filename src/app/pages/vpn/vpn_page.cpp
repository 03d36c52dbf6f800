// The VPN page's widgets and commands. What each command shows is decided by VpnSession.

#include "app/pages/vpn/vpn_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

#include "app/events/event_queue.h"
#include "app/events/worker_start.h"
#include "app/ui/blocking_wait.h"
#include "app/ui/dialogs.h"
#include "app/ui/page_kit.h"
#include "app/ui/shell.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "vpn/vpn_session.h"
#include "vpn/vpn_texts.h"

namespace velmora {
namespace {

// The popup is always 420 pixels wide and at least 190 tall. Its message wraps at 340 pixels,
// inside the 26-pixel margins on each side.
constexpr int POPUP_WIDTH = 420;
constexpr int POPUP_MIN_HEIGHT = 190;
constexpr int POPUP_WRAP = 340;

// Green and red map to their text colours; muted, and any value the switch does not name, fall
// through to the muted colour.
const char* tone_colour(VpnTone tone) {
    switch (tone) {
        case VpnTone::green:
            return C_TEXT::green;
        case VpnTone::red:
            return C_TEXT::red;
        case VpnTone::muted:
            break;
    }
    return C::muted;
}

QLineEdit* form_entry(QWidget* parent, const char* name, bool masked) {
    auto* entry = new QLineEdit(parent);
    entry->setObjectName(QString::fromLatin1(name));
    set_role(entry, "vpn_entry");
    // At least 42 average characters of the 11-point UI font wide. Masked entries use Password
    // echo, so the typed text is not shown.
    entry->setMinimumWidth(QFontMetrics(ui_font(11)).averageCharWidth() * 42);
    if (masked) {
        entry->setEchoMode(QLineEdit::Password);
    }
    return entry;
}

QLabel* form_label(const QString& text, QWidget* parent) {
    QLabel* label = role_label(text, "vpn_label", parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // 18 pixels between the labels and the fields.
    label->setContentsMargins(0, 0, 18, 0);
    return label;
}

}  // namespace

// The session outlives the page and keeps the form, connection state and change counter; the page
// holds only widgets.
VpnPage::VpnPage(Shell& shell, VpnSession& session) : Page(shell), session(session) {}

void VpnPage::show() {
    QVBoxLayout* page_layout = begin_page();
    // Remembered credentials are loaded before the form is read, so the fields open filled with
    // them.
    session.load_remembered();
    VpnForm& form = session.form();

    auto* body = new QWidget(area());
    body->setObjectName(QStringLiteral("vpn_page"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 32, 0, 0);
    column->setSpacing(0);
    page_layout->addWidget(body);
    page_layout->addStretch(1);

    page_header(column, body, QStringLiteral("VPN"),
                QStringLiteral("Sambungkan perangkat ke server VPN dengan L2TP/IPsec atau PPTP."), 38);

    // Plain variables rather than a structured binding: add_row uses the frame, and clang 14 (which
    // the static checks run on) cannot capture a binding.
    Card parts = card(body, "vpn_card", 22, 24);
    QFrame* vpn_card = parts.frame;
    QVBoxLayout* inside = parts.column;
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 22);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);
    inside->addLayout(grid);

    // Returns the label, so the PSK row's label can be kept and hidden with its field.
    auto add_row = [&](int row, const QString& text, QLineEdit* entry) {
        QLabel* label = form_label(text, vpn_card);
        label->setBuddy(entry);  // names the field for assistive technology
        grid->addWidget(label, row, 0);
        grid->addWidget(entry, row, 1);
        return label;
    };
    vpn_server_entry = form_entry(vpn_card, "vpn_server_entry", false);
    vpn_server_entry->setText(qtext(form.server));
    // The server field is locked when a non-blank server is stored. A server of only spaces trims
    // to empty and stays editable. The pencil button unlocks it.
    vpn_server_entry->setReadOnly(!qtext(form.server).trimmed().isEmpty());
    add_row(0, QStringLiteral("IP server"), vpn_server_entry);
    auto* edit_holder = new QWidget(vpn_card);
    auto* edit_row = new QHBoxLayout(edit_holder);
    edit_row->setContentsMargins(8, 0, 0, 0);
    auto* edit = page_button(QStringLiteral("✎"), "edit_vpn_server", "Ghost", edit_holder);
    edit->setAccessibleName(QStringLiteral("Edit server IP"));
    edit->setToolTip(QStringLiteral("Edit server IP"));
    // As wide as "000" in the button's font plus 32 pixels.
    edit->setFixedWidth(QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("000")) + 32);
    edit_row->addWidget(edit);
    grid->addWidget(edit_holder, 0, 2);
    connect(edit, &QPushButton::clicked, this, [this] { edit_vpn_server(); });

    vpn_user_entry = form_entry(vpn_card, "vpn_user_entry", false);
    vpn_user_entry->setText(qtext(form.user));
    add_row(1, QStringLiteral("Username"), vpn_user_entry);
    vpn_password_entry = form_entry(vpn_card, "vpn_password_entry", true);
    vpn_password_entry->setText(qtext(form.password));
    add_row(2, QStringLiteral("Password"), vpn_password_entry);
    vpn_psk_entry = form_entry(vpn_card, "vpn_psk_entry", true);
    vpn_psk_entry->setText(qtext(form.psk));
    vpn_psk_label = add_row(3, QStringLiteral("IPsec PSK"), vpn_psk_entry);

    QLabel* type_label = form_label(QStringLiteral("VPN type"), vpn_card);
    grid->addWidget(type_label, 4, 0);
    vpn_type_combo = new QComboBox(vpn_card);
    type_label->setBuddy(vpn_type_combo);
    vpn_type_combo->setObjectName(QStringLiteral("vpn_type_combo"));
    vpn_type_combo->addItem(QString::fromUtf8(VPN_TYPE_PPTP));
    vpn_type_combo->addItem(QString::fromUtf8(VPN_TYPE_L2TP));
    // A stored type that is neither list item is added, so setCurrentText can select it;
    // setCurrentText on a non-editable box changes nothing when no item matches.
    if (vpn_type_combo->findText(qtext(form.type)) < 0) {
        vpn_type_combo->addItem(qtext(form.type));
    }
    vpn_type_combo->setCurrentText(qtext(form.type));
    vpn_type_combo->setMinimumWidth(QFontMetrics(ui_font(10)).averageCharWidth() * 39);
    grid->addWidget(vpn_type_combo, 4, 1);

    vpn_remember_box = new QCheckBox(QStringLiteral("Save username and password"), vpn_card);
    vpn_remember_box->setObjectName(QStringLiteral("vpn_remember"));
    set_role(vpn_remember_box, "vpn_remember");
    // Checked before the toggled connection is made, so the stored value does not call
    // vpn_remember_changed.
    vpn_remember_box->setChecked(form.remember);
    grid->addWidget(vpn_remember_box, 5, 1);

    // Every edit goes into the session's form, which outlives the page.
    connect(vpn_server_entry, &QLineEdit::textChanged, this,
            [this](const QString& text) { session.form().server = utf8(text); });
    connect(vpn_user_entry, &QLineEdit::textChanged, this,
            [this](const QString& text) { session.form().user = utf8(text); });
    connect(vpn_password_entry, &QLineEdit::textChanged, this,
            [this](const QString& text) { session.form().password = utf8(text); });
    connect(vpn_psk_entry, &QLineEdit::textChanged, this,
            [this](const QString& text) { session.form().psk = utf8(text); });
    // activated is emitted only for a user's choice. The type is stored before toggle_vpn_psk
    // reads it back from the form.
    connect(vpn_type_combo, &QComboBox::activated, this, [this](int) {
        session.form().type = utf8(vpn_type_combo->currentText());
        toggle_vpn_psk();
    });
    connect(vpn_remember_box, &QCheckBox::toggled, this, [this](bool checked) {
        session.form().remember = checked;
        vpn_remember_changed();
    });

    // Run once, so the PSK row matches the stored type before the page is first shown.
    toggle_vpn_psk();

    vpn_status = role_label(QStringLiteral("Belum tersambung"), "vpn_status", vpn_card);
    vpn_status->setObjectName(QStringLiteral("vpn_status"));
    set_text_colour(vpn_status, C::muted);
    inside->addWidget(vpn_status);
    inside->addSpacing(12);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(9);
    connect_vpn_button = page_button(QStringLiteral("Sambungkan"), "connect_vpn_button", "Primary", vpn_card);
    connect(connect_vpn_button, &QPushButton::clicked, this, [this] { connect_vpn(); });
    buttons->addWidget(connect_vpn_button);
    disconnect_button = page_button(QStringLiteral("Putuskan"), "disconnect_button", "Danger", vpn_card);
    // Disabled and hidden until set_vpn_connection_controls swaps the buttons; disconnect_vpn also
    // refuses while it is disabled.
    disconnect_button->setEnabled(false);
    disconnect_button->hide();
    connect(disconnect_button, &QPushButton::clicked, this, [this] { disconnect_vpn(); });
    buttons->addWidget(disconnect_button);
    buttons->addStretch(1);
    inside->addLayout(buttons);

    column->addLayout(card_row(vpn_card, 24, 24));

    // A session that was connected reapplies its page state, so the buttons and status line show
    // the connection again.
    if (session.was_connected()) {
        apply(session.page_state());
    }

    QPointer<QLabel> status = vpn_status;
    // Runs after show() returns. If the status label was destroyed in between, the QPointer is
    // null and no check starts.
    QTimer::singleShot(0, this, [this, status] {
        if (status) {
            refresh_vpn_status();
        }
    });
    schedule_translation();
}

void VpnPage::on_event(const VpnStatusStateEvent& event) {
    // Whether vpn_status exists tells the session if the page is shown. asked_at is the session's
    // change counter from when refresh_vpn_status started the check.
    apply(session.apply_vpn_status(event.connected, vpn_status != nullptr, event.asked_at));
}

void VpnPage::set_vpn_connection_controls(bool connected) {
    // The session and the navigation indicator are updated even when the page's widgets are gone;
    // only the button swap needs them.
    session.set_connected(connected);
    shell_.set_nav_connection(QStringLiteral("VPN"), connected);
    if (!connect_vpn_button || !disconnect_button) {
        return;
    }
    if (connected) {
        connect_vpn_button->hide();
        disconnect_button->setEnabled(true);
        disconnect_button->show();
    } else {
        disconnect_button->setEnabled(false);
        disconnect_button->hide();
        connect_vpn_button->show();
    }
}

void VpnPage::edit_vpn_server() {
    if (!vpn_server_entry) {
        return;
    }
    vpn_server_entry->setReadOnly(false);
    vpn_server_entry->setFocus();
    // The connection handle is kept, so repeated edit clicks do not stack extra returnPressed
    // handlers.
    if (!lock_on_return_) {
        lock_on_return_ =
            connect(vpn_server_entry, &QLineEdit::returnPressed, this, [this] { lock_vpn_server(); });
    }
}

void VpnPage::lock_vpn_server() {
    if (vpn_server_entry) {
        vpn_server_entry->setReadOnly(true);
    }
    // Disconnected and cleared even when the entry is gone, so the next edit connects afresh.
    disconnect(lock_on_return_);
    lock_on_return_ = {};
}

void VpnPage::toggle_vpn_psk() {
    if (!vpn_psk_label || !vpn_psk_entry) {
        return;
    }
    // Hidden widgets keep their grid places, and the key its value.
    bool l2tp = is_l2tp(session.form().type);
    vpn_psk_label->setVisible(l2tp);
    vpn_psk_entry->setVisible(l2tp);
}

void VpnPage::vpn_popup(const QString& title, const QString& message) {
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("vpn_popup"));
    // Deleted when closed. It is shown with show(), not exec(), so this method returns while the
    // popup is still open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setStyleSheet(with_colours(QStringLiteral("QDialog#vpn_popup { background: @panel; }")));
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* strip = new QFrame(dialog);
    strip->setObjectName(QStringLiteral("vpn_popup_accent"));
    strip->setFixedHeight(4);
    strip->setStyleSheet(with_colours(QStringLiteral("background: @blue;")));
    outer->addWidget(strip);
    auto* body = new QWidget(dialog);
    body->setObjectName(QStringLiteral("vpn_popup_body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(26, 22, 26, 22);
    column->setSpacing(0);
    auto* heading = new QLabel(title, body);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("vpn_popup_title"));
    heading->setFont(ui_font(16, true));
    heading->setStyleSheet(with_colours(QStringLiteral("color: @ink;")));
    column->addWidget(heading);
    column->addSpacing(12);
    auto* text = new QLabel(message, body);
    text->setObjectName(QStringLiteral("vpn_popup_message"));
    text->setTextFormat(Qt::PlainText);
    text->setFont(ui_font(10));
    text->setStyleSheet(with_colours(QStringLiteral("color: @muted;")));
    text->setWordWrap(true);
    text->setFixedWidth(POPUP_WRAP);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(text);
    column->addSpacing(20);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* ok = page_button(QStringLiteral("OK"), "vpn_popup_ok", "Primary", body);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(ok);
    column->addLayout(row);
    outer->addWidget(body);

    // The size follows the contents: never lower than 190 pixels, centred over the window.
    dialog->adjustSize();
    int height = std::max(POPUP_MIN_HEIGHT, dialog->sizeHint().height());
    dialog->setFixedSize(POPUP_WIDTH, height);
    QRect frame = window()->geometry();
    // Example: a 900 by 600 window at (100, 50) with a 190-pixel popup gives x = 100 + 240 = 340
    // and y = 50 + 205 = 255. max(0, …) keeps a larger popup from starting left of or above the
    // window.
    dialog->move(frame.x() + std::max(0, (frame.width() - POPUP_WIDTH) / 2),
                 frame.y() + std::max(0, (frame.height() - height) / 2));
    popup = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void VpnPage::connect_vpn() {
    // A refused start carries its own outcome to show, and nothing runs.
    VpnSession::Start start = session.begin_connect();
    if (start.refused) {
        apply(*start.refused);
        return;
    }
    if (auto preparing = vpn_preparing_status()) {
        set_status_line(*preparing);
    }
    // The shared result lets the work closure, copied into a std::function, write the attempt
    // where finish_connect reads it after wait_for returns. The request is copied into the
    // closure.
    auto attempt = std::make_shared<VpnAttempt>();
    VpnRequest request = start.request;
    wait_for([attempt, request] { *attempt = run_vpn_attempt(request); });
    apply(session.finish_connect(*attempt));
}

void VpnPage::disconnect_vpn() {
    // Acts only while the disconnect button exists and is enabled, which is only while the
    // controls show a connection.
    if (!disconnect_button || !disconnect_button->isEnabled()) {
        return;
    }
    auto result = std::make_shared<ProcessResult>();
    std::string name = session.connection_name();
    wait_for([result, name] { *result = run_vpn_disconnect(name); });
    apply(session.finish_disconnect(*result));
}

void VpnPage::refresh_vpn_status() {
    std::string name = session.connection_name();
    Report report = queue_report(shell_.event_queue());
    std::uint64_t asked_at = session.state_changes();
    // The worker gets copies of the name, the counter and the report, and touches no widget.
    start_worker([name, asked_at, report] { post_vpn_status(name, asked_at, report); });
}

void VpnPage::vpn_remember_changed() {
    session.vpn_remember_changed();
}

void VpnPage::apply(const VpnOutcome& outcome) {
    if (outcome.status) {
        set_status_line(*outcome.status);
    }
    // A controls update also sets the navigation indicator, so nav_connection is applied only when
    // controls are absent.
    if (outcome.controls) {
        set_vpn_connection_controls(*outcome.controls);
    } else if (outcome.nav_connection) {
        shell_.set_nav_connection(QStringLiteral("VPN"), *outcome.nav_connection);
    }
    if (outcome.notice) {
        QString text = qtext(outcome.notice->text);
        // A dialog notice opens the page's own popup; any other kind is shown as an error dialog.
        if (outcome.notice->kind == VpnNoticeKind::dialog) {
            vpn_popup(QString::fromUtf8(VPN_TITLE), text);
        } else {
            dialogs().show_error(window(), QString::fromUtf8(VPN_TITLE), text);
        }
    }
    if (outcome.disconnect_explorer) {
        shell_.vpn_went_down();
    }
}

void VpnPage::set_status_line(const VpnStatusLine& line) {
    // Does nothing when the page is not shown.
    if (!vpn_status) {
        return;
    }
    vpn_status->setText(shown(qtext(line.text)));
    set_text_colour(vpn_status, tone_colour(line.tone));
}

void VpnPage::wait_for(std::function<void()> work) {
    // Every blocking VPN step goes through wait_for_work with the shell.
    wait_for_work(shell_, work);
}

}  // namespace velmora
