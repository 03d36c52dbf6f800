#include "platform/owned_process.h"

namespace velmora {

// The Windows ClamAV daemon listens only on TCP; checks there run clamscan per file.
OwnedProcess start_owned_process(const std::vector<std::string>&, const std::filesystem::path&) {
    return {-1, "not available on Windows"};
}

bool owned_process_running(long) {
    return false;
}

void end_owned_process(long, std::chrono::milliseconds) {}

}  // namespace velmora
