/*
 * Interprets the form's type value and checks the form, reporting the first problem found in the
 * order login, key, server.
 */
#include "vpn/vpn_form.h"

#include "common/text_util.h"
#include "vpn/ip_literal.h"
#include "vpn/vpn_texts.h"

namespace velmora {

bool is_l2tp(const std::string& type) {
    // rfind at position 0 is a prefix test. VPN_TYPE_L2TP matches it; any other value, an empty
    // one included, means PPTP.
    return type.rfind("Layer 2", 0) == 0;
}

std::string vpn_type_word(const std::string& type) {
    return is_l2tp(type) ? "l2tp" : "pptp";
}

std::optional<std::string> vpn_form_problem(const VpnForm& form) {
    if (trim(form.user).empty() || form.password.empty()) {
        return std::string(VPN_TEXT_LOGIN_REQUIRED);
    }
    if (is_l2tp(form.type) && form.psk.empty()) {
        return std::string(VPN_TEXT_PSK_REQUIRED);
    }
    // The server is trimmed before is_ip_literal judges it.
    if (!is_ip_literal(trim(form.server))) {
        return std::string(VPN_TEXT_BAD_SERVER);
    }
    return std::nullopt;
}

std::string vpn_connected_text(const VpnForm& form) {
    return std::string(VPN_TEXT_CONNECTED_PREFIX) + trim(form.server) + " (" + form.type + ")";
}

}  // namespace velmora
