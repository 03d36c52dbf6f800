#pragma once
// The VPN form as the user fills it in, and the rules it must pass before anything is started.

#include <optional>
#include <string>

namespace velmora {

// The operating system's VPN profile, kept under this name for the program's lifetime.
inline constexpr const char* VPN_CONNECTION_NAME = "velmora VPN";
// Profiles left by earlier versions of the product, removed whenever the profile is created.
inline constexpr const char* LEGACY_VPN_NAMES[] = {"Corvix VPN", "ZOLMI Secure VPN"};

inline constexpr const char* VPN_TYPE_PPTP = "Point-to-Point Tunneling Protocol (PPTP)";
inline constexpr const char* VPN_TYPE_L2TP = "Layer 2 Tunneling Protocol (L2TP/IPsec)";

struct VpnForm {
    std::string server;
    std::string type = VPN_TYPE_PPTP;
    std::string user;
    std::string password;
    std::string psk;
    bool remember = false;
};

// L2TP/IPsec when the type value begins with "Layer 2", else PPTP.
bool is_l2tp(const std::string& type);
// The word the system tools take: "l2tp" or "pptp".
std::string vpn_type_word(const std::string& type);

// The message for the VPN dialog when the form cannot be used, or nothing. The user name is trimmed
// for the emptiness test only; the password and key are never trimmed.
std::optional<std::string> vpn_form_problem(const VpnForm& form);

// "Tersambung • {server} ({type})", the server trimmed.
std::string vpn_connected_text(const VpnForm& form);

}  // namespace velmora
