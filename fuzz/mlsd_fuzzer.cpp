// An FTP server's MLSD and NLST listings, whatever the server sends: the entries shown are named,
// and never the folder itself or its parent.

#include <cstdlib>

#include "explorer/ftp_text.h"
#include "explorer/remote_entries.h"
#include "fuzz_input.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view listing = fuzz::as_text(data, size);
    for (const auto& entries : {sort_remote_entries(parse_mlsd_listing(listing)),
                                sort_remote_entries(parse_nlst_listing(listing))}) {
        for (const RemoteEntry& entry : entries) {
            if (entry.name.empty() || entry.name == "." || entry.name == "..") {
                std::abort();
            }
        }
    }
    return 0;
}
