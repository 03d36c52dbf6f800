// The signature count read from freshclam's output: any output gives a count, never negative.

#include <cstdlib>

#include "fuzz_input.h"
#include "scan/freshclam.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (velmora::clamav_signature_count(velmora::fuzz::as_text(data, size)) < 0) {
        std::abort();
    }
    return 0;
}
