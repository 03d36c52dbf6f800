#pragma once
// The browsers the secure browser starts, and the command that starts each one privately.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_settings.h"

namespace velmora {

// The four launch keys: three browsers started directly, and the desktop's default browser (the key
// "default"), which gets the address alone.
enum class BrowserKey { chrome, edge, firefox, default_browser };

struct BrowserInfo {
    BrowserKey key;
    std::string_view key_name;      // the key as text: "chrome"
    std::string_view display_name;  // in messages: "{name} was not found on this device."
    std::string_view button_text;   // the same in both languages
    std::string_view linux_program;
    std::string_view private_switch;
    bool resolver_rule;  // whether the command carries the resolver rule
    std::string_view windows_executable;
    std::string_view windows_install_folder;  // below each of the program roots
    std::string_view icon_file;               // in the resource folder
};

// The browsers started directly, in the order of their buttons.
inline constexpr std::array<BrowserInfo, 3> BROWSERS = {{
    {BrowserKey::chrome, "chrome", "Chrome", "Chrome Incognito", "google-chrome", "--incognito", true,
     "chrome.exe", "Google/Chrome/Application", "icon-chrome.png"},
    {BrowserKey::edge, "edge", "Edge", "Edge InPrivate", "microsoft-edge", "--inprivate", true, "msedge.exe",
     "Microsoft/Edge/Application", "icon-edge.png"},
    {BrowserKey::firefox, "firefox", "Firefox", "Firefox Private", "firefox", "--private-window", false,
     "firefox.exe", "Mozilla Firefox", "icon-firefox.png"},
}};

// The entry of a directly started browser; nullptr for the default browser.
const BrowserInfo* browser_info(BrowserKey key);

// The one argument that makes Chrome and Edge resolve `domains` to an unroutable address:
// "--host-resolver-rules=MAP a 0.0.0.0,MAP b 0.0.0.0,...,EXCLUDE localhost".
std::string resolver_rule(std::span<const std::string_view> domains = RESOLVER_DOMAINS);

// The program, the private-mode switch, the resolver rule where the browser takes it, and the
// address, each one argument.
std::vector<std::string> browser_command(const BrowserInfo& browser, const std::string& program,
                                         const std::string& url);

}  // namespace velmora
