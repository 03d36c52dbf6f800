#include "explorer/smb_location.h"

#include <algorithm>

#include "explorer/smb_text.h"

namespace velmora {
namespace {

std::string stripped_path(const std::string& remote_path, char separator) {
    std::string path = strip_slashes(remote_path);
    // For example, "/share/a\b/" with separator '\\' becomes "share\a\b".
    std::replace(path.begin(), path.end(), separator == '\\' ? '/' : '\\', separator);
    return path;
}

}  // namespace

std::string windows_smb_server(const std::string& host) {
    return "\\\\" + strip_slashes(host);
}

std::string windows_smb_unc(const std::string& host, const std::string& remote_path) {
    std::string path = stripped_path(remote_path, '\\');
    return windows_smb_server(host) + (path.empty() ? "" : "\\" + path);
}

std::string windows_smb_connect_name(const std::string& host, const std::string& remote_path) {
    // An empty path means the share list, which has no folder to connect to, so the server's IPC$
    // share is used instead.
    return strip_slashes(remote_path).empty() ? windows_smb_server(host) + "\\IPC$"
                                              : windows_smb_unc(host, remote_path);
}

std::string smb_file_manager_location(const std::string& host, const std::string& remote_path, bool windows) {
    std::string server = strip_slashes(host);
    if (server.empty()) {
        return "";
    }
    if (windows) {
        return windows_smb_unc(server, remote_path);
    }
    return "smb://" + server + "/" + stripped_path(remote_path, '/');
}

}  // namespace velmora
