// The VPN on Windows under Wine: what PowerShell and rasdial receive (recording stand-ins on the
// search path), how their answers are read, and the RAS dial behind its seam.
#include <gtest/gtest.h>

#include <windows.h>

#include "common/path_text.h"
#include "support/data_dir_fixture.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "support/test_child.h"
#include "vpn/powershell_script.h"
#include "vpn/ras_dial.h"
#include "vpn/vpn_session.h"
#include "vpn/vpn_texts.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// One call made to the replaced RAS dialer. The limit is kept in milliseconds so it can be
// compared as a number.
struct Dial {
    std::string entry, user, password;
    long long limit_ms = 0;
};

class VpnWindows : public DataDirTest {
  protected:
    // Copies the test child program under both tool names into bin, so running either tool runs
    // that child. The records variable points at records, where runs() reads back each run's .args
    // and .stdin files.
    VpnWindows() {
        fs::create_directories(root_ / L"bin");
        fs::create_directories(root_ / L"records");
        for (const wchar_t* tool : {L"powershell.exe", L"rasdial.exe"}) {
            fs::copy_file(test_child_program(), root_ / L"bin" / tool);
        }
        // PATH holds only bin, so removing a copy there makes that tool missing.
        path_ = std::make_unique<ScopedEnv>("PATH", path_to_text(root_ / L"bin"));
        records_ = std::make_unique<ScopedEnv>("VELMORA_STAND_IN_RECORDS", path_to_text(root_ / L"records"));
        // Replaces the RAS dial with a recorder that returns whatever dial_answer_ holds when
        // called.
        set_ras_dialer([this](const std::string& entry, const std::string& user, const std::string& password,
                              std::chrono::milliseconds limit) {
            dials_.push_back({entry, user, password, limit.count()});
            return dial_answer_;
        });
        session_.form() = VpnForm{" 10.0.0.7 ", VPN_TYPE_L2TP, "ana", "pa\xC3\x9F w", "o'clock", false};
    }
    // The dialer lambda captures this, so it is reset before the fixture goes away and cannot be
    // called afterwards.
    ~VpnWindows() override { set_ras_dialer(nullptr); }

    // The runs of one stand-in: its arguments and what it read, in order.
    struct Run {
        std::vector<std::string> args;
        std::string input;
    };
    // Takes the .args files whose names contain the tool and orders them by file name. It splits
    // each file into arguments and reads the .stdin file of the same base name.
    std::vector<Run> runs(const std::string& tool) const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root_ / L"records")) {
            std::string name = file_name_text(entry.path());
            if (name.size() > 5 && name.substr(name.size() - 5) == ".args" &&
                name.find(tool) != std::string::npos) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        std::vector<Run> out;
        for (const fs::path& file : files) {
            Run run;
            std::string bytes = read_file(file);
            // Each argument ends with a NUL byte. Text after the last NUL is not taken as an
            // argument.
            for (std::size_t begin = 0, end; (end = bytes.find('\0', begin)) != std::string::npos;
                 begin = end + 1) {
                run.args.push_back(bytes.substr(begin, end - begin));
            }
            // replace_extension changes the path it is called on, so it works on a copy and file
            // stays valid for later use.
            fs::path input = file;
            run.input = read_file(input.replace_extension(L".stdin"));
            out.push_back(run);
        }
        return out;
    }

    // Held through pointers so they are set in the constructor body, after bin and records exist.
    std::unique_ptr<ScopedEnv> path_;
    std::unique_ptr<ScopedEnv> records_;
    std::vector<Dial> dials_;
    // Starts default-constructed. Tests set it before connecting to choose what the dial reports.
    RasDialOutcome dial_answer_;
    VpnSession session_;
};

// The script goes in on standard input through "-Command -", so the key never appears in
// PowerShell's arguments. The login then goes only to the dialer, untrimmed, with a 30000 ms
// limit, and rasdial is never run.
TEST_F(VpnWindows, ProfileScriptGoesOnStandardInputAndTheDialCarriesTheLogin) {
    ASSERT_EQ(vpn_preparing_status(), (VpnStatusLine{VPN_TEXT_PREPARING_WINDOWS, VpnTone::muted}));
    VpnOutcome outcome = session_.connect_vpn();
    EXPECT_EQ(outcome.status,
              (VpnStatusLine{"Tersambung \xE2\x80\xA2 10.0.0.7 (Layer 2 Tunneling Protocol (L2TP/IPsec))",
                             VpnTone::green}));
    EXPECT_EQ(outcome.controls, true);

    std::vector<Run> shell = runs("powershell");
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0].args, (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command", "-"}));
    std::string script =
        "$ErrorActionPreference = 'Stop'; $name = 'velmora VPN'; Get-VpnConnection -Name $name -ErrorAction "
        "SilentlyContinue | Remove-VpnConnection -Force -ErrorAction Stop; foreach ($old in 'Corvix VPN', "
        "'ZOLMI "
        "Secure VPN') { Get-VpnConnection -Name $old -ErrorAction SilentlyContinue | Remove-VpnConnection "
        "-Force "
        "-ErrorAction SilentlyContinue }; Add-VpnConnection -Name 'velmora VPN' -ServerAddress '10.0.0.7' "
        "-TunnelType L2tp -L2tpPsk 'o''clock' -EncryptionLevel Required -AuthenticationMethod MSChapv2 "
        "-RememberCredential -Force | Out-Null; if (-not (Get-VpnConnection -Name $name -ErrorAction "
        "SilentlyContinue)) { throw 'Windows tidak dapat membuat profil VPN.' }";
    EXPECT_EQ(
        shell[0].input,
        "try { " + script + " } catch { [Console]::Error.WriteLine($_.Exception.Message); exit 1 }\n\n");

    ASSERT_EQ(dials_.size(), 1u);
    EXPECT_EQ(dials_[0].entry, VPN_CONNECTION_NAME);
    EXPECT_EQ(dials_[0].user, "ana");
    EXPECT_EQ(dials_[0].password, "pa\xC3\x9F w");
    EXPECT_EQ(dials_[0].limit_ms, 30000);
    EXPECT_TRUE(runs("rasdial").empty()) << "the password never goes to rasdial's command line";
}

// With PowerShell exiting 1, the dialog shows the profile text followed by trimmed standard error,
// else trimmed standard output, else Windows' generic refusal. The controls are left untouched.
TEST_F(VpnWindows, ProfileFailuresNameWhatWindowsSaid) {
    const VpnStatusLine failed{VPN_TEXT_PROFILE_FAILED, VpnTone::red};
    struct Case {
        const char* err;
        const char* out;
        std::string message;
    } cases[] = {
        {"Access denied\\n", "ignored", "Profil VPN tidak dapat dibuat.\n\nAccess denied"},
        {"", "  only output\\n", "Profil VPN tidak dapat dibuat.\n\nonly output"},
        {"", "", "Profil VPN tidak dapat dibuat.\n\nWindows menolak pembuatan profil VPN."},
    };
    ScopedEnv status("VELMORA_STAND_IN_POWERSHELL_EXIT", "1");
    for (const Case& c : cases) {
        ScopedEnv err("VELMORA_STAND_IN_POWERSHELL_ERR", std::string(c.err));
        ScopedEnv out("VELMORA_STAND_IN_POWERSHELL_OUT", std::string(c.out));
        VpnOutcome outcome = session_.connect_vpn();
        EXPECT_EQ(outcome.status, failed);
        EXPECT_EQ(outcome.notice, (VpnNotice{VpnNoticeKind::dialog, c.message}));
        EXPECT_EQ(outcome.controls, std::nullopt);
    }
    // When PowerShell cannot be started, the notice begins with the configure text and does not
    // contain the key.
    fs::remove(root_ / L"bin" / L"powershell.exe");
    VpnOutcome missing = session_.connect_vpn();
    EXPECT_EQ(missing.status, failed);
    ASSERT_TRUE(missing.notice);
    EXPECT_EQ(missing.notice->text.rfind(VPN_TEXT_CONFIGURE_FAILED, 0), 0u) << missing.notice->text;
    EXPECT_EQ(missing.notice->text.find("o'clock"), std::string::npos);
    EXPECT_TRUE(dials_.empty()) << "no dial without a profile";
}

// A dial that times out ends down with an error box naming the 30-second limit.
TEST_F(VpnWindows, DialFailures) {
    dial_answer_.timed_out = true;
    VpnOutcome late = session_.connect_vpn();
    EXPECT_EQ(late.status, (VpnStatusLine{VPN_TEXT_NOT_CONNECTED, VpnTone::muted}));
    EXPECT_EQ(late.notice,
              (VpnNotice{VpnNoticeKind::error_box,
                         "Gagal menjalankan rasdial: the dial did not finish within 30 seconds"}));

    // A dial error shows as "Remote Access error <code> - <text>". It turns the controls off and
    // clears the connected state set just before.
    dial_answer_ = RasDialOutcome{true, false, 691, "The remote connection was denied."};
    session_.set_connected(true);
    VpnOutcome denied = session_.connect_vpn();
    EXPECT_EQ(denied.status, (VpnStatusLine{VPN_TEXT_NOT_CONNECTED, VpnTone::muted}));
    EXPECT_EQ(denied.controls, false);
    EXPECT_EQ(denied.notice, (VpnNotice{VpnNoticeKind::error_box,
                                        "Remote Access error 691 - The remote connection was denied."}));
    EXPECT_FALSE(session_.was_connected());
}

// The probe runs rasdial with no arguments and reads its list. A missing rasdial counts as not
// connected.
TEST_F(VpnWindows, ProbeReadsRasdialsList) {
    struct Case {
        const char* out;
        const char* status;
        bool connected;
    } cases[] = {
        {"Connected to\\nvelmora VPN\\nCommand completed successfully.\\n", "0", true},
        {"Connected to\\nOffice VPN\\nCommand completed successfully.\\n", "0", false},
        {"No connections\\nCommand completed successfully.\\n", "0", false},
        {"Connected to\\nvelmora VPN\\n", "1", false},
    };
    for (const Case& c : cases) {
        ScopedEnv out("VELMORA_STAND_IN_RASDIAL_OUT", std::string(c.out));
        ScopedEnv status("VELMORA_STAND_IN_RASDIAL_EXIT", std::string(c.status));
        EXPECT_EQ(vpn_is_connected(VPN_CONNECTION_NAME), c.connected) << c.out;
    }
    for (const Run& run : runs("rasdial")) {
        EXPECT_TRUE(run.args.empty());
    }
    fs::remove(root_ / L"bin" / L"rasdial.exe");
    EXPECT_FALSE(vpn_is_connected(VPN_CONNECTION_NAME));
}

// Disconnecting runs rasdial with the connection name and /disconnect. When rasdial exits nonzero,
// its trimmed output becomes the error box text.
TEST_F(VpnWindows, DisconnectUsesRasdial) {
    session_.set_connected(true);
    VpnOutcome down = session_.disconnect_vpn(true);
    EXPECT_EQ(down.controls, false);
    EXPECT_TRUE(down.disconnect_explorer);
    ASSERT_EQ(runs("rasdial").size(), 1u);
    EXPECT_EQ(runs("rasdial")[0].args, (std::vector<std::string>{"velmora VPN", "/disconnect"}));

    ScopedEnv status("VELMORA_STAND_IN_RASDIAL_EXIT", "1");
    ScopedEnv out("VELMORA_STAND_IN_RASDIAL_OUT", "Remote Access error 623\\n");
    EXPECT_EQ(session_.disconnect_vpn(true).notice,
              (VpnNotice{VpnNoticeKind::error_box, "Remote Access error 623"}));
}

// Calls the real system dial, not the replacement. A missing entry ends within the 5-second limit
// with a nonzero code and some error text, not with a timeout.
TEST(RasDialWindows, TheSystemCallEndsWithAnErrorForAMissingEntry) {
    RasDialOutcome outcome =
        ras_dial("velmora VPN test entry that does not exist", "user", "password", std::chrono::seconds(5));
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_NE(outcome.code, 0u);
    EXPECT_FALSE(outcome.error.empty());
}

}  // namespace
}  // namespace velmora::test
