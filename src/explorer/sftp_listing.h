#pragma once
// SFTP listing through an SSH client, with the host keys we have met kept in a file of our own.

#include <filesystem>
#include <string>
#include <vector>

#include "common/ui_event.h"
#include "explorer/listing_budget.h"

namespace velmora {

// The known host keys: "known_hosts" in the data folder (never the user's ~/.ssh).
std::filesystem::path sftp_known_hosts_file();

// The entries of `remote_path` ("/" when empty). A host met for the first time has its key
// recorded; a changed key, or a key of another type for a known host, fails the listing. Password
// authentication only; without a password none is tried. Throws std::runtime_error.
std::vector<RemoteEntry> sftp_list(const std::string& host, int port, const std::string& username,
                                   const std::string& password, const std::string& remote_path,
                                   const ListingBudget& budget = ListingBudget());

// The text of a host-key refusal, naming the host and port.
std::string host_key_changed_text(const std::string& host, int port);

}  // namespace velmora
