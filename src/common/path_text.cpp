#include "common/path_text.h"

#include "common/utf8.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmora {

#ifdef _WIN32

std::wstring utf8_to_wide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string wide_to_utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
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
        std::size_t len = utf8_character(raw, i, cp);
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
        std::size_t len = utf8_character(text, i, cp);
        if (len == 0) {
            raw += text[i];
            ++i;
        } else if (is_escape(cp)) {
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
