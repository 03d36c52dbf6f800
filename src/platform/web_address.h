#pragma once
// What may be handed to the desktop's default web browser through the Windows shell, whose "open"
// action runs programs and opens files as readily as it opens web pages.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// http, https and about: addresses as they are; an address without a scheme (no "://") as https;
// nothing for an address of any other scheme ("file://", "ftp://").
std::optional<std::string> web_address(std::string_view address);

}  // namespace velmora
