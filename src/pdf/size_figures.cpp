#include "pdf/size_figures.h"

namespace velmora {

int reduction_percent(std::uint64_t source_size, std::uint64_t result_size) {
    if (source_size == 0 || result_size >= source_size) {
        return 0;
    }
    // 100 x (source - result) / source, rounded half to even, in integers (128-bit: no overflow).
    unsigned __int128 numerator = static_cast<unsigned __int128>(source_size - result_size) * 100;
    unsigned __int128 quotient = numerator / source_size;
    unsigned __int128 twice_rest = (numerator % source_size) * 2;
    if (twice_rest > source_size || (twice_rest == source_size && quotient % 2 == 1)) {
        ++quotient;
    }
    return static_cast<int>(quotient);
}

}  // namespace velmora
