#pragma once
// The secure browser's domain block: values an installation supplies.

#include <algorithm>
#include <array>
#include <string_view>

namespace velmora {

// Advertising and spam networks, in lower case. A host is blocked when it is one of them or a
// sub-domain of one.
inline constexpr std::array<std::string_view, 7> BLOCKED_DOMAINS = {
    "doubleclick.net", "googlesyndication.com", "adnxs.com", "taboola.com", "outbrain.com",
    "popads.net",      "propellerads.com",
};

// The part of the block list that Chrome and Edge also resolve to an unroutable address, in the
// order of their rule.
inline constexpr std::array<std::string_view, 4> RESOLVER_DOMAINS = {
    "doubleclick.net",
    "googlesyndication.com",
    "adnxs.com",
    "popads.net",
};

static_assert(std::ranges::all_of(RESOLVER_DOMAINS,
                                  [](std::string_view domain) {
                                      return std::ranges::find(BLOCKED_DOMAINS, domain) !=
                                             BLOCKED_DOMAINS.end();
                                  }),
              "every resolved domain is also blocked");

}  // namespace velmora
