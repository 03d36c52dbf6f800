#pragma once
// One folder of a remote server, read on a worker thread and reported as a single event.

#include <string>
#include <vector>

#include "common/ui_event.h"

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

// The entries of the requested folder, unsorted, as the protocol's client reports them. Throws
// std::exception with the text to show when the listing fails.
std::vector<RemoteEntry> fetch_remote_entries(const ListingRequest& request);

// Runs the listing and reports exactly one ExplorerEntriesEvent (sorted entries) or one
// ExplorerErrorEvent. Meant for a worker thread of its own; never throws.
void _explorer_list_remote(const ListingRequest& request, const Report& report);

}  // namespace velmora
