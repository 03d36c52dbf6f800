#pragma once

#include <filesystem>

namespace velmora {

// Shannon entropy in bits per byte (0 to 8) of the first 1 MiB of the file; 0.0 for an empty file.
// Throws std::filesystem::filesystem_error when the file cannot be read.
double entropy(const std::filesystem::path& path);

// The same measure over bytes in memory.
double entropy_of(const unsigned char* data, std::size_t size);

}  // namespace velmora
