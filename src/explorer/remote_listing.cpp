/*
 * Reads one remote folder for the explorer. It dispatches on the protocol name to the SMB, FTP or
 * SFTP client, all bounded by one ListingBudget built from the page's control. The result is
 * always turned into exactly one event, either sorted entries or an error text, carrying the
 * control's listing number.
 */
#include "explorer/remote_listing.h"

#include <stdexcept>

#include "explorer/ftp_listing.h"
#include "explorer/remote_entries.h"
#include "explorer/sftp_listing.h"
#include "explorer/smb_listing.h"

namespace velmora {

// Protocol names are matched exactly and are case-sensitive; any other value throws.
std::vector<RemoteEntry> fetch_remote_entries(const ListingRequest& request, const ListingBudget& budget) {
    if (request.protocol == "SMB") {
        return smb_list(request, budget);
    }
    if (request.protocol == "FTP") {
        return ftp_list(request.host, request.port, request.username, request.password, request.remote_path,
                        budget);
    }
    if (request.protocol == "SFTP") {
        return sftp_list(request.host, request.port, request.username, request.password, request.remote_path,
                         budget);
    }
    throw std::runtime_error("Unknown protocol: " + request.protocol);
}

// Every exception, including ones that are not std::exception, becomes an error event, so report
// is reached exactly once and nothing escapes the worker thread.
void _explorer_list_remote(const ListingRequest& request, const Report& report,
                           const ListingControl& control) {
    UiEvent event;
    try {
        // The budget is made inside the try, and the deadline starts counting here.
        ListingBudget budget(control.limits, control.abandoned);
        std::vector<RemoteEntry> entries = fetch_remote_entries(request, budget);
        // Every protocol's own checks keep memory bounded while it reads; this one holds for all.
        budget.check(0, entries.size());
        event = ExplorerEntriesEvent{request.protocol, request.remote_path,
                                     sort_remote_entries(std::move(entries)), control.listing};
    } catch (const std::exception& e) {
        event = ExplorerErrorEvent{e.what(), control.listing};
    } catch (...) {
        event = ExplorerErrorEvent{"Unknown error while reading the folder", control.listing};
    }
    report(std::move(event));
}

}  // namespace velmora
