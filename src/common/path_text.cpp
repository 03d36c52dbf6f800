/*
 * Converts paths to UTF-8 text and back: on Windows through the system's UTF-16 conversions,
 * elsewhere by copying valid UTF-8 as it is and carrying every other byte as an escape character
 * that path_from_text turns back into the byte.
 */
#include "common/path_text.h"
#include "common/text_util.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmora {

#ifdef _WIN32

std::wstring utf8_to_wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // The first call, with no output buffer, only measures the length in UTF-16 units; the second
    // fills a string of that length.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string wide_to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    // The same two calls, measuring in UTF-8 bytes.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

std::string path_to_text(const std::filesystem::path& path) {
    return wide_to_utf8(path.native());
}

std::filesystem::path path_from_text(std::string_view text) {
    return std::filesystem::path(utf8_to_wide(text));
}

#else

namespace {

constexpr char32_t ESCAPE_BASE = 0xEF00;

// Length of the valid UTF-8 sequence at s[i] and its code point, or 0 when the bytes there are not
// valid UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& cp) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    std::size_t len = 0;
    char32_t min = 0;
    // ASCII is always a valid single byte, so an invalid byte is 0x80 or above and its escape
    // falls in U+EF80..U+EFFF.
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is invalid.
    if (i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 decodes to 0, under 0x800; C3 A9 gives 0xE9 and passes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

bool is_escape(char32_t cp) {
    return cp >= ESCAPE_BASE + 0x80 && cp <= ESCAPE_BASE + 0xFF;
}

}  // namespace

std::string path_to_text(const std::filesystem::path& path) {
    const std::string& raw = path.native();
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        char32_t cp = 0;
        std::size_t len = decode_utf8(raw, i, cp);
        // Escape-range characters are re-escaped byte by byte so their text is not read back as
        // escapes: each of the three bytes of U+EF80 becomes its own escape.
        if (len == 0 || is_escape(cp)) {
            std::size_t n = len == 0 ? 1 : len;
            for (std::size_t k = 0; k < n; ++k) {
                append_utf8(out, ESCAPE_BASE + static_cast<unsigned char>(raw[i + k]));
            }
            i += n;
        } else {
            out.append(raw, i, len);
            i += len;
        }
    }
    return out;
}

std::filesystem::path path_from_text(std::string_view text) {
    std::string raw;
    raw.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        std::size_t len = decode_utf8(text, i, cp);
        // Bytes of the text that are not valid UTF-8 are kept as raw bytes.
        if (len == 0) {
            raw += text[i];
            ++i;
        } else if (is_escape(cp)) {
            // An escape becomes its byte: U+EFFF gives 0xFF.
            raw += static_cast<char>(cp - ESCAPE_BASE);
            i += len;
        } else {
            raw.append(text.substr(i, len));
            i += len;
        }
    }
    return std::filesystem::path(raw);
}

#endif

std::string file_name_text(const std::filesystem::path& path) {
    return path_to_text(path.filename());
}

}  // namespace velmora
