#pragma once
// One folder of a remote server, read on a worker thread and reported as a single event.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ui_event.h"
#include "explorer/listing_budget.h"

namespace velmora {

// What the explorer page gathers for one listing.
struct ListingRequest {
    std::string protocol;  // "SMB", "FTP" or "SFTP"
    std::string host;      // trimmed
    int port = 0;
    std::string username;               // as typed; for SMB possibly DOMAIN\user
    std::string password;               // as typed
    std::string remote_path;            // trimmed; empty is the share list (SMB) or "/" (FTP, SFTP)
    bool remember_credentials = false;  // used by SMB on Windows only
};

// How the page keeps hold of one listing.
struct ListingControl {
    ListingLimits limits;
    // Raised by the page when it gives the listing up; the listing then ends as soon as it can.
    std::shared_ptr<const std::atomic<bool>> abandoned;
    std::uint64_t listing = 0;  // carried by the answer
};

// The entries of the requested folder, unsorted, as the protocol's client reports them, within the
// budget. Throws std::exception with the text to show when the listing fails.
std::vector<RemoteEntry> fetch_remote_entries(const ListingRequest& request, const ListingBudget& budget);

// Runs the listing within the control's limits and reports exactly one ExplorerEntriesEvent
// (sorted entries) or one ExplorerErrorEvent, both carrying the control's listing number. Meant for
// a worker thread of its own; never throws.
void _explorer_list_remote(const ListingRequest& request, const Report& report,
                           const ListingControl& control = {});

}  // namespace velmora
