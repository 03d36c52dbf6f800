/*
 * Small ASCII text helpers: case folding, blank trimming, case-blind suffix tests and newline
 * folding.
 */
#include "common/text_util.h"

#include <cstdint>

namespace velmora {

std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only A to Z change; bytes of non-ASCII UTF-8 are left as they are.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string trim(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    std::size_t begin = text.find_first_not_of(blanks);
    // Empty or all-blank text trims to the empty string.
    if (begin == std::string_view::npos) {
        return {};
    }
    std::size_t end = text.find_last_not_of(blanks);
    return std::string(text.substr(begin, end - begin + 1));
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    // Compares only the tail of the text, folded to lower case like the suffix.
    return text.size() >= suffix.size() &&
           to_lower_ascii(text.substr(text.size() - suffix.size())) == to_lower_ascii(suffix);
}

std::string normalize_newlines(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            out += '\n';
            // A "\r\n" pair is one newline, so "a\r\r\nb" becomes "a\n\nb".
            if (i + 1 < raw.size() && raw[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += raw[i];
        }
    }
    return out;
}

}  // namespace velmora
