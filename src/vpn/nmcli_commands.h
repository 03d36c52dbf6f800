#pragma once
// What the program hands nmcli for the VPN profile. Secrets never go on a command line, where every
// user's processes can read them: the profile is created without them and they are set through
// `nmcli connection edit`, which reads its commands from standard input.

#include <string>
#include <vector>

#include "platform/process.h"

namespace velmora {

// A value for a "key=value, ..." list of nmcli (vpn.data, vpn.secrets): a comma and a backslash
// are escaped with a backslash, and so are leading and trailing blanks, which nmcli would drop.
std::string nmcli_list_value(const std::string& value);

// vpn.data for the profile: the gateway, the user name exactly as typed, and the secret flags at 0
// so that NetworkManager keeps the secrets itself (root-only keyfile); for L2TP also IPsec on.
std::string nmcli_vpn_data(const std::string& server, const std::string& user, bool l2tp);

// The profile belongs to `owner` (connection.permissions "user:{owner}"), so no other local user
// can bring it up with its stored secrets; an empty owner leaves it open to all.
std::vector<std::string> nmcli_add_arguments(const std::string& name, const std::string& type_word,
                                             const std::string& data, const std::string& owner);

// The commands `nmcli connection edit NAME` reads: the password (and for L2TP the pre-shared key),
// saving and leaving. The editor strips the blanks at the end of a line, so each value ends with the
// list's separator, which keeps an escaped trailing blank.
std::string nmcli_secrets_input(const std::string& password, const std::string& psk, bool l2tp);

// Whether a text can go into the edit commands, which nmcli reads as edited lines: a control
// character (a line break, a tab) would end the command or act as an editing key.
bool fits_edit_line(const std::string& value);

// The status probe's rule for `nmcli -t -f GENERAL.STATE connection show NAME`: status 0 and a line
// ending with "activated" that is not a "deactivat..." state.
bool nmcli_state_is_activated(const ProcessResult& result);

}  // namespace velmora
