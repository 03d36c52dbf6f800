#pragma once
// Listing output read line by line.

#include <string_view>

namespace velmora {

// Calls `each` with every line of `text`, without its line feed or a carriage return before it.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        each(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace velmora
