#pragma once
// Dialling the Windows profile with the RAS API, so that the password travels in the call's own
// parameters instead of on rasdial's command line. Behind a seam: tests put a recording dialler in
// its place, since Wine has no VPN to dial.

#include <chrono>
#include <functional>
#include <string>

namespace velmora {

struct RasDialOutcome {
    bool started = true;     // false: the dial could not be begun at all (`error` says why)
    bool timed_out = false;  // hung up after the time limit
    unsigned long code = 0;  // 0 connected, else the RAS error code
    std::string error;       // the system's text for `code`, or why it could not start
};

using RasDialer = std::function<RasDialOutcome(const std::string& entry, const std::string& user,
                                               const std::string& password, std::chrono::milliseconds limit)>;

// RasDialW on the current user's phone book entry; after `limit` the call is hung up (RasHangUpW).
RasDialOutcome ras_dial(const std::string& entry, const std::string& user, const std::string& password,
                        std::chrono::milliseconds limit);

// The dialler the connection uses: ras_dial unless a test chose another. An empty one restores it.
void set_ras_dialer(RasDialer dialer);
RasDialOutcome dial_vpn_entry(const std::string& entry, const std::string& user, const std::string& password,
                              std::chrono::milliseconds limit);

}  // namespace velmora
