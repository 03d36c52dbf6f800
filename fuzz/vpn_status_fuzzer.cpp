// The VPN status probes' readings of nmcli and rasdial output.

#include "fuzz_input.h"
#include "platform/process.h"
#include "vpn/nmcli_commands.h"
#include "vpn/rasdial_status.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The profile name, then the output.
    std::vector<std::string> parts = fuzz::nul_separated(fuzz::as_text(data, size));
    ProcessResult result;
    result.started = true;
    result.exit_code = size % 4 == 0 ? 1 : 0;
    result.out = parts.size() > 1 ? parts[1] : "";
    nmcli_state_is_activated(result);
    rasdial_lists_connection(result, parts[0]);
    return 0;
}
