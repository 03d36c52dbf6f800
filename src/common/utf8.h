#pragma once
// UTF-8 checked and decoded in one place: file names, desktop entries, JSON values and texts cut
// for the window all agree on what is well-formed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The length of the well-formed UTF-8 character at text[at] and its code point, or 0 when the bytes
// there do not form one (overlong forms, surrogates, values above U+10FFFF and cut sequences
// included).
std::size_t utf8_character(std::string_view text, std::size_t at, char32_t& code_point);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code_point);

// True when the whole text is well-formed UTF-8.
bool is_utf8(std::string_view text);

// The characters of well-formed UTF-8, or nothing when any byte does not belong to one.
std::optional<std::u32string> utf8_code_points(std::string_view text);

// The text with every byte that does not belong to a well-formed character left out.
std::string utf8_without_invalid_bytes(std::string_view text);

// The first `count` characters of UTF-8 text (all of it when it has fewer).
std::string first_utf8_characters(std::string_view text, std::size_t count);

}  // namespace velmora
