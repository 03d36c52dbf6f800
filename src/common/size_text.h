#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// A byte count with one decimal and the unit B, KB, MB or GB: 1536 gives "1.5 KB"; sizes beyond
// the gigabytes stay in GB.
std::string format_size(std::uint64_t size);

}  // namespace velmora
