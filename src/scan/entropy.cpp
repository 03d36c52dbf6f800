/*
 * Shannon entropy from a 256-entry byte histogram, over bytes in memory or the first block of a
 * file.
 */
#include "scan/entropy.h"

#include <array>
#include <cmath>
#include <memory>

#include "scan/sha256.h"

namespace velmora {

double entropy_of(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0.0;
    }
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i) {
        ++counts[data[i]];
    }
    double total = 0.0;
    for (std::size_t count : counts) {
        if (count) {
            double p = static_cast<double>(count) / static_cast<double>(size);
            // Adds -p·log2(p) for each byte value present: all 256 values equally often give 8, a
            // single repeated byte gives 0.
            total -= p * std::log2(p);
        }
    }
    return total;
}

double entropy(const std::filesystem::path& path) {
    // One buffer per thread, allocated on first use and kept for the thread's lifetime.
    thread_local std::unique_ptr<char[]> buffer(new char[HASH_BLOCK_SIZE]);
    FileReader reader(path);
    // A short file fills only part of the buffer; only the n bytes read are measured.
    std::size_t n = reader.read(buffer.get(), HASH_BLOCK_SIZE);
    return entropy_of(reinterpret_cast<const unsigned char*>(buffer.get()), n);
}

}  // namespace velmora
