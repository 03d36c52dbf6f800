#pragma once
// The host rule of the secure browser: which host an address names, and whether it is blocked.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "browser/browser_settings.h"

namespace velmora {

// The host `url` names, in lower case, without user name or port (an IPv6 literal without its
// brackets); empty when it names none ("about:blank", "https://"). An address without a scheme is
// read as if "https://" stood before it. It is read as a browser would, so that none of the ways a
// browser still reaches a host slips past the check: blanks around it, a backslash as a path
// separator, "https:host" without slashes, percent-escapes in the host. Nothing when the host
// cannot be parsed (an unbalanced bracket, a bracketed text that is no IPv6 address).
std::optional<std::string> url_host(std::string_view url);

// True when `host` (lower case) is one of `blocked` or ends with a full stop followed by one. A full
// stop at the very end (the root of the name, which browsers accept) does not change the answer.
bool is_blocked_host(std::string_view host, std::span<const std::string_view> blocked = BLOCKED_DOMAINS);

}  // namespace velmora
