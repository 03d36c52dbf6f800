// A build without the FTP client library: FTP says what it needs.

#include <stdexcept>

#include "explorer/ftp_listing.h"
#include "explorer/library_checks.h"

namespace velmora {
namespace {

// [[noreturn]] lets the functions below end without a return; the message names what to install on
// each platform.
[[noreturn]] void ftp_library_missing() {
#ifdef _WIN32
    throw std::runtime_error(
        "FTP needs the FTP client component (libcurl), which this installation lacks. Install Velmora Secure "
        "again with the FTP component selected.");
#else
    throw std::runtime_error(
        "FTP needs the libcurl client library. Install it with: sudo apt install libcurl4");
#endif
}

}  // namespace

// Same signature as the libcurl build, so either links in; every call throws.
std::vector<RemoteEntry> ftp_list(const std::string&, int, const std::string&, const std::string&,
                                  const std::string&, const ListingBudget&) {
    ftp_library_missing();
}

// The self-check throws instead of returning false.
bool libcurl_loads() {
    ftp_library_missing();
}

}  // namespace velmora
