#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

std::string to_lower_ascii(std::string_view text);
std::string trim(std::string_view text);
bool ends_with_ci(std::string_view text, std::string_view suffix);

// The characters of well-formed UTF-8, or nothing for bytes that are not.
std::optional<std::u32string> utf8_code_points(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Text mode for tool output: "\r\n" and a lone "\r" become "\n".
std::string normalize_newlines(std::string_view raw);

}  // namespace velmora
