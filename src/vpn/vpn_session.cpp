/*
 * Keeps the VPN page's state: the form, the last known connection and a counter of state changes.
 * It turns each operation's result into a VpnOutcome. Connecting runs begin_connect, then
 * run_vpn_attempt on a worker, then finish_connect; disconnecting passes run_vpn_disconnect's
 * result to finish_disconnect. Probe answers go through apply_vpn_status, which compares their
 * asked_at with the counter. The login is read with saved_credentials and written with
 * remember_credentials under the key "vpn".
 */
#include "vpn/vpn_session.h"

#include "common/text_util.h"
#include "storage/secrets.h"
#include "vpn/vpn_texts.h"

namespace velmora {
namespace {

const VpnStatusLine NOT_CONNECTED{VPN_TEXT_NOT_CONNECTED, VpnTone::muted};

VpnNotice error_box(const ProcessResult& result, const char* fallback) {
    // Standard error is preferred, then standard output, then the fallback. A text that is blank
    // after trimming also falls back.
    std::string text = !result.err.empty() ? result.err : !result.out.empty() ? result.out : fallback;
    text = trim(text);
    return {VpnNoticeKind::error_box, text.empty() ? fallback : text};
}

}  // namespace

VpnSession::VpnSession(std::string connection_name) : connection_name_(std::move(connection_name)) {}

void VpnSession::load_remembered() {
    if (remembered_loaded_) {
        return;
    }
    remembered_loaded_ = true;
    CredentialFields saved = saved_credentials("vpn");
    form_.server = credential_field(saved, "server");
    std::string type = credential_field(saved, "type");
    form_.type = type.empty() ? VPN_TYPE_PPTP : type;
    form_.user = credential_field(saved, "user");
    form_.password = credential_field(saved, "password");
    form_.psk = credential_field(saved, "psk");
    // The remember box starts ticked whenever any saved field came back.
    form_.remember = !saved.empty();
}

VpnOutcome VpnSession::page_state() const {
    VpnOutcome outcome;
    if (was_connected_) {
        outcome.status = VpnStatusLine{vpn_connected_text(form_), VpnTone::green};
        outcome.controls = true;
    } else {
        outcome.status = NOT_CONNECTED;
    }
    return outcome;
}

VpnSession::Start VpnSession::begin_connect() const {
    Start start;
    if (auto problem = vpn_form_problem(form_)) {
        start.refused = VpnOutcome{};
        start.refused->notice = VpnNotice{VpnNoticeKind::dialog, *problem};
        return start;
    }
    // The server is trimmed here; the user, password and key are passed exactly as typed.
    start.request = {connection_name_, trim(form_.server), vpn_type_word(form_.type),
                     form_.user,       form_.password,     form_.psk};
    return start;
}

VpnOutcome VpnSession::finish_connect(const VpnAttempt& attempt) {
    VpnOutcome outcome;
    // An attempt that ended before dialling leaves the counter, the connection state and the
    // controls untouched.
    if (!attempt.dialled) {
        outcome.status = attempt.status;
        outcome.notice = attempt.notice;
        return outcome;
    }
    // Every dialled attempt, whether it succeeds or fails, raises the counter, so a probe asked
    // before it is ignored. Example: a probe asked at 3 answers after a connect raised the counter
    // to 4 and changes nothing.
    ++state_changes_;
    if (attempt.result.exit_code == 0) {
        // The login is stored or cleared only after a successful connection.
        vpn_remember_changed();
        was_connected_ = true;
        outcome.status = VpnStatusLine{vpn_connected_text(form_), VpnTone::green};
        outcome.controls = true;
    } else {
        was_connected_ = false;
        outcome.status = NOT_CONNECTED;
        outcome.controls = false;
        outcome.notice = error_box(attempt.result, VPN_TEXT_CONNECT_FAILED);
    }
    return outcome;
}

VpnOutcome VpnSession::connect_vpn() {
    Start start = begin_connect();
    if (start.refused) {
        return *start.refused;
    }
    return finish_connect(run_vpn_attempt(start.request));
}

VpnOutcome VpnSession::finish_disconnect(const ProcessResult& result) {
    VpnOutcome outcome;
    // A tool that did not start or timed out yields an empty outcome: no state change, no counter
    // increment and no message.
    if (!result.started || result.timed_out) {
        return outcome;
    }
    if (result.exit_code == 0) {
        ++state_changes_;
        was_connected_ = false;
        outcome.status = NOT_CONNECTED;
        outcome.controls = false;
        outcome.disconnect_explorer = true;
    } else {
        outcome.notice = error_box(result, VPN_TEXT_DISCONNECT_FAILED);
    }
    return outcome;
}

VpnOutcome VpnSession::disconnect_vpn(bool button_enabled) {
    if (!button_enabled) {
        return {};
    }
    return finish_disconnect(run_vpn_disconnect(connection_name_));
}

VpnOutcome VpnSession::apply_vpn_status(bool connected, bool page_shown,
                                        std::optional<std::uint64_t> asked_at) {
    // Without asked_at the answer is always applied.
    if (asked_at && *asked_at != state_changes_) {
        return {};
    }
    // dropped is true only on a change from connected to not connected. When the page is hidden,
    // only the rail's dot is set and the explorer is not disconnected.
    bool dropped = was_connected_ && !connected;
    was_connected_ = connected;
    VpnOutcome outcome;
    if (!page_shown) {
        outcome.nav_connection = connected;
        return outcome;
    }
    outcome.controls = connected;
    if (connected) {
        outcome.status = VpnStatusLine{vpn_connected_text(form_), VpnTone::green};
    } else {
        outcome.status = NOT_CONNECTED;
        outcome.disconnect_explorer = dropped;
    }
    return outcome;
}

void VpnSession::vpn_remember_changed() const {
    if (!form_.remember) {
        // An empty field list forgets the stored login.
        remember_credentials("vpn", {});
        return;
    }
    remember_credentials("vpn", {{"server", trim(form_.server)},
                                 {"type", form_.type},
                                 {"user", trim(form_.user)},
                                 {"password", form_.password},
                                 {"psk", form_.psk}});
}

}  // namespace velmora
