// The VPN page: the form on a first start and with a remembered login (a real gnome-keyring), the
// locked server field, the L2TP key row, the message dialog's wrap and growth, the remember box,
// and connecting, disconnecting and probing against a real NetworkManager in private namespaces,
// with the rail's dot and the explorer let go when the VPN goes down.

#include <unistd.h>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "../../../vpn/network_manager_sandbox.h"
#include "app/language/translation.h"
#include "app/pages/explorer/explorer_page.h"
#include "app/ui/text_convert.h"
#include "app/ui/theme.h"
#include "explorer/explorer_session.h"
#include "storage/preferences.h"
#include "storage/secrets.h"
#include "support/remote_servers.h"
#include "support/requirement.h"
#include "support/session_bus.h"
#include "vpn/vpn_session.h"
#include "vpn/vpn_texts.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Exercises the VPN page through the main window. It covers the empty form on first start, a
// remembered login that fills the form and locks the server field, the key row that only L2TP
// shows, the message dialog's size and placement, and the remember box that stores and forgets at
// once. VpnPageTest runs each test on a private session bus with an unlocked keyring, so
// remembered passwords go to a real keyring. VpnPageOnNetworkManager adds a NetworkManager sandbox
// and needs root; it connects and disconnects from the page, takes the connection down outside the
// program, and checks that the rail's dot, the vpn_down signal and the file explorer follow.
const QString L2TP = QString::fromUtf8(VPN_TYPE_L2TP);
const QString PPTP = QString::fromUtf8(VPN_TYPE_PPTP);

class VpnPageTest : public WindowTest {
  protected:
    // Looks the page up through the window on every call, since leaving the page and coming back
    // can rebuild its widgets.
    VpnPage& page() { return window().vpn_page(); }
    VelmoraSecure& open_vpn() {
        VelmoraSecure& w = open_window();
        // Marks VPN as the active rail entry before showing the page.
        w.set_active_nav(QStringLiteral("VPN"));
        w.show_vpn();
        return w;
    }
    void choose_type(const QString& type) {
        QComboBox* combo = page().vpn_type_combo;
        combo->setCurrentText(type);
        // setCurrentText alone does not emit activated, which Qt sends only for user choices, so
        // the signal is emitted by hand to run the page's type handler.
        emit combo->activated(combo->currentIndex());
    }
    // isVisibleTo the window tells whether the dot would show, even when the window itself is not
    // on screen.
    bool dot_shown() { return window().nav_dots.at(QStringLiteral("VPN"))->isVisibleTo(&window()); }
    // Which of the two buttons the user sees, in the chosen language (a page rebuilt a moment ago
    // is translated when the window is next idle).
    QString visible_button() {
        // Exactly one of the two buttons must be visible; the other is hidden, not just disabled.
        bool connect = page().connect_vpn_button->isVisibleTo(&window());
        bool disconnect = page().disconnect_button->isVisibleTo(&window());
        EXPECT_NE(connect, disconnect) << "exactly one button";
        QString text = connect ? page().connect_vpn_button->text() : page().disconnect_button->text();
        return in_language(text, window().english());
    }
    QString status_colour() { return page().vpn_status->styleSheet(); }

    // A private session bus under the test root with an unlocked keyring, living as long as the
    // fixture.
    SessionBus bus_{root_ / "bus", SessionBus::Keyring::unlocked};
};

TEST_F(VpnPageTest, FirstStartShowsAnEmptyPptpForm) {
    open_vpn();
    // Waits, since the status line is filled in after the page opens.
    ASSERT_TRUE(qt_wait_until([&] { return page().vpn_status->text() == QStringLiteral("Not connected"); }));
    EXPECT_EQ(page().vpn_server_entry->text(), QString());
    EXPECT_FALSE(page().vpn_server_entry->isReadOnly());
    EXPECT_EQ(page().vpn_user_entry->text(), QString());
    EXPECT_EQ(page().vpn_password_entry->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page().vpn_psk_entry->echoMode(), QLineEdit::Password);
    // PPTP is the default type, and the combo holds just the two types.
    EXPECT_EQ(page().vpn_type_combo->currentText(), PPTP);
    EXPECT_EQ(page().vpn_type_combo->count(), 2);
    // For PPTP the key row is hidden to the window.
    EXPECT_FALSE(page().vpn_psk_entry->isVisibleTo(&window()));
    EXPECT_FALSE(page().vpn_psk_label->isVisibleTo(&window()));
    EXPECT_FALSE(page().vpn_remember_box->isChecked());
    EXPECT_EQ(page().vpn_remember_box->text(), QStringLiteral("Save username and password"));
    EXPECT_EQ(visible_button(), QStringLiteral("Connect"));
    EXPECT_FALSE(page().disconnect_button->isEnabled());
    // A line that is not connected uses the theme's muted colour.
    EXPECT_TRUE(status_colour().contains(QLatin1String(C::muted)));
    EXPECT_FALSE(dot_shown());

    // In Indonesian the page reads as built.
    window().language = QStringLiteral("Indonesia");
    window().change_language();
    // Checks vpn_status for null first, since the language change may rebuild the page while the
    // test waits.
    ASSERT_TRUE(
        qt_wait_until([&] { return page().vpn_status && page().vpn_status->text() == "Belum tersambung"; }));
    EXPECT_EQ(page().vpn_remember_box->text(), QStringLiteral("Simpan username dan password"));
    EXPECT_EQ(visible_button(), QStringLiteral("Sambungkan"));
}

TEST_F(VpnPageTest, RememberedLoginFillsTheFormAndLocksTheServer) {
    // Stores an L2TP login with a key under the vpn entry before the window opens.
    remember_credentials("vpn", {{"server", "10.20.30.40"},
                                 {"type", VPN_TYPE_L2TP},
                                 {"user", "ana"},
                                 {"password", "rahasia"},
                                 {"psk", "kunci"}});
    open_vpn();
    EXPECT_EQ(page().vpn_server_entry->text(), QStringLiteral("10.20.30.40"));
    EXPECT_EQ(page().vpn_user_entry->text(), QStringLiteral("ana"));
    EXPECT_EQ(page().vpn_password_entry->text(), QStringLiteral("rahasia"));
    EXPECT_EQ(page().vpn_psk_entry->text(), QStringLiteral("kunci"));
    EXPECT_EQ(page().vpn_type_combo->currentText(), L2TP);
    EXPECT_TRUE(page().vpn_psk_entry->isVisibleTo(&window()));
    EXPECT_TRUE(page().vpn_remember_box->isChecked());
    // A remembered server opens read-only.
    EXPECT_TRUE(page().vpn_server_entry->isReadOnly());

    // ✎ unlocks the field until Return; moving the focus elsewhere leaves it editable.
    window().findChild<QPushButton*>(QStringLiteral("edit_vpn_server"))->click();
    EXPECT_FALSE(page().vpn_server_entry->isReadOnly());
    // Moving the focus away alone does not lock the field.
    page().vpn_user_entry->setFocus();
    EXPECT_FALSE(page().vpn_server_entry->isReadOnly());
    // Return in the field locks it again.
    QTest::keyClick(page().vpn_server_entry, Qt::Key_Return);
    EXPECT_TRUE(page().vpn_server_entry->isReadOnly());

    // An unsaved edit survives a visit elsewhere; the rebuilt field is locked again.
    window().findChild<QPushButton*>(QStringLiteral("edit_vpn_server"))->click();
    // This edit is never confirmed with Return; after leaving and reopening the page, its text is
    // kept but the field is locked.
    page().vpn_server_entry->setText(QStringLiteral("10.20.30.41"));
    window().show_dashboard();
    window().show_vpn();
    EXPECT_EQ(page().vpn_server_entry->text(), QStringLiteral("10.20.30.41"));
    EXPECT_TRUE(page().vpn_server_entry->isReadOnly());
}

TEST_F(VpnPageTest, TheKeyRowFollowsTheTypeAndL2tpNeedsAKey) {
    open_vpn();
    // A key typed before switching type is kept while its row is hidden.
    page().vpn_psk_entry->setText(QStringLiteral("typed key"));
    choose_type(L2TP);
    EXPECT_TRUE(page().vpn_psk_label->isVisibleTo(&window()));
    EXPECT_TRUE(page().vpn_psk_entry->isVisibleTo(&window()));
    choose_type(PPTP);
    EXPECT_FALSE(page().vpn_psk_entry->isVisibleTo(&window()));
    EXPECT_EQ(page().vpn_psk_entry->text(), QStringLiteral("typed key"));

    choose_type(L2TP);
    page().vpn_user_entry->setText(QStringLiteral("ana"));
    page().vpn_password_entry->setText(QStringLiteral("pw"));
    // With user, password and L2TP but no key, Connect stops with the key-required message in a
    // modal VPN dialog.
    page().vpn_psk_entry->clear();
    page().connect_vpn_button->click();
    ASSERT_TRUE(page().popup);
    EXPECT_EQ(page().popup->windowTitle(), QStringLiteral("VPN"));
    EXPECT_EQ(page().popup->findChild<QLabel*>(QStringLiteral("vpn_popup_message"))->text(),
              QString::fromUtf8(VPN_TEXT_PSK_REQUIRED));
    EXPECT_TRUE(page().popup->isModal());
    page().popup->findChild<QPushButton*>(QStringLiteral("vpn_popup_ok"))->click();
    // The page's popup pointer becomes null once OK closes the dialog.
    EXPECT_TRUE(qt_wait_until([&] { return !page().popup; }));

    page().vpn_psk_entry->setText(QStringLiteral("k"));
    // With a key given, this server text is refused with the bad-server message instead.
    page().vpn_server_entry->setText(QStringLiteral("vpn.example.com"));
    page().connect_vpn_button->click();
    ASSERT_TRUE(page().popup);
    EXPECT_EQ(page().popup->findChild<QLabel*>(QStringLiteral("vpn_popup_message"))->text(),
              QString::fromUtf8(VPN_TEXT_BAD_SERVER));
    EXPECT_TRUE(script->calls.empty()) << "validation speaks only in the VPN dialog";
}

TEST_F(VpnPageTest, TheDialogWrapsGrowsAndStaysCentred) {
    VelmoraSecure& w = open_vpn();
    // A fixed window size makes the expected position workable: with width 1180, x = left + (1180
    // − 420) / 2 = left + 380.
    w.resize(1180, 760);
    auto centred = [&](QDialog* d) {
        QRect frame = w.geometry();
        // 420 is the dialog's width; std::max keeps the offset at 0 for a narrower window, and y
        // uses the dialog's real height, so a grown dialog stays centred.
        EXPECT_EQ(d->x(), frame.x() + std::max(0, (frame.width() - 420) / 2));
        EXPECT_EQ(d->y(), frame.y() + std::max(0, (frame.height() - d->height()) / 2));
    };
    page().vpn_popup(QStringLiteral("VPN"), QString::fromUtf8(VPN_TEXT_LOGIN_REQUIRED));
    QDialog* small = page().popup;
    ASSERT_TRUE(small);
    // A short message fits the base 420 by 190 size, with a wrapping 340-pixel message label and a
    // 4-pixel accent strip.
    EXPECT_EQ(small->size(), QSize(420, 190));
    EXPECT_EQ(small->findChild<QLabel*>(QStringLiteral("vpn_popup_message"))->width(), 340);
    EXPECT_TRUE(small->findChild<QLabel*>(QStringLiteral("vpn_popup_message"))->wordWrap());
    EXPECT_EQ(small->findChild<QFrame*>(QStringLiteral("vpn_popup_accent"))->height(), 4);
    centred(small);
    small->close();

    QString detail;
    // Thirty repetitions make a message far longer than the base size holds, so the dialog must
    // grow in height while its width stays 420.
    for (int i = 0; i < 30; ++i) {
        detail += QStringLiteral("Add-VpnConnection : Access is denied for this operation. ");
    }
    page().vpn_popup(QStringLiteral("VPN"), QString::fromUtf8(VPN_TEXT_PROFILE_REFUSED) + detail);
    QDialog* large = page().popup;
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width(), 420);
    EXPECT_GT(large->height(), 190);
    centred(large);
}

TEST_F(VpnPageTest, TheRememberBoxStoresAndForgetsAtOnce) {
    open_vpn();
    // The spaces around the server and user are trimmed before storing, as the stored values below
    // show.
    page().vpn_server_entry->setText(QStringLiteral(" 10.1.1.1 "));
    page().vpn_user_entry->setText(QStringLiteral(" budi "));
    // A non-ASCII password checks that the keyring receives UTF-8: é is the bytes C3 A9.
    page().vpn_password_entry->setText(QStringLiteral("s\u00E9same"));
    // A click, the Space key and the toggle of assistive technology each store and forget.
    const std::pair<const char*, std::function<void(QCheckBox*)>> ways[] = {
        {"click", [](QCheckBox* box) { box->click(); }},
        {"space",
         [](QCheckBox* box) {
             box->setFocus(Qt::TabFocusReason);
             QTest::keyClick(box, Qt::Key_Space);
         }},
        {"toggle action",
         [](QCheckBox* box) {
             QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
             ASSERT_TRUE(face && face->actionInterface());
             face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         }},
    };
    for (const auto& [way, change] : ways) {
        SCOPED_TRACE(way);
        // The box must take Tab focus so the Space key can reach it.
        EXPECT_TRUE(page().vpn_remember_box->focusPolicy() & Qt::TabFocus);
        change(page().vpn_remember_box);
        EXPECT_TRUE(page().vpn_remember_box->isChecked());
        // The preferences keep only a keyring reference for the password; the real value is read
        // back from the keyring below.
        Json stored = load_preferences()["vpn"];
        EXPECT_EQ(stored, (Json{{"server", "10.1.1.1"},
                                {"type", VPN_TYPE_PPTP},
                                {"user", "budi"},
                                {"password", "keyring:vpn.password"},
                                {"psk", ""}}));
        EXPECT_EQ(unprotect_secret("keyring:vpn.password"), "s\xC3\xA9same");
        // The same action again unticks the box, removes the vpn entry and empties the keyring
        // secret, leaving the box unticked for the next way.
        change(page().vpn_remember_box);
        EXPECT_FALSE(load_preferences().contains("vpn"));
        EXPECT_EQ(unprotect_secret("keyring:vpn.password"), "");
    }
}

// With a real NetworkManager: connecting from the page, the dot, disconnecting, and a connection
// taken down outside the program.
class VpnPageOnNetworkManager : public VpnPageTest {
  protected:
    void SetUp() override {
        // Requires root, because NetworkManager runs here in private namespaces.
        VELMORA_REQUIRE_ROOT("NetworkManager runs in private namespaces");
        // Each test gets its own NetworkManager sandbox under the test root; start_error tells why
        // one failed to start.
        sandbox_ = std::make_unique<NetworkManagerSandbox>(root_ / "nm");
        ASSERT_TRUE(sandbox_->started()) << sandbox_->start_error();
    }
    void TearDown() override {
        if (sandbox_) {
            // The password used by fill_and_connect must not appear in any process argument the
            // sandbox recorded.
            EXPECT_FALSE(sandbox_->any_argument_contains("pass-4711")) << "the password on a command line";
        }
        // The window is closed while the sandbox still runs, and only then is the sandbox stopped.
        close_window();
        sandbox_.reset();
    }
    void fill_and_connect() {
        // A PPTP login, the default type, so no key is needed.
        page().vpn_server_entry->setText(QStringLiteral("127.0.0.20"));
        page().vpn_user_entry->setText(QStringLiteral("ana"));
        page().vpn_password_entry->setText(QStringLiteral("pass-4711"));
        page().connect_vpn_button->click();
    }
    std::unique_ptr<NetworkManagerSandbox> sandbox_;
};

TEST_F(VpnPageOnNetworkManager, ConnectReopenAndDisconnect) {
    VelmoraSecure& w = open_vpn();
    // Counts vpn_down emissions; the disconnect below must emit it exactly once.
    QSignalSpy down(&w, &VelmoraSecure::vpn_down);
    fill_and_connect();
    // The connected line names the server and, in brackets, the type.
    const QString connected = QStringLiteral("Tersambung • 127.0.0.20 (%1)").arg(PPTP);
    EXPECT_EQ(page().vpn_status->text(), connected);
    EXPECT_TRUE(status_colour().contains(QLatin1String(C_TEXT::green)));
    EXPECT_EQ(visible_button(), QStringLiteral("Disconnect"));
    EXPECT_TRUE(page().disconnect_button->isEnabled());
    EXPECT_TRUE(dot_shown());
    // A successful connect opens no generic dialog.
    EXPECT_TRUE(script->calls.empty());

    // Reopened while up: the connected form at once, before the probe answers.
    w.show_dashboard();
    w.show_vpn();
    EXPECT_EQ(page().vpn_status->text(), connected);
    EXPECT_EQ(visible_button(), QStringLiteral("Disconnect"));
    // The probe's answer, once it comes, keeps it: the line is marked first, so that only that
    // answer can write the connected text again.
    page().vpn_status->setText(QStringLiteral("probe not answered yet"));
    EXPECT_TRUE(
        qt_wait_until([&] { return page().vpn_status->text() != QStringLiteral("probe not answered yet"); }));
    EXPECT_EQ(page().vpn_status->text(), connected);
    EXPECT_EQ(visible_button(), QStringLiteral("Disconnect"));

    // Disconnecting updates the page at once, without waiting.
    page().disconnect_button->click();
    EXPECT_EQ(page().vpn_status->text(), QStringLiteral("Not connected"));
    EXPECT_EQ(visible_button(), QStringLiteral("Connect"));
    EXPECT_FALSE(dot_shown());
    EXPECT_EQ(down.count(), 1);
    // NetworkManager no longer reports the page's connection as up.
    EXPECT_FALSE(vpn_is_connected(VPN_CONNECTION_NAME));
}

// What the explorer was when the VPN went down.
enum class ExplorerBefore { connected, failed, never_opened };

// The explorer is let go only when it is connected: a failed connection keeps its text and the
// entries of its last listing, and a page never opened keeps its first text. Both ways down: the
// page's disconnect button, and a connection taken down outside that the next probe finds.
TEST_F(VpnPageOnNetworkManager, TheVpnGoingDownLetsOnlyAConnectedExplorerGo) {
    // Each way the explorer was is paired with each way the VPN goes down; status_after and
    // entries_after say what the explorer must keep.
    struct Case {
        ExplorerBefore before;
        bool by_probe;
        const char* status_after;  // nullptr: the status from before
        bool entries_after;
    };
    const Case cases[] = {
        {ExplorerBefore::connected, false, "Disconnected.", false},
        {ExplorerBefore::connected, true, "Disconnected.", false},
        {ExplorerBefore::failed, false, nullptr, true},
        {ExplorerBefore::failed, true, nullptr, true},
        {ExplorerBefore::never_opened, false, "Enter a server and select Connect.", false},
        {ExplorerBefore::never_opened, true, "Enter a server and select Connect.", false},
    };
    // An FTP folder with one file for the explorer to list.
    root_.write("ftp/readme.txt", "r");
    // Others get read and search rights on the test root, so the folder under it can be reached by
    // a process running as another user.
    fs::permissions(root_.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    PyFtpServer ftp(root_ / "ftpd", root_ / "ftp", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "explorer " << static_cast<int>(c.before) << ", by probe " << c.by_probe);
        VelmoraSecure& w = open_vpn();
        QSignalSpy down(&w, &VelmoraSecure::vpn_down);
        ExplorerSession& explorer = w.explorer_session();
        // Connects the explorer to the local FTP server before the VPN goes up, except in the
        // never-opened case.
        if (c.before != ExplorerBefore::never_opened) {
            w.show_file_explorer();
            explorer.protocol = "FTP";
            explorer.host = "127.0.0.1";
            explorer.port = std::to_string(ftp.port());
            explorer.path = "/";
            w.explorer_page().explorer_refresh(true);
            ASSERT_TRUE(qt_wait_until([&] { return !explorer.loading; }));
            // The listing must succeed first, so the failed case fails from a connected state.
            ASSERT_TRUE(explorer.connected) << explorer.status;
            if (c.before == ExplorerBefore::failed) {
                // A path missing on the server makes the next refresh fail while the entries of
                // the first listing stay.
                explorer.path = "/missing";
                w.explorer_page().explorer_refresh();
                ASSERT_TRUE(qt_wait_until([&] { return !explorer.loading; }));
                ASSERT_FALSE(explorer.connected);
            }
            w.show_vpn();
        }
        // Kept to check that a failed explorer's status is left as it was.
        const std::string status_before = explorer.status;
        fill_and_connect();
        ASSERT_TRUE(dot_shown());
        if (c.by_probe) {
            // Takes the connection down with nmcli inside the sandbox, outside the program.
            ASSERT_EQ(sandbox_->nmcli({"connection", "down", VPN_CONNECTION_NAME}).exit_code, 0);
            // Opening the page probes on a worker; the drain applies the answer.
            w.show_dashboard();
            w.show_vpn();
            ASSERT_TRUE(
                qt_wait_until([&] { return page().vpn_status->text() == QStringLiteral("Not connected"); }));
        } else {
            page().disconnect_button->click();
            EXPECT_EQ(page().vpn_status->text(), QStringLiteral("Not connected"));
        }
        EXPECT_EQ(visible_button(), QStringLiteral("Connect"));
        EXPECT_FALSE(dot_shown());
        EXPECT_EQ(down.count(), 1);
        // The session no longer counts the VPN as connected.
        EXPECT_FALSE(w.vpn_session().was_connected());
        EXPECT_EQ(explorer.status, c.status_after ? std::string(c.status_after) : status_before);
        EXPECT_EQ(!explorer.entries.empty(), c.entries_after);
        EXPECT_FALSE(explorer.connected);
        // Each case closes its window, so the next case opens its own.
        close_window();
    }
}

TEST_F(VpnPageOnNetworkManager, TheStartUpProbeFindsAConnectionLeftUp) {
    {
        // A separate session connects and is destroyed at the end of the block; the test then
        // expects NetworkManager to keep the connection up.
        VpnSession earlier;
        earlier.form() = VpnForm{"127.0.0.21", VPN_TYPE_PPTP, "ana", "pass-4711", "", false};
        ASSERT_EQ(earlier.connect_vpn().controls, true);
    }
    VelmoraSecure& w = open_window();
    // Right after opening the dot is off; the start-up probe turns it on within 10 seconds.
    EXPECT_FALSE(dot_shown());
    ASSERT_TRUE(qt_wait_until([&] { return dot_shown(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(w.vpn_session().was_connected());
    w.set_active_nav(QStringLiteral("VPN"));
    w.show_vpn();
    // The page opened afterwards shows Disconnect for the connection found at start-up.
    EXPECT_EQ(visible_button(), QStringLiteral("Disconnect"));
}

}  // namespace
}  // namespace velmora::test
