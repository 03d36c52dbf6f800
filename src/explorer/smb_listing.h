#pragma once
// SMB listing: smbclient on Linux, the Windows networking functions on Windows.

#include <chrono>
#include <string>
#include <vector>

#include "common/ui_event.h"
#include "explorer/remote_listing.h"

namespace velmora {

inline constexpr std::chrono::seconds SMBCLIENT_TIMEOUT{30};

// The share list (empty path) or a folder inside a share. Throws std::runtime_error.
std::vector<RemoteEntry> smb_list(const ListingRequest& request, const ListingBudget& budget);

// The Linux listing through smbclient; the entries unsorted. `limit` is the run's time limit, which
// the budget's deadline may shorten; the budget also caps smbclient's output.
std::vector<RemoteEntry> _smbclient_list(const std::string& host, int port, const std::string& username,
                                         const std::string& password, const std::string& remote_path,
                                         std::chrono::milliseconds limit = SMBCLIENT_TIMEOUT,
                                         const ListingBudget& budget = ListingBudget());

// Ends what a listing left open for `host`: on Windows the connection to the server; nothing on
// Linux, where every listing is a run of its own. Never fails.
void explorer_end_connection(const std::string& protocol, const std::string& host);

}  // namespace velmora
