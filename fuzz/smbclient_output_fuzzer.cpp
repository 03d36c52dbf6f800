// smbclient's output: the share list, a folder listing and the failure texts, whatever it prints.

#include <cstdlib>

#include "explorer/smb_text.h"
#include "fuzz_input.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view output = fuzz::as_text(data, size);
    for (const RemoteEntry& entry : parse_smb_share_list(output)) {
        if (entry.name.empty() || !entry.is_folder) {
            std::abort();
        }
    }
    for (const RemoteEntry& entry : parse_smb_folder_listing(output)) {
        if (entry.name.empty() || entry.name == "." || entry.name == "..") {
            std::abort();
        }
    }
    nt_status_line(output);
    smbclient_failure(output, size % 3 == 0 ? 0 : 1, size % 2 == 0);
    return 0;
}
