#pragma once
// The VPN's state for the window's lifetime, and the operations the VPN page calls. The page owns
// no logic: it shows the form held here, calls these operations and draws the VpnOutcome each
// returns. Everything here runs on the window's thread except the two blocking steps that the
// window hands to a worker: run_vpn_attempt (from begin_connect's request) and run_vpn_disconnect.

#include <cstdint>
#include <optional>
#include <string>

#include "vpn/vpn_form.h"
#include "vpn/vpn_outcome.h"
#include "vpn/vpn_system.h"

namespace velmora {

class VpnSession {
  public:
    explicit VpnSession(std::string connection_name = VPN_CONNECTION_NAME);

    const std::string& connection_name() const { return connection_name_; }

    // The form the page shows and edits; it lives as long as the window.
    VpnForm& form() { return form_; }
    const VpnForm& form() const { return form_; }

    // Fills the form from the remembered login, once (the page's first build); later calls keep the
    // form as the user left it.
    void load_remembered();
    bool remembered_loaded() const { return remembered_loaded_; }

    // The last known connection state (false at start).
    bool was_connected() const { return was_connected_; }
    // Recorded by the page's set_vpn_connection_controls.
    void set_connected(bool connected) { was_connected_ = connected; }

    // What the page shows when it is built: "Tersambung • ..." in green with the connected controls
    // when the last known state is connected, else "Belum tersambung".
    VpnOutcome page_state() const;

    // Connecting, in three steps. begin_connect validates the form: a problem comes back as the
    // outcome to show, and nothing is started. Otherwise it gives the request for run_vpn_attempt,
    // after drawing vpn_preparing_status() where there is one; finish_connect applies the attempt
    // (remembering the login after a successful connection).
    struct Start {
        std::optional<VpnOutcome> refused;
        VpnRequest request;
    };
    Start begin_connect() const;
    VpnOutcome finish_connect(const VpnAttempt& attempt);
    // All three on this thread, for callers that may block.
    VpnOutcome connect_vpn();

    // Disconnecting: nothing while the disconnect button is missing or disabled; the window runs
    // run_vpn_disconnect(connection_name()) and hands its result to finish_disconnect.
    VpnOutcome finish_disconnect(const ProcessResult& result);
    VpnOutcome disconnect_vpn(bool button_enabled);

    // The probe's answer, as the event drain delivers it. A probe asked before the last connect or
    // disconnect (`asked_at` older than state_changes()) changes nothing: its answer is out of date.
    VpnOutcome apply_vpn_status(bool connected, bool page_shown, std::optional<std::uint64_t> asked_at = {});
    std::uint64_t state_changes() const { return state_changes_; }

    // Stores the login (remember box ticked) or forgets it (cleared), at once.
    void vpn_remember_changed() const;

  private:
    std::string connection_name_;
    VpnForm form_;
    bool remembered_loaded_ = false;
    bool was_connected_ = false;
    std::uint64_t state_changes_ = 0;
};

}  // namespace velmora
