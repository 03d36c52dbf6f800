// The VPN state the page is given: the remembered login, what each operation's result asks the
// window to show, the last known state and the explorer's disconnection.
#include <gtest/gtest.h>

#include "storage/preferences.h"
#include "storage/secrets.h"
#include "support/data_dir_fixture.h"
#include "vpn/vpn_session.h"
#include "vpn/vpn_texts.h"
#ifndef _WIN32
#include "support/session_bus.h"
#endif

namespace velmora::test {
namespace {

// The status every down or failed outcome is expected to carry: the not-connected text in the
// muted tone.
const VpnStatusLine NOT_CONNECTED{VPN_TEXT_NOT_CONNECTED, VpnTone::muted};

// Builds a process result that started and ran to the end with the given exit code and output. The
// timeout and error fields stay at their defaults.
ProcessResult finished(int status, std::string out = "", std::string err = "") {
    ProcessResult r;
    r.started = true;
    r.exit_code = status;
    r.out = std::move(out);
    r.err = std::move(err);
    return r;
}

// Marks an attempt as having reached the connection step. Status and notice stay empty, so
// finish_connect must derive them from the process result.
VpnAttempt dialled(ProcessResult result) {
    VpnAttempt attempt;
    attempt.dialled = true;
    attempt.result = std::move(result);
    return attempt;
}

// The form is padded on purpose: the expectations show the server trimmed, the saved user trimmed,
// and the dialled user and password passed as typed. Off Windows, a session bus with an unlocked
// keyring is provided so that secrets can be stored.
class VpnSessionTest : public DataDirTest {
  protected:
    VpnSessionTest() {
        session_.form() = VpnForm{" 10.0.0.7 ", VPN_TYPE_L2TP, " ana ", " pw ", "k'ey", false};
    }
#ifndef _WIN32
    // Declared before session_, so the bus is built before the session and destroyed after it.
    SessionBus bus_{root_ / "bus", SessionBus::Keyring::unlocked};
#endif
    VpnSession session_;
};

// With nothing stored, a session starts empty: PPTP, remember off, not connected, the
// not-connected status, and no change to the controls.
TEST_F(VpnSessionTest, FirstStartAndRememberedLogins) {
    VpnSession fresh;
    fresh.load_remembered();
    EXPECT_EQ(fresh.form().server, "");
    EXPECT_EQ(fresh.form().type, VPN_TYPE_PPTP);
    EXPECT_EQ(fresh.form().user, "");
    EXPECT_FALSE(fresh.form().remember);
    EXPECT_FALSE(fresh.was_connected());
    EXPECT_EQ(fresh.page_state().status, NOT_CONNECTED);
    EXPECT_EQ(fresh.page_state().controls, std::nullopt);

    // A stored record with an empty type loads as PPTP. Finding a record at all turns the remember
    // box on.
    remember_credentials(
        "vpn",
        {{"server", "10.9.9.9"}, {"type", ""}, {"user", "budi"}, {"password", "rahasia"}, {"psk", ""}});
    VpnSession remembered;
    remembered.load_remembered();
    EXPECT_EQ(remembered.form().server, "10.9.9.9");
    EXPECT_EQ(remembered.form().type, VPN_TYPE_PPTP) << "an empty type starts as PPTP";
    EXPECT_EQ(remembered.form().user, "budi");
    EXPECT_EQ(remembered.form().password, "rahasia");
    EXPECT_TRUE(remembered.form().remember);

    // Read once: later builds keep what the user typed.
    remembered.form().user = "typed";
    // Without the read-once rule, this second record would replace the typed user with "other".
    remember_credentials("vpn", {{"user", "other"}});
    remembered.load_remembered();
    EXPECT_EQ(remembered.form().user, "typed");
}

// Ticking the box saves at once. Server and user are trimmed, while password and key keep their
// blanks. The preferences entry never holds the password as typed. Unticking removes both the
// preferences key and the saved credentials.
TEST_F(VpnSessionTest, TheRememberBoxStoresAndForgetsAtOnce) {
    session_.form().remember = true;
    session_.vpn_remember_changed();
    CredentialFields expected = {{"server", "10.0.0.7"},
                                 {"type", VPN_TYPE_L2TP},
                                 {"user", "ana"},
                                 {"password", " pw "},
                                 {"psk", "k'ey"}};
    EXPECT_EQ(saved_credentials("vpn"), expected);
    Json stored = load_preferences()["vpn"];
    EXPECT_NE(stored["password"], " pw ") << "never in clear";

    session_.form().remember = false;
    session_.vpn_remember_changed();
    EXPECT_FALSE(load_preferences().contains("vpn"));
    EXPECT_EQ(saved_credentials("vpn"), CredentialFields{});
}

// The request carries the trimmed server and the untouched user and password. The type is reduced
// to its word, and the fixed connection name is used.
TEST_F(VpnSessionTest, ConnectionResultsAsTheWindowShowsThem) {
    VpnSession::Start start = session_.begin_connect();
    ASSERT_FALSE(start.refused);
    EXPECT_EQ(start.request.server, "10.0.0.7");
    EXPECT_EQ(start.request.user, " ana ") << "passed as typed";
    EXPECT_EQ(start.request.password, " pw ");
    EXPECT_EQ(start.request.type_word, "l2tp");
    EXPECT_EQ(start.request.name, VPN_CONNECTION_NAME);

    // A failed dial shows trimmed standard error first, then trimmed standard output, and the
    // generic failure text when both are blank; exit 691 with no output gets the generic text.
    // Each failure turns the controls off and leaves the session down.
    struct Case {
        ProcessResult result;
        std::string message;
    } failures[] = {
        {finished(4, "out text", "  Error: Connection activation failed: Invalid secrets\n"),
         "Error: Connection activation failed: Invalid secrets"},
        {finished(4, " only output \n", ""), "only output"},
        {finished(691, "", ""), VPN_TEXT_CONNECT_FAILED},
        {finished(1, " \n", ""), VPN_TEXT_CONNECT_FAILED},
    };
    for (const Case& c : failures) {
        VpnOutcome outcome = session_.finish_connect(dialled(c.result));
        EXPECT_EQ(outcome.status, NOT_CONNECTED);
        EXPECT_EQ(outcome.controls, false);
        EXPECT_EQ(outcome.notice, (VpnNotice{VpnNoticeKind::error_box, c.message}));
        EXPECT_FALSE(session_.was_connected());
    }
    // With the box unticked, failed attempts store nothing.
    EXPECT_FALSE(load_preferences().contains("vpn"));

    // A successful dial with remember ticked saves the login, with the trimmed server as the first
    // field.
    session_.form().remember = true;
    VpnOutcome up = session_.finish_connect(dialled(finished(0, "Connection successfully activated")));
    EXPECT_EQ(up.status,
              (VpnStatusLine{"Tersambung \xE2\x80\xA2 10.0.0.7 (Layer 2 Tunneling Protocol (L2TP/IPsec))",
                             VpnTone::green}));
    EXPECT_EQ(up.controls, true);
    EXPECT_EQ(up.notice, std::nullopt);
    EXPECT_TRUE(session_.was_connected());
    EXPECT_EQ(saved_credentials("vpn")[0], (std::pair<std::string, std::string>{"server", "10.0.0.7"}));
    // page_state returns the last outcome, so a rebuilt page matches what the window last showed.
    EXPECT_EQ(session_.page_state(), up) << "a rebuilt page shows the connected form at once";

    // An attempt that ended before the connection step changes only what it names.
    VpnAttempt early;
    early.status = VpnStatusLine{VPN_TEXT_PROFILE_FAILED, VpnTone::red};
    early.notice = VpnNotice{VpnNoticeKind::dialog, "Profil VPN tidak dapat dibuat.\n\nAccess denied"};
    VpnOutcome ended = session_.finish_connect(early);
    EXPECT_EQ(ended.status, early.status);
    EXPECT_EQ(ended.notice, early.notice);
    EXPECT_EQ(ended.controls, std::nullopt);
    EXPECT_TRUE(session_.was_connected());
}

// An empty key on an L2TP form is refused before anything runs. The outcome holds only a dialog
// notice, and connect_vpn returns that same outcome.
TEST_F(VpnSessionTest, InvalidFormsAreRefusedInTheDialog) {
    session_.form().psk = "";
    VpnSession::Start start = session_.begin_connect();
    ASSERT_TRUE(start.refused);
    VpnOutcome expected;
    expected.notice = VpnNotice{VpnNoticeKind::dialog, VPN_TEXT_PSK_REQUIRED};
    EXPECT_EQ(*start.refused, expected);
    EXPECT_EQ(session_.connect_vpn(), expected);
}

// A disconnect that timed out or never started yields an empty outcome and keeps the state. A
// nonzero exit shows the generic error but leaves controls and state alone. Only exit 0 turns the
// controls off, marks the session down and asks for the explorer's disconnection.
TEST_F(VpnSessionTest, DisconnectResults) {
    session_.set_connected(true);
    ProcessResult timed_out = finished(-1);
    timed_out.timed_out = true;
    ProcessResult not_started;
    not_started.error = "No such file or directory: 'nmcli'";
    EXPECT_EQ(session_.finish_disconnect(timed_out), VpnOutcome{});
    EXPECT_EQ(session_.finish_disconnect(not_started), VpnOutcome{});
    EXPECT_TRUE(session_.was_connected());

    VpnOutcome refused = session_.finish_disconnect(finished(10, "", ""));
    EXPECT_EQ(refused.notice, (VpnNotice{VpnNoticeKind::error_box, VPN_TEXT_DISCONNECT_FAILED}));
    EXPECT_EQ(refused.controls, std::nullopt);

    VpnOutcome down =
        session_.finish_disconnect(finished(0, "Connection 'velmora VPN' successfully deactivated"));
    EXPECT_EQ(down.status, NOT_CONNECTED);
    EXPECT_EQ(down.controls, false);
    EXPECT_TRUE(down.disconnect_explorer);
    EXPECT_FALSE(session_.was_connected());
}

// The explorer is disconnected only when a connection that was up is found down while the page is
// shown. A shown page gets status and controls; a hidden one gets only the rail's connection flag.
TEST_F(VpnSessionTest, ProbeAnswersAndTheExplorer) {
    struct Case {
        bool was, connected, page_shown;
        bool explorer;
    } cases[] = {
        {true, false, true, true},    // dropped while the page is shown
        {true, false, false, false},  // dropped elsewhere: the rail's dot only
        {false, false, true, false},  // still down
        {false, true, true, false},   // came up
        {true, true, true, false},    // still up
        {false, true, false, false},
    };
    for (const Case& c : cases) {
        session_.set_connected(c.was);
        VpnOutcome outcome = session_.apply_vpn_status(c.connected, c.page_shown);
        EXPECT_EQ(session_.was_connected(), c.connected);
        EXPECT_EQ(outcome.disconnect_explorer, c.explorer) << c.was << c.connected << c.page_shown;
        if (c.page_shown) {
            EXPECT_EQ(outcome.controls, c.connected);
            EXPECT_EQ(outcome.nav_connection, std::nullopt);
            EXPECT_EQ(outcome.status->tone, c.connected ? VpnTone::green : VpnTone::muted);
        } else {
            EXPECT_EQ(outcome.nav_connection, c.connected);
            EXPECT_EQ(outcome.controls, std::nullopt);
            EXPECT_EQ(outcome.status, std::nullopt);
        }
    }
}

// state_changes is read when a probe is asked and handed back with its answer. If a connect or a
// successful disconnect changed the state in between, the answer is dropped as an empty outcome.
TEST_F(VpnSessionTest, AProbeOvertakenByAConnectOrDisconnectChangesNothing) {
    // Asked while down; the user connects before the answer arrives.
    std::uint64_t asked = session_.state_changes();
    session_.finish_connect(VpnAttempt{true, finished(0, "activated"), std::nullopt, std::nullopt});
    EXPECT_EQ(session_.apply_vpn_status(false, true, asked), VpnOutcome{});
    EXPECT_TRUE(session_.was_connected());

    // Asked while up; the user disconnects before the answer arrives.
    asked = session_.state_changes();
    session_.finish_disconnect(finished(0, "deactivated"));
    EXPECT_EQ(session_.apply_vpn_status(true, true, asked), VpnOutcome{});
    EXPECT_FALSE(session_.was_connected());

    // A failed disconnect changes no state: a probe asked before it still counts.
    session_.set_connected(true);
    asked = session_.state_changes();
    session_.finish_disconnect(finished(10, "", "Error"));
    EXPECT_TRUE(session_.apply_vpn_status(false, true, asked).disconnect_explorer);
}

}  // namespace
}  // namespace velmora::test
