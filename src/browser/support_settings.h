#pragma once
// How users reach the maker: shown and opened by the support page, and known to the translation
// pass. An installation fills in its own; these reach nobody (an all-zero number, a website on the
// reserved ".example" domain).

namespace velmora {

// In display form, as the contact button shows it.
inline constexpr const char* SUPPORT_PHONE = "+62 000-0000-0000";
// The chat link for that number, opened by the contact button.
inline constexpr const char* SUPPORT_CHAT_LINK = "https://wa.me/62000000000000";
inline constexpr const char* SUPPORT_WEBSITE = "https://velmora.example";

}  // namespace velmora
