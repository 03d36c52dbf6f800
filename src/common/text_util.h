#pragma once

#include <string>
#include <string_view>

namespace velmora {

std::string to_lower_ascii(std::string_view text);
std::string trim(std::string_view text);
bool ends_with_ci(std::string_view text, std::string_view suffix);

// Text mode for tool output: "\r\n" and a lone "\r" become "\n".
std::string normalize_newlines(std::string_view raw);

}  // namespace velmora
