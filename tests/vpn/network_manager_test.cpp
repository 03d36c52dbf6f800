// The VPN on Linux against a real NetworkManager and nmcli in private namespaces, with a stand-in
// VPN plugin that records what it received. Every test also fails when a password or a key shows
// up in the arguments of any nmcli run.
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/text_util.h"
#include "network_manager_sandbox.h"
#include "platform/private_temp.h"
#include "storage/preferences.h"
#include "support/background_process.h"
#include "support/data_dir_fixture.h"
#include "support/keyring_items.h"
#include "support/requirement.h"
#include "support/secret_canary.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "vpn/vpn_session.h"
#include "vpn/vpn_texts.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

const std::string NAME = VPN_CONNECTION_NAME;

// Each test gets its own sandbox under the data folder; SetUp skips without root and fails when
// the sandbox could not start, printing the script's output.
class VpnOnNetworkManager : public DataDirTest {
  protected:
    void SetUp() override {
        VELMORA_REQUIRE_ROOT("NetworkManager runs in private namespaces");
        sandbox_ = std::make_unique<NetworkManagerSandbox>(root_ / "nm");
        ASSERT_TRUE(sandbox_->started()) << sandbox_->start_error();
    }
    // Before the sandbox stops, every secret passed through fill is checked against every recorded
    // nmcli argument; a SetUp that skipped leaves sandbox_ null, so nothing is checked.
    void TearDown() override {
        if (!sandbox_) {
            return;
        }
        for (const std::string& secret : secrets_) {
            EXPECT_FALSE(sandbox_->any_argument_contains(secret))
                << "a secret on nmcli's command line: " << secret;
        }
        sandbox_.reset();
    }

    // Fills the form and keeps its secrets for the command-line check at the end.
    void fill(const std::string& server, const std::string& type, const std::string& user,
              const std::string& password, const std::string& psk = "") {
        VpnForm& form = session_.form();
        form.server = server;
        form.type = type;
        form.user = user;
        form.password = password;
        form.psk = psk;
        secrets_.push_back(password);
        // An empty key is left out because an empty text is found in every argument and would fail
        // the check.
        if (!psk.empty()) {
            secrets_.push_back(psk);
        }
    }

    // Walks the plugin's records from the newest back and returns the vpn part of the latest
    // Connect call, or an empty Json when there was none.
    Json last_connect(const std::string& type_word) const {
        std::vector<Json> calls = sandbox_->plugin_calls(type_word);
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if ((*it)["call"] == "Connect") {
                return (*it)["connection"]["vpn"];
            }
        }
        return Json();
    }

    std::vector<std::string> profile_names() const {
        // Terse output with one field prints one profile name per line.
        ProcessResult r = sandbox_->nmcli({"-t", "-f", "NAME", "connection", "show"});
        std::vector<std::string> names;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            names.push_back(line);
        }
        return names;
    }

    VpnOutcome connected_outcome(const std::string& server, const std::string& type) const {
        VpnOutcome outcome;
        outcome.status =
            VpnStatusLine{VPN_TEXT_CONNECTED_PREFIX + server + " (" + type + ")", VpnTone::green};
        outcome.controls = true;
        return outcome;
    }

    // No keyring here: remembering keeps the plain fields.
    ScopedEnv no_keyring_{"DBUS_SESSION_BUS_ADDRESS", absent_bus_address(root_.path())};
    std::unique_ptr<NetworkManagerSandbox> sandbox_;
    VpnSession session_;
    std::vector<std::string> secrets_;
};

TEST_F(VpnOnNetworkManager, L2tpValuesReachThePluginExactlyAndOldProfilesGo) {
    // The legacy names are created as profiles first, so that the connect must delete them.
    for (const char* old : LEGACY_VPN_NAMES) {
        ASSERT_EQ(sandbox_
                      ->nmcli({"connection", "add", "type", "vpn", "vpn-type", "pptp", "con-name", old,
                               "vpn.data", "gateway=127.0.0.5"})
                      .exit_code,
                  0);
    }
    struct Case {
        std::string user, password, psk;
    } cases[] = {
        {"ana", "plain", "key"},
        {"a,b=c \\x \xC3\xA9", "p,w=d \\ \xE2\x82\xAC\\", "k'\"#,=\\"},
        {" lead and trail ", " both ends ", "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        fill(" 127.0.0.9 ", VPN_TYPE_L2TP, c.user, c.password, c.psk);
        EXPECT_EQ(session_.connect_vpn(), connected_outcome("127.0.0.9", VPN_TYPE_L2TP));
        Json vpn = last_connect("l2tp");
        EXPECT_EQ(vpn["data"], (Json{{"gateway", "127.0.0.9"},
                                     {"ipsec-enabled", "yes"},
                                     {"ipsec-psk-flags", "0"},
                                     {"password-flags", "0"},
                                     {"user", c.user}}));
        // Password and key come back in the plugin's secrets, apart from data, where only their
        // flags appear.
        EXPECT_EQ(vpn["secrets"], (Json{{"ipsec-psk", c.psk}, {"password", c.password}}));
        EXPECT_TRUE(vpn_is_connected(NAME));
    }
    // Three connects plus the legacy profiles must leave exactly one profile under NAME and none
    // under the old names.
    std::vector<std::string> names = profile_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), NAME), 1);
    for (const char* old : LEGACY_VPN_NAMES) {
        EXPECT_EQ(std::count(names.begin(), names.end(), old), 0) << old;
    }
    // One connection's runs, in order: the three deletions, the profile, its secrets, up.
    std::vector<std::vector<std::string>> runs = sandbox_->recorded_runs();
    // Only the first connection's six runs are compared, with the first case's values; its
    // vpn.data carries the user but neither the password nor the key, which reach NetworkManager
    // through the editor run.
    ASSERT_GE(runs.size(), 6u);
    std::vector<std::vector<std::string>> first(runs.begin(), runs.begin() + 6);
    EXPECT_EQ(first,
              (std::vector<std::vector<std::string>>{
                  {"connection", "delete", NAME},
                  {"connection", "delete", "Corvix VPN"},
                  {"connection", "delete", "ZOLMI Secure VPN"},
                  {"connection", "add", "type", "vpn", "vpn-type", "l2tp", "con-name", NAME, "vpn.data",
                   "gateway=127.0.0.9,user=ana,password-flags=0,ipsec-enabled=yes,ipsec-psk-flags=0",
                   "connection.permissions", "user:root"},
                  {"connection", "edit", NAME},
                  {"connection", "up", NAME},
              }));
}

TEST_F(VpnOnNetworkManager, PptpCarriesOnlyThePasswordAndRemembersTheLogin) {
    fill("127.0.0.10", VPN_TYPE_PPTP, "budi ", "rahasia", "");
    // The key typed for PPTP must not reach the plugin; the user's trailing space is sent as typed
    // but stored trimmed, and the secrets are stored empty because no keyring is reachable.
    session_.form().psk = "typed but unused";
    session_.form().remember = true;
    EXPECT_EQ(session_.connect_vpn(), connected_outcome("127.0.0.10", VPN_TYPE_PPTP));
    Json vpn = last_connect("pptp");
    EXPECT_EQ(vpn["data"], (Json{{"gateway", "127.0.0.10"}, {"password-flags", "0"}, {"user", "budi "}}));
    EXPECT_EQ(vpn["secrets"], (Json{{"password", "rahasia"}}));
    EXPECT_TRUE(session_.was_connected());
    // Remembered after the connection; without a keyring the secrets are not kept.
    EXPECT_EQ(load_preferences()["vpn"], (Json{{"server", "127.0.0.10"},
                                               {"type", VPN_TYPE_PPTP},
                                               {"user", "budi"},
                                               {"password", ""},
                                               {"psk", ""}}));
}

TEST_F(VpnOnNetworkManager, WrongPasswordShowsNetworkManagersAnswer) {
    fill("127.0.0.11", VPN_TYPE_PPTP, "ana", "bad-password");
    session_.form().remember = true;
    VpnOutcome outcome = session_.connect_vpn();
    // A refused activation leaves the status muted, the controls off and NetworkManager's own
    // error in an error box.
    EXPECT_EQ(outcome.status, (VpnStatusLine{VPN_TEXT_NOT_CONNECTED, VpnTone::muted}));
    EXPECT_EQ(outcome.controls, false);
    ASSERT_TRUE(outcome.notice);
    EXPECT_EQ(outcome.notice->kind, VpnNoticeKind::error_box);
    // NetworkManager may add a hint line of its own.
    EXPECT_EQ(outcome.notice->text.rfind("Error: Connection activation failed: Invalid secrets", 0), 0u)
        << outcome.notice->text;
    EXPECT_FALSE(vpn_is_connected(NAME));
    EXPECT_FALSE(load_preferences().contains("vpn")) << "remembered only after a connection";
}

TEST_F(VpnOnNetworkManager, ProbeAnswersForEveryState) {
    // GENERAL.STATE of the profile; its output is empty once the profile is not active, which the
    // wait after down relies on.
    auto state = [&] {
        return sandbox_->nmcli({"-t", "-f", "GENERAL.STATE", "connection", "show", NAME}).out;
    };
    EXPECT_FALSE(vpn_is_connected(NAME)) << "no such profile";
    fill("127.0.0.12", VPN_TYPE_PPTP, "ana", "good");
    ASSERT_EQ(session_.connect_vpn().controls, true);
    EXPECT_TRUE(vpn_is_connected(NAME)) << "activated";
    ASSERT_EQ(sandbox_->nmcli({"connection", "down", NAME}).exit_code, 0);
    EXPECT_TRUE(wait_until([&] { return state().empty(); }));
    EXPECT_FALSE(vpn_is_connected(NAME)) << "inactive";

    // The stand-in keeps a connection to this gateway activating.
    ASSERT_EQ(sandbox_->nmcli({"connection", "modify", NAME, "+vpn.data", "gateway=127.0.0.98"}).exit_code,
              0);
    // Run in the background so the test can probe while the state says activating; the profile is
    // then taken down and this process stopped.
    BackgroundProcess up(sandbox_->nmcli_command({"connection", "up", NAME}), root_ / "up.log");
    ASSERT_TRUE(wait_until([&] { return state().find("activating") != std::string::npos; })) << state();
    EXPECT_FALSE(vpn_is_connected(NAME)) << "activating";
    sandbox_->nmcli({"connection", "down", NAME});
    up.stop();
    // Restores the first gateway so the profile connects again for the probe below.
    ASSERT_EQ(sandbox_->nmcli({"connection", "modify", NAME, "+vpn.data", "gateway=127.0.0.12"}).exit_code,
              0);
    ASSERT_EQ(sandbox_->nmcli({"connection", "up", NAME}).exit_code, 0);

    std::vector<UiEvent> posted;
    // The 7 passed in must come back as asked_at in the single posted event, together with
    // connected.
    post_vpn_status(NAME, 7, [&](UiEvent e) { posted.push_back(std::move(e)); });
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(std::get<VpnStatusStateEvent>(posted[0]).connected);
    EXPECT_EQ(std::get<VpnStatusStateEvent>(posted[0]).asked_at, 7u);
    // The probe only asks.
    for (const auto& run : sandbox_->recorded_runs()) {
        if (run.size() > 3 && run[0] == "-t") {
            EXPECT_EQ(run,
                      (std::vector<std::string>{"-t", "-f", "GENERAL.STATE", "connection", "show", NAME}));
        }
    }
}

TEST_F(VpnOnNetworkManager, DisconnectingAndADisconnectionOutsideTheProgram) {
    fill("127.0.0.13", VPN_TYPE_L2TP, "ana", "pass-13", "shared-13");
    ASSERT_EQ(session_.connect_vpn().controls, true);

    EXPECT_EQ(session_.disconnect_vpn(false), VpnOutcome{}) << "a disabled button does nothing";
    VpnOutcome down = session_.disconnect_vpn(true);
    VpnOutcome expected;
    expected.status = VpnStatusLine{VPN_TEXT_NOT_CONNECTED, VpnTone::muted};
    expected.controls = false;
    expected.disconnect_explorer = true;
    EXPECT_EQ(down, expected);
    EXPECT_FALSE(vpn_is_connected(NAME));
    std::vector<std::vector<std::string>> runs = sandbox_->recorded_runs();
    // The vpn_is_connected call above adds the last recorded run, so the down is the one before
    // it.
    EXPECT_EQ(runs[runs.size() - 2], (std::vector<std::string>{"connection", "down", NAME}));
    // The profile stays.
    std::vector<std::string> names = profile_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), NAME), 1);

    // A second disconnect must pass nmcli's own error text through unchanged in a notice and keep
    // the controls off.
    VpnOutcome again = session_.disconnect_vpn(true);
    ASSERT_TRUE(again.notice);
    EXPECT_EQ(again.notice->text,
              "Error: 'velmora VPN' is not an active connection.\nError: no active connection provided.");
    EXPECT_FALSE(again.controls);

    // Up again, then taken down outside the program: the next probe reports the drop.
    ASSERT_EQ(session_.connect_vpn().controls, true);
    // While the profile is up, this call reports no drop; after the external down, the same call
    // must give the same outcome as a disconnect made from the program.
    EXPECT_EQ(session_.apply_vpn_status(vpn_is_connected(NAME), true).disconnect_explorer, false);
    ASSERT_EQ(sandbox_->nmcli({"connection", "down", NAME}).exit_code, 0);
    VpnOutcome probed = session_.apply_vpn_status(vpn_is_connected(NAME), true);
    EXPECT_EQ(probed, expected);
    EXPECT_FALSE(session_.was_connected());
}

// Every flow that handles the VPN's secrets, with a keyring and the real nmcli: the password and the
// key end up in NetworkManager's root-only store and, when remembered, in the keyring; nowhere else
// (nmcli's editor keeps a history of the commands it read, in its HOME).
class VpnSecretsOnNetworkManager : public VpnOnNetworkManager {
  protected:
    SessionBus bus_{root_ / "bus", SessionBus::Keyring::unlocked};
    SecretCanary canary_;
};

TEST_F(VpnSecretsOnNetworkManager, NoSecretOutsideTheKeyringInAnyFlow) {
    struct Case {
        const char* what;
        const char* type;
        bool remember;
        bool wrong_password;
    } cases[] = {
        {"l2tp, remembered", VPN_TYPE_L2TP, true, false},
        {"l2tp, not remembered", VPN_TYPE_L2TP, false, false},
        {"pptp, remembered", VPN_TYPE_PPTP, true, false},
        {"pptp, not remembered", VPN_TYPE_PPTP, false, false},
        {"a wrong password", VPN_TYPE_L2TP, true, true},
    };
    std::vector<std::string> secrets;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A tag per case keeps each case's secrets distinct, e.g. canary + "-3" and canary +
        // "-3-psk" for the third case, so a sighting names its case.
        std::string tag = "-" + std::to_string(++n);
        std::string password = (c.wrong_password ? "bad-password-" : "") + canary_.value() + tag;
        std::string psk = is_l2tp(c.type) ? canary_.value() + tag + "-psk" : "";
        fill("127.0.0.20", c.type, "ana", password, psk);
        session_.form().remember = c.remember;
        // Both are kept even when psk is empty; the final check skips empty ones.
        secrets.insert(secrets.end(), {password, psk});

        VpnOutcome up = session_.connect_vpn();
        // A wrong password must fail without storing anything in the keyring; the case then skips
        // disconnecting and forgetting.
        if (c.wrong_password) {
            EXPECT_EQ(up.controls, false);
            EXPECT_TRUE(velmora_items().empty()) << "remembered only after a connection";
            continue;
        }
        ASSERT_EQ(up.controls, true) << (up.notice ? up.notice->text : "");
        EXPECT_EQ(last_connect(vpn_type_word(c.type))["secrets"]["password"], password);
        if (c.remember) {
            ASSERT_EQ(items_for("vpn.password").size(), 1u);
            EXPECT_EQ(items_for("vpn.password")[0].secret, password);
        } else {
            EXPECT_TRUE(velmora_items().empty());
        }
        EXPECT_EQ(session_.disconnect_vpn(true).controls, false);
        // Forgetting: the remember box cleared.
        session_.form().remember = false;
        // Clearing remember and notifying the session must delete this case's keyring items and
        // its remembered preferences, so the next case starts empty.
        session_.vpn_remember_changed();
        EXPECT_TRUE(velmora_items().empty());
        EXPECT_FALSE(load_preferences().contains("vpn"));
    }
    // The canary must have seen at least one editor run; otherwise the sighting checks below would
    // pass without watching the step that carries the secrets.
    std::vector<std::string> children = canary_.children_seen();
    EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](const std::string& line) {
        return line.find("edit") != std::string::npos;
    })) << "the watch saw no editor run";
    for (const std::string& secret : secrets) {
        if (!secret.empty()) {
            // Each non-empty secret must have no sighting in anything the canary watched.
            EXPECT_EQ(canary_.sightings_of(secret), std::vector<std::string>{}) << secret;
        }
    }
    // The editor's private homes are gone, and nothing else of it is left in the private folder.
    EXPECT_TRUE(fs::is_empty(private_temp_dir()));
}

TEST_F(VpnOnNetworkManager, APasswordOrKeyWithAControlCharacterIsRefusedWithItsReason) {
    struct Case {
        const char* type;
        std::string password, psk;
        const char* text;
    } cases[] = {
        {VPN_TYPE_PPTP, "tab\there", "", VPN_TEXT_PASSWORD_CONTROL},
        {VPN_TYPE_L2TP, "line\nbreak", "key", VPN_TEXT_PASSWORD_CONTROL},
        {VPN_TYPE_L2TP, "fine", "key\r", VPN_TEXT_PSK_CONTROL},
        {VPN_TYPE_L2TP, "fine", "tab\tkey", VPN_TEXT_PSK_CONTROL},
    };
    for (const Case& c : cases) {
        fill("127.0.0.21", c.type, "ana", c.password, c.psk);
        VpnOutcome outcome = session_.connect_vpn();
        VpnOutcome expected;
        // A refusal sets only the notice, and every other field keeps its default; the reason
        // names whichever of password or key holds the control character.
        expected.notice = VpnNotice{VpnNoticeKind::error_box, c.text};
        EXPECT_EQ(outcome, expected) << c.password << c.psk;
    }
    // The refusal comes before any nmcli run.
    EXPECT_TRUE(sandbox_->recorded_runs().empty()) << "nothing is started";
}

TEST_F(VpnOnNetworkManager, TheProfileBelongsToTheSignedInUserOnly) {
    fill("127.0.0.22", VPN_TYPE_PPTP, "ana", "owner-only");
    ASSERT_EQ(session_.connect_vpn().controls, true);
    // user:root limits the profile to root, the user these tests run as.
    ProcessResult shown = sandbox_->nmcli({"-t", "-f", "connection.permissions", "connection", "show", NAME});
    EXPECT_EQ(trim(shown.out), "connection.permissions:user:root") << shown.err;
}

TEST(VpnWithoutNetworkManager, ConnectingExplainsAndTheProbeAnswersFalse) {
    TempDir empty;
    // A PATH of one empty folder leaves no nmcli to find, which must give the no-nmcli notice and
    // a false probe rather than a failure.
    ScopedEnv path("PATH", empty.path().string());
    VpnSession session;
    session.form() = VpnForm{"10.0.0.1", VPN_TYPE_PPTP, "ana", "pw", "", false};
    VpnOutcome outcome = session.connect_vpn();
    VpnOutcome expected;
    expected.notice = VpnNotice{VpnNoticeKind::error_box, VPN_TEXT_NO_NMCLI};
    EXPECT_EQ(outcome, expected);
    EXPECT_FALSE(vpn_is_connected(VPN_CONNECTION_NAME));
}

TEST(VpnWithoutNetworkManager, ATimedOutStepEndsTheAttemptWithoutItsArguments) {
    TempDir bin;
    StandInPath path(bin.path());
    path.add("nmcli", "sleep 60");
    VpnRequest request{VPN_CONNECTION_NAME, "10.0.0.1", "pptp", "ana", "secret-pw", ""};
    VpnAttempt attempt = run_vpn_attempt(request);
    EXPECT_FALSE(attempt.dialled);
    ASSERT_TRUE(attempt.notice);
    EXPECT_EQ(attempt.notice->kind, VpnNoticeKind::error_box);
    EXPECT_EQ(attempt.notice->text, "Koneksi timeout: nmcli did not finish within 15 seconds");
}

}  // namespace
}  // namespace velmora::test
