#pragma once
// Talks to a ClamAV daemon on its local socket. Linux only: on Windows every call fails.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "scan/clamd_protocol.h"

namespace velmora {

// How a file reaches the daemon. Either way we open it, so a daemon running as another user
// needs no access to the user's files.
enum class ClamdTransfer { fd_passing, stream };

// The answer to a bare command ("PING", "VERSIONCOMMANDS", "RELOAD") without its closing NUL;
// nothing when the daemon cannot be reached or has not answered within `limit`.
std::optional<std::string> clamd_command(const std::filesystem::path& socket, std::string_view command,
                                         std::chrono::milliseconds limit);

// One file checked by the daemon. `stop` is polled every 50 ms; a stop gives `failed`.
ClamdVerdict clamd_check_file(const std::filesystem::path& socket, const std::filesystem::path& file,
                              ClamdTransfer transfer, const std::atomic<bool>& stop);

}  // namespace velmora
