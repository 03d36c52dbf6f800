// Paths as text: every path comes back from its text unchanged, and the text is valid UTF-8.

#include <cstdlib>

#include "common/path_text.h"
#include "common/utf8.h"
#include "fuzz_input.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(fuzz::as_text(data, size));
    std::filesystem::path path(bytes);
    std::string text = path_to_text(path);
    if (!is_utf8(text) || path_from_text(text) != path) {
        std::abort();
    }
    // Any text, valid or not, gives some path without a crash.
    path_from_text(bytes);
    return 0;
}
