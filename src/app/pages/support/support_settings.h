#pragma once
// How users reach the maker: shown on the support page and known to the translation pass.

namespace velmora {

inline constexpr const char* SUPPORT_PHONE = "+62 811-2030-4050";
inline constexpr const char* SUPPORT_CHAT_LINK = "https://wa.me/6281120304050";
inline constexpr const char* SUPPORT_WEBSITE = "https://velmora.example";

}  // namespace velmora
