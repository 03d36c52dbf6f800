#pragma once
// FTP listing: plain FTP, passive data connections, 15 s for the connection and every reply.

#include <chrono>
#include <string>
#include <vector>

#include "common/ui_event.h"
#include "explorer/listing_budget.h"

namespace velmora {

inline constexpr std::chrono::seconds FTP_TIMEOUT{15};

// The entries of `remote_path` ("/" when empty): MLSD, or when the server cannot give it, NLST
// with every name taken as a file. An empty user logs in as "anonymous" with "anonymous@". Throws
// std::runtime_error with the server's reply or the client's message.
std::vector<RemoteEntry> ftp_list(const std::string& host, int port, const std::string& username,
                                  const std::string& password, const std::string& remote_path,
                                  const ListingBudget& budget = ListingBudget());

}  // namespace velmora
