// The VPN's rules that need no system: the form's checks, the address test, what nmcli and
// PowerShell are handed, and how the probes read the tools' answers.
#include <gtest/gtest.h>

#include "vpn/ip_literal.h"
#include "vpn/nmcli_commands.h"
#include "vpn/powershell_script.h"
#include "vpn/rasdial_status.h"
#include "vpn/vpn_form.h"
#include "vpn/vpn_texts.h"

namespace velmora {
namespace {

// Each case is checked on its own, and the input is streamed into the failure message so a wrong
// answer names its text. The table pins the accepted forms. A dotted quad needs exactly four parts
// from 0 to 255 with no leading zero and no sign. IPv6 allows a single "::" run, at most eight
// groups of up to four hex digits, and a dotted quad only as the final part. Zone ids, brackets,
// host names and the empty string are refused.
TEST(VpnRules, ServerAddressMustBeAnIpLiteral) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"0.0.0.0", true},
        {"10.0.0.1", true},
        {"255.255.255.255", true},
        {"192.168.1.10", true},
        {"256.1.1.1", false},
        {"1.2.3.256", false},
        {"010.0.0.1", false},  // leading zero
        {"10.0.0.01", false},
        {"10.00.0.1", false},
        {"1.2.3", false},  // three parts
        {"1.2.3.4.5", false},
        {"1.2..4", false},
        {"1.2.3.", false},
        {"+1.2.3.4", false},
        {" 1.2.3.4", false},  // trimmed before the test, not by it
        {"1.2.3.4a", false},
        {"::1", true},
        {"::", true},
        {"fe80::1", true},
        {"2001:db8::8a2e:370:7334", true},
        {"2001:0db8:0000:0000:0000:ff00:0042:8329", true},
        {"::ffff:192.0.2.1", true},
        {"64:ff9b::192.0.2.33", true},
        {"1:2:3:4:5:6:7:8", true},
        {"1:2:3:4:5:6:7::", true},
        {"1:2:3:4:5:6:7:8:9", false},
        {"1:2:3:4:5:6:7", false},
        {"1::2::3", false},
        {"1:::2", false},
        {":1::2", false},
        {"12345::1", false},
        {"g::1", false},
        {"fe80::1%eth0", false},  // a zone id
        {"[::1]", false},         // brackets
        {"::ffff:192.0.2.256", false},
        {"::192.0.2.1:1", false},
        {"vpn.example.com", false},  // host names
        {"localhost", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_ip_literal(c.text), c.valid) << c.text;
    }
}

// The cases fix which problem wins when several apply. A blank user or an empty password is
// reported before a missing key or a bad server; the "host" PPTP case reports the login. A missing
// L2TP key is reported before a bad server; the "host" L2TP case reports the key. The user is
// judged after trimming, but the password and key are not, so blanks count as a value there. The
// server is trimmed first, so surrounding spaces and tabs still pass.
TEST(VpnRules, FormProblemsInTheirOrder) {
    struct Case {
        VpnForm form;
        const char* problem;  // nullptr: the form can be used
    } cases[] = {
        {{"10.0.0.1", VPN_TYPE_PPTP, "ana", "pw", "", false}, nullptr},
        {{" 10.0.0.1\t", VPN_TYPE_PPTP, "ana", "pw", "", false}, nullptr},
        {{"10.0.0.1", VPN_TYPE_PPTP, "   ", "pw", "", false}, VPN_TEXT_LOGIN_REQUIRED},
        {{"10.0.0.1", VPN_TYPE_PPTP, "ana", "", "", false}, VPN_TEXT_LOGIN_REQUIRED},
        {{"10.0.0.1", VPN_TYPE_PPTP, "ana", "   ", "", false}, nullptr},  // blanks are a password
        {{"host", VPN_TYPE_PPTP, "", "", "", false}, VPN_TEXT_LOGIN_REQUIRED},
        {{"10.0.0.1", VPN_TYPE_L2TP, "ana", "pw", "", false}, VPN_TEXT_PSK_REQUIRED},
        {{"host", VPN_TYPE_L2TP, "ana", "pw", "", false}, VPN_TEXT_PSK_REQUIRED},
        {{"10.0.0.1", VPN_TYPE_L2TP, "ana", "pw", " ", false}, nullptr},
        {{"vpn.example.com", VPN_TYPE_PPTP, "ana", "pw", "", false}, VPN_TEXT_BAD_SERVER},
        {{"010.0.0.1", VPN_TYPE_L2TP, "ana", "pw", "k", false}, VPN_TEXT_BAD_SERVER},
        {{"", VPN_TYPE_PPTP, "ana", "pw", "", false}, VPN_TEXT_BAD_SERVER},
    };
    for (const Case& c : cases) {
        // value_or("none") and the ternary map an absent problem and a null expectation onto the
        // same word, so both sides compare as plain strings.
        auto problem = vpn_form_problem(c.form);
        EXPECT_EQ(problem.value_or("none"), c.problem ? c.problem : "none")
            << c.form.server << "|" << c.form.user << "|" << c.form.password;
    }
    // Texts other than the constants still map to a word. One starting like the L2TP label gives
    // l2tp, and an empty type falls back to pptp.
    EXPECT_EQ(vpn_type_word(VPN_TYPE_L2TP), "l2tp");
    EXPECT_EQ(vpn_type_word(VPN_TYPE_PPTP), "pptp");
    EXPECT_EQ(vpn_type_word("Layer 2 anything"), "l2tp");
    EXPECT_EQ(vpn_type_word(""), "pptp");
    // The connected text trims the server, so " ::1 " is shown as "::1", followed by the full L2TP
    // label in parentheses.
    EXPECT_EQ(vpn_connected_text({" ::1 ", VPN_TYPE_L2TP, "", "", "", false}),
              "Tersambung \xE2\x80\xA2 ::1 (Layer 2 Tunneling Protocol (L2TP/IPsec))");
}

TEST(VpnRules, NmcliValuesAreEscapedAndSecretsStayOffTheCommandLine) {
    struct Case {
        const char* value;
        const char* escaped;
    } cases[] = {
        {"plain", "plain"},     {"a,b", "a\\,b"},
        {"k=v", "k=v"},         {"back\\slash", "back\\\\slash"},
        {" lead", "\\ lead"},   {"trail  ", "trail\\ \\ "},
        {"in side", "in side"}, {"\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nmcli_list_value(c.value), c.escaped) << c.value;
    }
    // The vpn.data text holds only the gateway, the escaped user and password-flags=0, and never
    // the password itself. The two ipsec entries are appended only when the third argument is
    // true.
    EXPECT_EQ(nmcli_vpn_data("10.0.0.1", "a,b", false), "gateway=10.0.0.1,user=a\\,b,password-flags=0");
    EXPECT_EQ(nmcli_vpn_data("::1", "u", true),
              "gateway=::1,user=u,password-flags=0,ipsec-enabled=yes,ipsec-psk-flags=0");
    // Secrets are written as editor input instead. Each "set vpn.secrets" value is escaped and
    // ends with a comma, so "k\" becomes "k\\,". The lines then end with "save persistent" and
    // "quit". With the flag false, the key argument is dropped entirely.
    EXPECT_EQ(nmcli_secrets_input("p,w", "k\\", true),
              "set vpn.secrets password=p\\,w,\nset vpn.secrets ipsec-psk=k\\\\,\nsave persistent\nquit\n");
    EXPECT_EQ(nmcli_secrets_input("pw", "unused", false),
              "set vpn.secrets password=pw,\nsave persistent\nquit\n");
    // Because secrets travel as lines of editor input, a newline or carriage return would end a
    // set command early. fits_edit_line refuses those, and also tab and DEL, while accepting
    // UTF-8, commas, '=' and backslashes.
    EXPECT_TRUE(fits_edit_line("any \xC3\xA9 text, with = and \\"));
    for (const char* bad : {"a\nb", "a\rb", "a\tb", "\x7f"}) {
        EXPECT_FALSE(fits_edit_line(bad)) << bad;
    }
}

// The probe is true only for exit code 0 with a state of exactly "activated", compared without
// regard to case and after trimming. "activating" and "deactivated" do not count, and empty
// output, which nmcli gives for an inactive connection, means down.
TEST(VpnRules, NmcliProbeCountsOnlyTheActivatedState) {
    struct Case {
        int status;
        const char* out;
        bool connected;
    } cases[] = {
        {0, "GENERAL.STATE:activated\n", true},
        {0, "  GENERAL.STATE:ACTIVATED  \n", true},
        {0, "", false},  // inactive: no output at all
        {0, "GENERAL.STATE:activating\n", false},
        {0, "GENERAL.STATE:deactivated\n", false},
        {0, "GENERAL.STATE:deactivating\n", false},
        {10, "GENERAL.STATE:activated\n", false},
    };
    for (const Case& c : cases) {
        ProcessResult r;
        r.started = true;
        r.exit_code = c.status;
        r.out = c.out;
        EXPECT_EQ(nmcli_state_is_activated(r), c.connected) << c.out;
    }
    // The run timed out even though its exit code is 0 and its output says activated. The timeout
    // flag must therefore be checked on its own, not through the exit code.
    ProcessResult timed_out;
    timed_out.started = true;
    timed_out.timed_out = true;
    timed_out.exit_code = 0;
    timed_out.out = "GENERAL.STATE:activated\n";
    EXPECT_FALSE(nmcli_state_is_activated(timed_out));
}

// The profile name must match a whole listed line, compared without regard to case and after
// trimming, so "velmora VPN 2" and another VPN's line do not count. A nonzero exit, or any text on
// standard error, means not connected even when the name is listed.
TEST(VpnRules, RasdialProbeNeedsOurProfileListed) {
    struct Case {
        int status;
        const char* out;
        const char* err;
        bool connected;
    } cases[] = {
        {0, "Connected to\nvelmora VPN\nCommand completed successfully.\n", "", true},
        {0, "Connected to\n  VELMORA vpn  \nCommand completed successfully.\n", "", true},
        {0, "Connected to\nOffice VPN\nCommand completed successfully.\n", "", false},  // another VPN up
        {0, "No connections\nCommand completed successfully.\n", "", false},
        {0, "Connected to\nvelmora VPN\n", "Not connected", false},
        {1, "Connected to\nvelmora VPN\n", "", false},
        {0, "Connected to\nvelmora VPN 2\n", "", false},
    };
    for (const Case& c : cases) {
        ProcessResult r;
        r.started = true;
        r.exit_code = c.status;
        r.out = c.out;
        r.err = c.err;
        EXPECT_EQ(rasdial_lists_connection(r, VPN_CONNECTION_NAME), c.connected) << c.out << c.err;
    }
}

TEST(VpnRules, PowerShellScriptQuotesEveryValue) {
    // powershell_literal wraps the text in single quotes and doubles each embedded quote. An empty
    // value still yields a quoted empty literal.
    EXPECT_EQ(powershell_literal("it's"), "'it''s'");
    EXPECT_EQ(powershell_literal(""), "''");
    // Printable ASCII gives the same plain literal as powershell_literal. Otherwise the result is
    // a parenthesised sum that starts with '' and joins quoted ASCII runs with [char] codes in
    // UTF-16. A newline therefore becomes 0x000A, and a four-byte UTF-8 sequence becomes two codes
    // forming a surrogate pair.
    EXPECT_EQ(powershell_text("a'b"), "'a''b'");
    // Non-ASCII and control characters travel as character codes.
    EXPECT_EQ(powershell_text("\xC3\xA9'x\n\xF0\x9F\x94\x91"),
              "('' + [char]0x00E9 + '''x' + [char]0x000A + [char]0xD83D + [char]0xDD11)");

    // Every script starts the same way. It makes errors stop the script, then removes any existing
    // profile of the connection name; a failure there stops the script. It then quietly removes
    // profiles under two other names.
    std::string common =
        "$ErrorActionPreference = 'Stop'; $name = 'velmora VPN'; Get-VpnConnection -Name $name -ErrorAction "
        "SilentlyContinue | Remove-VpnConnection -Force -ErrorAction Stop; foreach ($old in 'Corvix VPN', "
        "'ZOLMI "
        "Secure VPN') { Get-VpnConnection -Name $old -ErrorAction SilentlyContinue | Remove-VpnConnection "
        "-Force "
        "-ErrorAction SilentlyContinue }; ";
    // After the add, the script throws when the profile still cannot be found. An add that fails
    // without raising an error is therefore still reported.
    std::string check =
        "; if (-not (Get-VpnConnection -Name $name -ErrorAction SilentlyContinue)) { throw 'Windows tidak "
        "dapat "
        "membuat profil VPN.' }";
    // The L2TP form adds the key through powershell_literal ('o''clock') and requires encryption.
    EXPECT_EQ(windows_vpn_script(VPN_CONNECTION_NAME, "10.0.0.1", "l2tp", "o'clock"),
              common +
                  "Add-VpnConnection -Name 'velmora VPN' -ServerAddress '10.0.0.1' -TunnelType L2tp -L2tpPsk "
                  "'o''clock' -EncryptionLevel Required -AuthenticationMethod MSChapv2 -RememberCredential "
                  "-Force | "
                  "Out-Null" +
                  check);
    // The PPTP form drops the key argument and makes encryption optional.
    EXPECT_EQ(
        windows_vpn_script(VPN_CONNECTION_NAME, "::1", "pptp", "ignored"),
        common +
            "Add-VpnConnection -Name 'velmora VPN' -ServerAddress '::1' -TunnelType Pptp -EncryptionLevel "
            "Optional -AuthenticationMethod MSChapv2 -RememberCredential -Force | Out-Null" +
            check);
    // The script is wrapped so that any error is written to standard error and the process exits
    // with 1. The caller can then read the message and the status.
    EXPECT_EQ(powershell_stdin_input("X"),
              "try { X } catch { [Console]::Error.WriteLine($_.Exception.Message); exit 1 }\n\n");
}

}  // namespace
}  // namespace velmora
