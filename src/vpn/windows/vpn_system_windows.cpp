// The VPN on Windows: a per-user profile made by PowerShell's VPN cmdlets, dialled with the RAS
// API; the probe and the disconnection use rasdial, which then carries no secret.

#include <sstream>

#include "common/text_util.h"
#include "vpn/powershell_script.h"
#include "vpn/ras_dial.h"
#include "vpn/rasdial_status.h"
#include "vpn/vpn_system.h"
#include "vpn/vpn_texts.h"
#include "vpn/windows_vpn.h"

namespace velmora {

// Returns the muted status line shown while the Windows profile is being prepared; it always has a
// value, so a caller can show it without checking.
std::optional<VpnStatusLine> vpn_preparing_status() {
    return VpnStatusLine{VPN_TEXT_PREPARING_WINDOWS, VpnTone::muted};
}

// Sends the generated profile script to powershell.exe on standard input ("-Command -"), so the
// name, server and pre-shared key never appear on its command line. The call waits at most
// POWERSHELL_LIMIT.
ProcessResult configure_windows_vpn(const std::string& name, const std::string& server,
                                    const std::string& vpn_type, const std::string& psk) {
    return run_vpn_tool({"powershell.exe", "-NoProfile", "-NonInteractive", "-Command", "-"},
                        POWERSHELL_LIMIT,
                        powershell_stdin_input(windows_vpn_script(name, server, vpn_type, psk)));
}

// Works in three steps in this order: make the profile, dial it through the RAS API, then report
// the dial's code. Any failure before the dial returns at once with a status line and a notice and
// leaves dialled false.
VpnAttempt run_vpn_attempt(const VpnRequest& request) {
    VpnAttempt attempt;
    const VpnStatusLine profile_failed{VPN_TEXT_PROFILE_FAILED, VpnTone::red};
    ProcessResult made = configure_windows_vpn(request.name, request.server, request.type_word, request.psk);
    // A PowerShell that never started, or was stopped at its limit, has no usable exit code, so
    // tool_failure_text describes the failure before the exit code is read.
    if (!made.started || made.timed_out) {
        attempt.status = profile_failed;
        attempt.notice =
            VpnNotice{VpnNoticeKind::dialog, VPN_TEXT_CONFIGURE_FAILED +
                                                 tool_failure_text("powershell.exe", made, POWERSHELL_LIMIT)};
        return attempt;
    }
    if (made.exit_code != 0) {
        // Uses PowerShell's error stream first, then its output, then a fixed refusal text, so the
        // dialog always gives a reason.
        std::string detail = !made.err.empty()   ? made.err
                             : !made.out.empty() ? made.out
                                                 : VPN_TEXT_WINDOWS_REFUSED;
        attempt.status = profile_failed;
        attempt.notice = VpnNotice{VpnNoticeKind::dialog, VPN_TEXT_PROFILE_REFUSED + trim(detail)};
        return attempt;
    }
    RasDialOutcome dialled = dial_vpn_entry(request.name, request.user, request.password, RASDIAL_LIMIT);
    // The profile exists here but the dial did not run to the end. The status therefore falls back
    // to not connected and the reason appears in an error box: either the limit's count of seconds
    // or the dial's own error text.
    if (!dialled.started || dialled.timed_out) {
        attempt.status = VpnStatusLine{VPN_TEXT_NOT_CONNECTED, VpnTone::muted};
        std::string why = dialled.timed_out ? "the dial did not finish within " +
                                                  std::to_string(RASDIAL_LIMIT.count()) + " seconds"
                                            : dialled.error;
        attempt.notice = VpnNotice{VpnNoticeKind::error_box, VPN_TEXT_RASDIAL_FAILED + why};
        return attempt;
    }
    // The dial ran to the end, so the result takes the RAS code as its exit code. A code of 0
    // means connected, and any other code also gets an error text.
    attempt.dialled = true;
    attempt.result.started = true;
    attempt.result.exit_code = static_cast<int>(dialled.code);
    if (dialled.code != 0) {
        // In rasdial's own words, which the user may know from the command line.
        attempt.result.err = "Remote Access error " + std::to_string(dialled.code) + " - " + dialled.error;
    }
    return attempt;
}

// Plain rasdial lists the active connections, and the profile counts as connected when its name
// appears in that output.
bool vpn_is_connected(const std::string& name) {
    return rasdial_lists_connection(run_vpn_tool({"rasdial"}, PROBE_LIMIT), name);
}

// Disconnecting by name needs neither user nor password.
ProcessResult run_vpn_disconnect(const std::string& name) {
    return run_vpn_tool({"rasdial", name, "/disconnect"}, DISCONNECT_LIMIT);
}

}  // namespace velmora
