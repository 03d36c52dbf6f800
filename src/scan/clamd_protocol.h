#pragma once
// The texts of the ClamAV daemon: its configuration file and its answers. No sockets here.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class ClamdVerdict { clean, found, failed };

// The answer to one check ("fd[9]: OK", "stream: Eicar-Signature FOUND", "...: ... ERROR"),
// with or without its closing NUL or newline. Anything but OK and FOUND is a failure.
ClamdVerdict clamd_verdict(std::string_view answer);

// True when the answer to VERSIONCOMMANDS lists FILDES (file descriptors over the socket).
bool clamd_accepts_fd_passing(std::string_view version_commands);

// The LocalSocket of a clamd.conf text: the last uncommented setting, without quotes.
std::optional<std::string> clamd_local_socket(std::string_view config);

// The configuration of a daemon of our own: the local socket only (owner-only), in the
// foreground, logging to its standard error. Nothing when the socket's path cannot be written
// into the file as one value (a blank or another control character, a '#', a quote).
std::optional<std::string> private_clamd_config(const std::filesystem::path& socket);

}  // namespace velmora
