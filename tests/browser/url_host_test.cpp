// The host rule and the block test together: which host an address names and whether the secure
// browser refuses it, read the way a browser reads the address.
#include <gtest/gtest.h>

#include "browser/url_host.h"

namespace velmora {
namespace {

struct HostCase {
    const char* what;
    std::string url;
    std::optional<std::string> host;  // nothing: the host cannot be parsed
    bool blocked;
};

const HostCase HOST_CASES[] = {
    {"sub-domain in upper case with a path", "HTTPS://Ads.DoubleClick.NET/track/pixel?id=7",
     "ads.doubleclick.net", true},
    {"the blocked domain itself", "https://popads.net", "popads.net", true},
    {"look-alike without the full stop", "https://notdoubleclick.net/", "notdoubleclick.net", false},
    {"blocked name as the start of another host", "https://doubleclick.net.example.org/",
     "doubleclick.net.example.org", false},
    {"blocked name only in the query", "https://example.org/?ref=doubleclick.net", "example.org", false},
    {"about:blank", "about:blank", "", false},
    {"the untouched field", "https://", "", false},
    {"no scheme, blocked", "cdn.Taboola.com/feed", "cdn.taboola.com", true},
    {"no scheme, allowed", "example.org/Some Page", "example.org", false},
    {"no scheme with a port", "example.org:8080/x", "example.org", false},
    {"no scheme, a later address in the query", "ads.doubleclick.net/r?next=https://example.org",
     "ads.doubleclick.net", true},
    {"user name and port", "https://user:secret@Sync.Outbrain.com:8443/x", "sync.outbrain.com", true},
    {"blocked name as the user name", "https://doubleclick.net@example.org/", "example.org", false},
    {"IPv6 literal with a port", "http://[2001:DB8::1]:8080/index", "2001:db8::1", false},
    {"unbalanced bracket", "https://[2001:db8::1/", std::nullopt, false},
    {"bracket inside a host", "https://exa]mple.org/", std::nullopt, false},
    {"bracketed text that is no address", "https://[doubleclick.net]/", std::nullopt, false},
    // Addresses that a browser still takes to the blocked host.
    {"special scheme without slashes", "https:ads.doubleclick.net/x", "ads.doubleclick.net", true},
    {"full stop at the end of the host", "https://doubleclick.net./", "doubleclick.net.", true},
    {"backslash as a path separator", "https://ads.doubleclick.net\\@example.org/", "ads.doubleclick.net",
     true},
    {"blanks around the address", "  https://adnxs.com/  ", "adnxs.com", true},
    {"tab inside the host", "https://double\tclick.net/", "doubleclick.net", true},
    {"percent-escapes in the host", "https://ad%73.adnxs%2Ecom/", "ads.adnxs.com", true},
    // Unicode forms that browsers map (UTS-46) to the blocked name, directly and percent-encoded.
    {"fullwidth letters", "https://ｄｏｕｂｌｅｃｌｉｃｋ.net/", "doubleclick.net", true},
    {"fullwidth letters, percent-encoded", "https://%EF%BD%84oubleclick.net/", "doubleclick.net", true},
    {"ideographic full stop", "https://doubleclick。net/", "doubleclick.net", true},
    {"ideographic full stop, percent-encoded", "https://doubleclick%E3%80%82net/", "doubleclick.net", true},
    {"halfwidth full stops", "https://ads｡doubleclick｡net/", "ads.doubleclick.net", true},
    {"fullwidth full stop", "https://doubleclick．net/", "doubleclick.net", true},
    {"soft hyphen inside the name", "https://double\u00adclick.net/", "doubleclick.net", true},
    {"soft hyphen, percent-encoded", "https://double%C2%ADclick.net/", "doubleclick.net", true},
    {"zero-width space", "https://double\u200bclick.net/", "doubleclick.net", true},
    {"word joiner", "https://double\u2060click.net/", "doubleclick.net", true},
    {"byte order mark", "https://double\ufeffclick.net/", "doubleclick.net", true},
    {"variation selector", "https://double\ufe0fclick.net/", "doubleclick.net", true},
    {"Kelvin sign for k", "https://doubleclic\u212a.net/", "doubleclick.net", true},
    {"circled letter", "https://\u24d3oubleclick.net/", "doubleclick.net", true},
    {"mathematical bold letter", "https://\U0001d41doubleclick.net/", "doubleclick.net", true},
    {"upper-case Unicode form", "https://ＤＯＵＢＬＥＣＬＩＣＫ.ＮＥＴ/", "doubleclick.net", true},
    {"without a scheme", "ｃｄｎ.taboola.com/feed", "cdn.taboola.com", true},
    {"a real international name", "https://münchen.example/", "xn--mnchen-3ya.example", false},
    // Names the mapping refuses: a browser opens nothing, and neither do we.
    {"escape that is no UTF-8", "https://double%FFclick.net/", std::nullopt, false},
    {"disallowed code point", "https://double\u0080click.net/", std::nullopt, false},
    {"mapped to a solidus", "https://doubleclick.net／.example/", std::nullopt, false},
    {"escape decoded to an at sign", "https://doubleclick.net%40example.org/", std::nullopt, false},
    // A page's source is shown for the address inside.
    {"view-source of a blocked address", "view-source:https://doubleclick.net", "doubleclick.net", true},
    {"view-source in upper case, no scheme inside", "VIEW-SOURCE:ads.doubleclick.net/x",
     "ads.doubleclick.net", true},
    {"view-source of an allowed address", "view-source:https://example.org/", "example.org", false},
    {"view-source of view-source", "view-source:view-source:https://popads.net/", "popads.net", true},
    // Other schemes.
    {"a browser page", "chrome://settings", "settings", false},
    {"a local file", "file:///tmp/page.html", "", false},
};

TEST(UrlHost, HostRuleAndBlockTest) {
    for (const HostCase& c : HOST_CASES) {
        SCOPED_TRACE(c.what);
        std::optional<std::string> host = url_host(c.url);
        EXPECT_EQ(host, c.host);
        if (host) {
            EXPECT_EQ(is_blocked_host(*host), c.blocked) << *host;
        }
    }
}

}  // namespace
}  // namespace velmora
