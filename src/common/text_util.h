#pragma once

#include <string>
#include <string_view>

namespace velmora {

std::string to_lower_ascii(std::string_view text);
std::string trim(std::string_view text);
bool ends_with_ci(std::string_view text, std::string_view suffix);

}  // namespace velmora
