/*
 * Reads a whole file in binary mode, bytes unchanged.
 */
#include "platform/read_file.h"

#include <fstream>
#include <sstream>

namespace velmora {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file still gives an empty string; only a stream error gives nothing.
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes.str();
}

}  // namespace velmora
