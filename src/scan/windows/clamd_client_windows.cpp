#include "scan/clamd_client.h"

namespace velmora {

// The Windows daemon listens on TCP only; every check there is a clamscan run.
std::optional<std::string> clamd_command(const std::filesystem::path&, std::string_view,
                                         std::chrono::milliseconds) {
    return std::nullopt;
}

ClamdVerdict clamd_check_file(const std::filesystem::path&, const std::filesystem::path&, ClamdTransfer,
                              const std::atomic<bool>&) {
    return ClamdVerdict::failed;
}

}  // namespace velmora
