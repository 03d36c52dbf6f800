#pragma once
// Self-checks of the remote explorer's client libraries: each really loads and uses its library,
// and throws std::runtime_error (the text that FTP or SFTP would show) when this build has none.

namespace velmora {

// libssh: a session created and freed again.
bool libssh_loads();

// libcurl: its version information, with a version text.
bool libcurl_loads();

}  // namespace velmora
