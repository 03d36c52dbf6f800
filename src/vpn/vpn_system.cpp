/*
 * Holds the system-side pieces common to both platforms: the probe's worker, a tool runner with a
 * time limit and optional input, and the failure text.
 */
#include "vpn/vpn_system.h"

namespace velmora {

void post_vpn_status(const std::string& name, std::uint64_t asked_at, const Report& report) {
    // asked_at travels with the answer so that apply_vpn_status can drop an out-of-date one.
    report(VpnStatusStateEvent{vpn_is_connected(name), asked_at});
}

ProcessResult run_vpn_tool(std::vector<std::string> argv, std::chrono::seconds limit,
                           std::optional<std::string> input) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.input = std::move(input);
    options.timeout = limit;
    return run_process(options);
}

std::string tool_failure_text(const std::string& program, const ProcessResult& result,
                              std::chrono::seconds limit) {
    if (result.timed_out) {
        // Example: a timed-out nmcli run with NMCLI_CHANGE_LIMIT reads "nmcli did not finish
        // within 15 seconds".
        return program + " did not finish within " + std::to_string(limit.count()) + " seconds";
    }
    return result.error;
}

}  // namespace velmora
