// The ClamAV daemon's texts: any answer gives a verdict, any settings file a socket or none, and a
// socket path our own settings accept is read back from them unchanged.

#include <cstdlib>
#include <filesystem>

#include "fuzz_input.h"
#include "scan/clamd_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = velmora::fuzz::as_text(data, size);
    velmora::clamd_verdict(text);
    velmora::clamd_accepts_fd_passing(text);
    if (auto socket = velmora::clamd_local_socket(text)) {
        if (socket->empty() || socket->find('\n') != std::string::npos) {
            std::abort();
        }
    }
    std::filesystem::path path{std::string(text)};
    if (auto config = velmora::private_clamd_config(path)) {
        if (velmora::clamd_local_socket(*config) != std::string(text)) {
            std::abort();
        }
    }
    return 0;
}
