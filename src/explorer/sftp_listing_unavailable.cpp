// A build without the SSH client library: SFTP says what it needs.

#include <stdexcept>

#include "explorer/library_checks.h"
#include "explorer/sftp_listing.h"

namespace velmora {
namespace {

// Always throws the install hint for the current platform: the installer's SFTP component on
// Windows, the system package elsewhere.
[[noreturn]] void sftp_library_missing() {
#ifdef _WIN32
    throw std::runtime_error(
        "SFTP needs the SSH client component (libssh), which this installation lacks. Install Velmora Secure "
        "again with the SFTP component selected.");
#else
    throw std::runtime_error(
        "SFTP needs the SSH client library libssh. Install it with: sudo apt install libssh-4");
#endif
}

}  // namespace

// Takes the same signature as the libssh version, so callers link against either file unchanged.
// Every call throws.
std::vector<RemoteEntry> sftp_list(const std::string&, int, const std::string&, const std::string&,
                                   const std::string&, const ListingBudget&) {
    sftp_library_missing();
}

// Throws rather than returning false, so the self-check reports the same text that an SFTP listing
// would show.
bool libssh_loads() {
    sftp_library_missing();
}

}  // namespace velmora
