// The VPN on Linux: a NetworkManager connection driven with nmcli.

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "common/text_util.h"
#include "platform/find_executable.h"
#include "platform/private_temp.h"
#include "vpn/nmcli_commands.h"
#include "vpn/vpn_form.h"
#include "vpn/vpn_system.h"
#include "vpn/vpn_texts.h"

namespace velmora {
namespace {

VpnAttempt ended(VpnNoticeKind kind, std::string text) {
    VpnAttempt attempt;
    attempt.notice = VpnNotice{kind, std::move(text)};
    return attempt;
}

// The signed-in user's name, or "" when the system does not know it.
std::string signed_in_user() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return {};
    }
    return found->pw_name;
}

// nmcli's editor appends every command it reads, secrets included, to $HOME/.nmcli-history. It runs
// with a HOME of its own: a 0700 folder in the private temporary folder, removed with the history
// when the run ends (a time-out included), and the editor is killed should the program end first.
ProcessResult run_secrets_editor(const std::string& name, const std::string& input) {
    ProcessResult failed;
    failed.error = "cannot create a private folder for nmcli";
    std::string pattern;
    try {
        pattern = path_arg(private_temp_dir() / "nmcli-home-XXXXXX");
    } catch (const std::filesystem::filesystem_error&) {
        return failed;
    }
    if (!::mkdtemp(pattern.data())) {
        return failed;
    }
    struct RemoveFolder {
        std::filesystem::path path;
        ~RemoveFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } home{pattern};
    ProcessOptions options;
    options.argv = {"nmcli", "connection", "edit", name};
    options.input = input;
    options.env["HOME"] = pattern;
    options.end_with_caller = true;
    options.timeout = NMCLI_CHANGE_LIMIT;
    return run_process(options);
}

}  // namespace

std::optional<VpnStatusLine> vpn_preparing_status() {
    return std::nullopt;
}

VpnAttempt run_vpn_attempt(const VpnRequest& request) {
    if (!find_executable("nmcli")) {
        return ended(VpnNoticeKind::error_box, VPN_TEXT_NO_NMCLI);
    }
    bool l2tp = request.type_word == "l2tp";
    // The secrets travel as lines of the edit commands, where a control character cannot be sent.
    if (!fits_edit_line(request.password)) {
        return ended(VpnNoticeKind::error_box, VPN_TEXT_PASSWORD_CONTROL);
    }
    if (l2tp && !fits_edit_line(request.psk)) {
        return ended(VpnNoticeKind::error_box, VPN_TEXT_PSK_CONTROL);
    }
    auto timed_out = [](const ProcessResult& r, std::chrono::seconds limit) {
        return r.timed_out
                   ? std::optional<VpnAttempt>(ended(VpnNoticeKind::error_box,
                                                     VPN_TEXT_TIMEOUT + tool_failure_text("nmcli", r, limit)))
                   : std::nullopt;
    };
    std::vector<std::string> names = {request.name};
    names.insert(names.end(), std::begin(LEGACY_VPN_NAMES), std::end(LEGACY_VPN_NAMES));
    // A missing connection is the normal case, so only a time limit ends the attempt here.
    for (const std::string& name : names) {
        if (auto end = timed_out(run_vpn_tool({"nmcli", "connection", "delete", name}, NMCLI_CHANGE_LIMIT),
                                 NMCLI_CHANGE_LIMIT)) {
            return *end;
        }
    }
    std::string data = nmcli_vpn_data(request.server, request.user, l2tp);
    if (auto end = timed_out(
            run_vpn_tool(nmcli_add_arguments(request.name, request.type_word, data, signed_in_user()),
                         NMCLI_CHANGE_LIMIT),
            NMCLI_CHANGE_LIMIT)) {
        return *end;
    }
    // A profile that could not be made or given its secrets shows up when it is brought up.
    if (auto end = timed_out(
            run_secrets_editor(request.name, nmcli_secrets_input(request.password, request.psk, l2tp)),
            NMCLI_CHANGE_LIMIT)) {
        return *end;
    }
    ProcessResult up = run_vpn_tool({"nmcli", "connection", "up", request.name}, NMCLI_UP_LIMIT);
    if (auto end = timed_out(up, NMCLI_UP_LIMIT)) {
        return *end;
    }
    VpnAttempt attempt;
    attempt.dialled = true;
    attempt.result = std::move(up);
    if (!attempt.result.started) {
        attempt.result.err = attempt.result.error;
    }
    return attempt;
}

bool vpn_is_connected(const std::string& name) {
    if (!find_executable("nmcli")) {
        return false;
    }
    return nmcli_state_is_activated(
        run_vpn_tool({"nmcli", "-t", "-f", "GENERAL.STATE", "connection", "show", name}, PROBE_LIMIT));
}

ProcessResult run_vpn_disconnect(const std::string& name) {
    return run_vpn_tool({"nmcli", "connection", "down", name}, DISCONNECT_LIMIT);
}

}  // namespace velmora
