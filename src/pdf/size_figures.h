#pragma once

#include <cstdint>

namespace velmora {

// How much smaller the result is than the source, as a whole percentage: 100 x (1 - result/source)
// rounded to the nearest whole number with halves going to the even neighbour, never below 0, and 0
// for an empty source. Computed exactly, so 1024 -> 896 bytes (12.5 %) gives 12 and 8 -> 5 (37.5 %)
// gives 38.
int reduction_percent(std::uint64_t source_size, std::uint64_t result_size);

}  // namespace velmora
