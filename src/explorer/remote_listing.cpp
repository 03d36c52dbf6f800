#include "explorer/remote_listing.h"

#include <stdexcept>

#include "explorer/ftp_listing.h"
#include "explorer/remote_entries.h"
#include "explorer/sftp_listing.h"
#include "explorer/smb_listing.h"

namespace velmora {

std::vector<RemoteEntry> fetch_remote_entries(const ListingRequest& request) {
    if (request.protocol == "SMB") {
        return smb_list(request);
    }
    if (request.protocol == "FTP") {
        return ftp_list(request.host, request.port, request.username, request.password, request.remote_path);
    }
    if (request.protocol == "SFTP") {
        return sftp_list(request.host, request.port, request.username, request.password, request.remote_path);
    }
    throw std::runtime_error("Unknown protocol: " + request.protocol);
}

void _explorer_list_remote(const ListingRequest& request, const Report& report) {
    UiEvent event;
    try {
        event = ExplorerEntriesEvent{request.protocol, request.remote_path,
                                     sort_remote_entries(fetch_remote_entries(request))};
    } catch (const std::exception& e) {
        event = ExplorerErrorEvent{e.what()};
    } catch (...) {
        event = ExplorerErrorEvent{"Unknown error while reading the folder"};
    }
    report(std::move(event));
}

}  // namespace velmora
