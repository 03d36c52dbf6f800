#pragma once
// Failure texts the PDF engine shows as they are.

namespace velmora {

inline constexpr const char* PASSWORD_PROTECTED = "PDF ini dilindungi kata sandi";

}  // namespace velmora
