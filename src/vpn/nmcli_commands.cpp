/*
 * Builds what nmcli is given for the VPN profile and reads back its state. nmcli_add_arguments
 * creates the profile with the list from nmcli_vpn_data but no secrets. nmcli_secrets_input then
 * sets the secrets as editor commands. Both texts escape each user value through nmcli_list_value.
 * fits_edit_line tells whether a value can sit on an editor line at all. nmcli_state_is_activated
 * reads the status probe's output.
 */
#include "vpn/nmcli_commands.h"

#include <sstream>

#include "common/text_util.h"

namespace velmora {

std::string nmcli_list_value(const std::string& value) {
    std::string out;
    // first and last are npos when the value is empty or all blanks. Example: "  a b " gives
    // first=2, last=4, so indices 0, 1 and 5 are escaped and the inner blank is not.
    std::size_t first = value.find_first_not_of(" \t");
    std::size_t last = value.find_last_not_of(" \t");
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // The npos test is needed because an all-blank value has last == npos, so i > last is
        // never true; without it those blanks would go unescaped.
        bool edge_blank = (c == ' ' || c == '\t') && (first == std::string::npos || i < first || i > last);
        if (c == ',' || c == '\\' || edge_blank) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string nmcli_vpn_data(const std::string& server, const std::string& user, bool l2tp) {
    std::string data =
        "gateway=" + nmcli_list_value(server) + ",user=" + nmcli_list_value(user) + ",password-flags=0";
    if (l2tp) {
        data += ",ipsec-enabled=yes,ipsec-psk-flags=0";
    }
    return data;
}

std::vector<std::string> nmcli_add_arguments(const std::string& name, const std::string& type_word,
                                             const std::string& data, const std::string& owner) {
    std::vector<std::string> args = {"nmcli",   "connection", "add", "type",     "vpn", "vpn-type",
                                     type_word, "con-name",   name,  "vpn.data", data};
    if (!owner.empty()) {
        args.insert(args.end(), {"connection.permissions", "user:" + owner});
    }
    return args;
}

std::string nmcli_secrets_input(const std::string& password, const std::string& psk, bool l2tp) {
    std::string input = "set vpn.secrets password=" + nmcli_list_value(password) + ",\n";
    if (l2tp) {
        input += "set vpn.secrets ipsec-psk=" + nmcli_list_value(psk) + ",\n";
    }
    return input + "save persistent\nquit\n";
}

bool fits_edit_line(const std::string& value) {
    for (char c : value) {
        // The cast makes bytes at or above 0x80, such as UTF-8 sequences, pass. Only C0 controls
        // and DEL fail.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

bool nmcli_state_is_activated(const ProcessResult& result) {
    // A run that failed, timed out or exited non-zero counts as not activated without its output
    // being read.
    if (!result.started || result.timed_out || result.exit_code != 0) {
        return false;
    }
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::string state = to_lower_ascii(trim(line));
        // Only the end of the line is tested, so a field prefix before the state does not matter.
        // "activating" fails; "deactivated" ends with "activated" but is rejected by the second
        // test.
        if (ends_with_ci(state, "activated") && state.find("deactivat") == std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace velmora
