/*
 * Decodes and encodes UTF-8. utf8_character reads one character at an offset that must lie inside
 * the text, and returns 0 for anything not well-formed. The four text functions walk the text with
 * it and differ only in what a 0 does: fail, give nothing, drop one byte, or count that byte as a
 * character.
 */
#include "common/utf8.h"

namespace velmora {

std::size_t utf8_character(std::string_view text, std::size_t at, char32_t& code_point) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // Each lead keeps its payload bits and the smallest value its length may carry; for C3 A9,
        // 0x03 shifted by 6 and or-ed with 0x29 gives U+00E9.
        length = 2, code_point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code_point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code_point = lead & 0x07, smallest = 0x10000;
    } else {
        // Continuation bytes (0x80–0xBF) and bytes 0xF8–0xFF cannot start a character.
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut by the end of the text never
    // reads past it.
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            return 0;
        }
        code_point = (code_point << 6) | (byte(at + k) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t code_point = 0;
        std::size_t length = utf8_character(text, at, code_point);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::optional<std::u32string> utf8_code_points(std::string_view text) {
    std::u32string points;
    for (std::size_t at = 0; at < text.size();) {
        char32_t code_point = 0;
        std::size_t length = utf8_character(text, at, code_point);
        if (length == 0) {
            return std::nullopt;
        }
        points += code_point;
        at += length;
    }
    return points;
}

std::string utf8_without_invalid_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code_point = 0;
        std::size_t length = utf8_character(text, at, code_point);
        if (length == 0) {
            // Only one byte is skipped, so decoding resumes at the next; the bytes a, 0xFF, b give
            // "ab".
            ++at;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string first_utf8_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    // Stops at the text's end, so a larger count returns everything, and invalid bytes are kept;
    // for C3 A9 21 with count 1, at ends at 2.
    for (std::size_t seen = 0; seen < count && at < text.size(); ++seen) {
        char32_t code_point = 0;
        std::size_t length = utf8_character(text, at, code_point);
        at += length == 0 ? 1 : length;  // a stray byte counts as one character
    }
    return std::string(text.substr(0, at));
}

}  // namespace velmora
