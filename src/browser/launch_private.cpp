/*
 * Checks an address's host against the block list, then starts the chosen browser privately or
 * hands the address to the default browser, answering a warning only when the user must be told
 * something.
 */
#include "browser/launch_private.h"

#include "browser/browser_program.h"
#include "browser/url_host.h"
#include "platform/open_default.h"
#include "platform/process.h"

namespace velmora {
namespace {

LaunchWarning not_found(const BrowserInfo& browser) {
    return {SECURE_BROWSER_TITLE, std::string(browser.display_name) + " was not found on this device."};
}

}  // namespace

std::optional<LaunchWarning> launch_private(BrowserKey key, const std::string& url) {
    std::optional<std::string> host = url_host(url);
    // An unparsable host opens nothing and warns nothing.
    if (!host) {
        return std::nullopt;
    }
    if (is_blocked_host(*host)) {
        return LaunchWarning{WEB_PROTECTION_TITLE,
                             "Blocked suspicious advertising or spam domain:\n" + *host};
    }
    const BrowserInfo* browser = browser_info(key);
    if (!browser) {
        // The default browser reports nothing back when it cannot open the address.
        open_in_default_browser(url);
        return std::nullopt;
    }
    std::optional<std::string> program = browser_program(*browser);
    if (!program) {
        return not_found(*browser);
    }
    // An empty result from start_detached is treated as a successful start.
    if (start_detached(browser_command(*browser, *program, url), DetachedKind::window_program).empty()) {
        return std::nullopt;
    }
    // The browser could not start: the address goes to the default browser, and the warning comes
    // only for "about:" or when that also fails.
    if (url.starts_with("about:") || !open_in_default_browser(url).empty()) {
        return not_found(*browser);
    }
    return std::nullopt;
}

}  // namespace velmora
