/*
 * Writes each byte as two lowercase hex digits, high nibble first, into a string sized twice the
 * input: byte 0xA7 gives "a7".
 */
#include "common/hex_text.h"

namespace velmora {

std::string hex_text(std::string_view bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto value = static_cast<unsigned char>(bytes[i]);
        text[2 * i] = DIGITS[value >> 4];
        text[2 * i + 1] = DIGITS[value & 0xF];
    }
    return text;
}

}  // namespace velmora
