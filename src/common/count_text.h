#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// A whole number with commas between groups of three digits: 1234567 gives "1,234,567".
std::string format_count(std::int64_t count);

}  // namespace velmora
