#pragma once
// Private browser windows with the domain block.

#include <optional>
#include <string>

#include "browser/browser_commands.h"

namespace velmora {

inline constexpr const char* WEB_PROTECTION_TITLE = "Web Protection";
inline constexpr const char* SECURE_BROWSER_TITLE = "Secure Browser";

// A warning for the user: the title of its message box and its text.
struct LaunchWarning {
    std::string title;
    std::string text;
    bool operator==(const LaunchWarning&) const = default;
};

// Opens `url` in `browser`'s private mode, or hands it to the desktop's default browser exactly as
// typed for the default key. A blocked host opens nothing and answers the "Web Protection" warning;
// a browser that is not installed or cannot start answers the "Secure Browser" warning, except
// that an address other than "about:" goes to the default browser first. An address whose host
// cannot be parsed opens nothing. The browser is started detached, its output discarded, and never
// waited for.
std::optional<LaunchWarning> launch_private(BrowserKey browser, const std::string& url = "about:blank");

}  // namespace velmora
