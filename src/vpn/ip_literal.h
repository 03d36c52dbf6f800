#pragma once

#include <string_view>

namespace velmora {

// A literal IPv4 address (four decimal numbers 0 to 255 joined by dots, none with a leading zero) or
// a literal IPv6 address (no brackets, no zone id). Host names are not addresses.
bool is_ip_literal(std::string_view text);
bool is_ipv4_literal(std::string_view text);
bool is_ipv6_literal(std::string_view text);

}  // namespace velmora
