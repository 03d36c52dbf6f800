#pragma once
// The operating system's side of the VPN: creating the profile and connecting (a Linux and a Windows
// branch), the status probe and the disconnection. Each call blocks until its tools are done, so
// the window runs them off its own thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ui_event.h"
#include "platform/process.h"
#include "vpn/vpn_outcome.h"

namespace velmora {

// A validated form, as the tools receive it.
struct VpnRequest {
    std::string name;       // the profile
    std::string server;     // trimmed
    std::string type_word;  // "l2tp" or "pptp"
    std::string user;       // exactly as typed
    std::string password;
    std::string psk;
};

// How far an attempt got. When the connection step ran, `result` decides; otherwise the attempt
// ended early with the status line and the message to show.
struct VpnAttempt {
    bool dialled = false;
    ProcessResult result;
    std::optional<VpnStatusLine> status;
    std::optional<VpnNotice> notice;
};

// Time limits of the tools.
inline constexpr std::chrono::seconds NMCLI_CHANGE_LIMIT{15};
inline constexpr std::chrono::seconds NMCLI_UP_LIMIT{30};
inline constexpr std::chrono::seconds POWERSHELL_LIMIT{20};
inline constexpr std::chrono::seconds RASDIAL_LIMIT{30};
inline constexpr std::chrono::seconds PROBE_LIMIT{5};
inline constexpr std::chrono::seconds DISCONNECT_LIMIT{15};

// The status line to draw before the attempt starts (Windows: "Menyiapkan profil VPN Windows…").
std::optional<VpnStatusLine> vpn_preparing_status();

// Recreates the profile from the request and connects it.
VpnAttempt run_vpn_attempt(const VpnRequest& request);

// The status probe: whether the profile is connected. Never throws; every failure answers false.
bool vpn_is_connected(const std::string& name);

// The probe's worker: posts (vpn_status_state, vpn_is_connected(name)).
void post_vpn_status(const std::string& name, std::uint64_t asked_at, const Report& report);

// Takes the profile down (rasdial NAME /disconnect, nmcli connection down NAME).
ProcessResult run_vpn_disconnect(const std::string& name);

// One run of a system tool with its time limit, the input (if any) on its standard input.
ProcessResult run_vpn_tool(std::vector<std::string> argv, std::chrono::seconds limit,
                           std::optional<std::string> input = std::nullopt);

// Why a tool run failed at the system level: the system's reason it could not start, or for a time
// limit a sentence naming the program and the limit. Never an argument, which may hold a secret.
std::string tool_failure_text(const std::string& program, const ProcessResult& result,
                              std::chrono::seconds limit);

}  // namespace velmora
