#include "scan/sha256.h"

#include <memory>

namespace velmora {

std::optional<std::string> sha256(const std::filesystem::path& path,
                                  const std::function<bool()>& should_stop) {
    // One buffer per thread: memory stays flat whatever the file size and the number of files.
    thread_local std::unique_ptr<char[]> buffer(new char[HASH_BLOCK_SIZE]);
    FileReader reader(path);
    Sha256 hash;
    while (true) {
        std::size_t n = reader.read(buffer.get(), HASH_BLOCK_SIZE);
        if (n == 0) {
            break;
        }
        if (should_stop && should_stop()) {
            return std::nullopt;
        }
        hash.update(buffer.get(), n);
        if (n < HASH_BLOCK_SIZE) {
            break;
        }
    }
    return hash.hex_digest();
}

}  // namespace velmora
