#pragma once
// Standard Base64 (RFC 4648, with padding), as stored secrets and encoded scripts use it.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

std::string base64_encode(std::string_view bytes);

// The bytes, or nothing when the text is not Base64 (a character outside the alphabet, a wrong
// length or misplaced padding).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace velmora
