/*
 * Keeps SFTP host keys in a "known_hosts" file inside the program's data folder. It also builds
 * the refusal text shown when a known host's key differs; that text names this file so the user
 * can remove the stale line.
 */
#include "explorer/sftp_listing.h"
#include "storage/storage_paths.h"

namespace velmora {

std::filesystem::path sftp_known_hosts_file() {
    return storage_paths().DATA_DIR / "known_hosts";
}

std::string host_key_changed_text(const std::string& host, int port) {
    // The file's path is placed in the text so the user can see which line to delete.
    return "The host key of " + host + " port " + std::to_string(port) +
           " has changed since the last connection. Someone may be intercepting the connection; if the "
           "server's "
           "key was replaced on purpose, remove its line from " +
           sftp_known_hosts_file().string() + " and connect again.";
}

}  // namespace velmora
