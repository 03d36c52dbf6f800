#pragma once
// Bytes written as lowercase hexadecimal digits, two per byte (digests).

#include <string>
#include <string_view>

namespace velmora {

std::string hex_text(std::string_view bytes);

}  // namespace velmora
