// SMB on Windows: a connection with the typed login when one is given, then the share list or the
// folder through the file system.

#include <stdexcept>

#include "common/path_text.h"
#include "common/text_util.h"
#include "explorer/smb_listing.h"
#include "explorer/smb_location.h"
#include "explorer/smb_text.h"
#include "explorer/windows/windows_networking.h"

namespace velmora {
namespace {

constexpr DWORD CONNECTION_ALREADY_WITH_OTHER_CREDENTIALS = 1219;  // ERROR_SESSION_CREDENTIAL_CONFLICT

std::optional<std::wstring> wide_or_absent(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return utf8_to_wide(text);
}

}  // namespace

std::vector<RemoteEntry> windows_smb_list(WindowsNetworking& net, const ListingRequest& request) {
    if (!request.username.empty() || !request.password.empty()) {
        std::wstring remote = utf8_to_wide(windows_smb_connect_name(request.host, request.remote_path));
        DWORD flags = request.remember_credentials ? CONNECT_UPDATE_PROFILE : 0;
        DWORD rc = net.add_connection(remote, wide_or_absent(request.password),
                                      wide_or_absent(request.username), flags);
        // 1219: the server is already connected with other credentials, and that connection serves.
        if (rc != NO_ERROR && rc != CONNECTION_ALREADY_WITH_OTHER_CREDENTIALS) {
            throw std::runtime_error("Windows SMB connection failed (" + std::to_string(rc) + ")");
        }
    }
    if (strip_slashes(request.remote_path).empty()) {
        std::vector<std::wstring> names;
        DWORD rc = net.enum_shares(utf8_to_wide(windows_smb_server(request.host)), names);
        if (rc != NERR_Success) {
            throw std::runtime_error("Windows could not list SMB shares (" + std::to_string(rc) + ")");
        }
        std::vector<RemoteEntry> shares;
        for (const auto& name : names) {
            if (!name.empty()) {
                shares.push_back({wide_to_utf8(name), true});
            }
        }
        return shares;
    }
    return net.list_folder(utf8_to_wide(windows_smb_unc(request.host, request.remote_path)));
}

void windows_smb_disconnect(WindowsNetworking& net, const std::string& host) {
    std::string server = strip_slashes(trim(host));
    if (!server.empty()) {
        net.cancel_connection(utf8_to_wide("\\\\" + server));
    }
}

// The Windows calls cannot be interrupted; the budget is checked when they return.
std::vector<RemoteEntry> smb_list(const ListingRequest& request, const ListingBudget& budget) {
    std::vector<RemoteEntry> entries = windows_smb_list(system_networking(), request);
    budget.check(0, entries.size());
    return entries;
}

void explorer_end_connection(const std::string& protocol, const std::string& host) {
    if (protocol == "SMB") {
        windows_smb_disconnect(system_networking(), host);
    }
}

}  // namespace velmora
