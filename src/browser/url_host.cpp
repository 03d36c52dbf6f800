#include "browser/url_host.h"

#include <array>

#include "browser/host_mapping.h"
#include "common/text_util.h"

namespace velmora {
namespace {

// Schemes whose authority browsers find after any run of slashes or backslashes, or none at all.
constexpr std::array<std::string_view, 5> SPECIAL_SCHEMES = {"http", "https", "ftp", "ws", "wss"};

bool is_c0_or_space(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// The address as a browser reads it: without blanks and control characters around it, and without
// tabs and line breaks anywhere.
std::string browser_form(std::string_view url) {
    while (!url.empty() && is_c0_or_space(url.front())) {
        url.remove_prefix(1);
    }
    while (!url.empty() && is_c0_or_space(url.back())) {
        url.remove_suffix(1);
    }
    std::string out;
    for (char c : url) {
        if (c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// The length of a scheme at the start of `text` ("https" in "https://..."), 0 when there is none.
std::size_t scheme_length(std::string_view text) {
    auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !is_alpha(text[0])) {
        return 0;
    }
    std::size_t i = 1;
    while (i < text.size() && (is_alpha(text[i]) || (text[i] >= '0' && text[i] <= '9') || text[i] == '+' ||
                               text[i] == '-' || text[i] == '.')) {
        ++i;
    }
    return i < text.size() && text[i] == ':' ? i : 0;
}

bool is_special_scheme(std::string_view scheme) {
    std::string lower = to_lower_ascii(scheme);
    for (std::string_view special : SPECIAL_SCHEMES) {
        if (lower == special) {
            return true;
        }
    }
    return false;
}

// Everything after the scheme and its slashes: the authority and what follows it. Empty for an
// "about:" address, which names no host.
std::string_view after_scheme(std::string_view text) {
    std::size_t scheme = scheme_length(text);
    std::string_view rest = text;
    if (scheme > 0 && is_special_scheme(text.substr(0, scheme))) {
        rest = text.substr(scheme + 1);
    } else if (scheme > 0 && text.substr(scheme, 3) == "://") {
        return text.substr(scheme + 3);
    } else if (scheme > 0 && to_lower_ascii(text.substr(0, scheme)) == "about") {
        return {};
    }
    // A special scheme, or an address read as https (one without a scheme, or a host with a port
    // such as "example.org:8080" that looks like one): browsers skip any run of slashes and
    // backslashes before the authority.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) {
        rest.remove_prefix(1);
    }
    return rest;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool is_ipv6_text(std::string_view text) {
    if (text.find(':') == std::string_view::npos) {
        return false;
    }
    for (char c : text) {
        if (hex_value(c) < 0 && c != ':' && c != '.') {
            return false;
        }
    }
    return true;
}

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The address a "view-source:" address shows, or nothing for any other address.
std::optional<std::string_view> viewed_source(std::string_view text) {
    std::size_t scheme = scheme_length(text);
    if (scheme > 0 && to_lower_ascii(text.substr(0, scheme)) == "view-source") {
        return text.substr(scheme + 1);
    }
    return std::nullopt;
}

// Characters a browser refuses in a host name once it is decoded and mapped (a fullwidth solidus
// maps to "/", an escape may decode to "@").
bool has_forbidden_host_character(std::string_view name) {
    for (char c : name) {
        if (is_c0_or_space(c) || c == '\x7f' ||
            std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// A host name as the browser looks it up, or nothing when the browser refuses it. ASCII needs
// lower case only; anything else goes through the browser's mapping.
std::optional<std::string> looked_up_name(std::string_view host) {
    std::string decoded = percent_decoded(host);
    std::optional<std::string> name =
        is_ascii(decoded) ? std::optional<std::string>(to_lower_ascii(decoded)) : browser_host_name(decoded);
    if (!name || has_forbidden_host_character(*name)) {
        return std::nullopt;
    }
    return name;
}

}  // namespace

std::optional<std::string> url_host(std::string_view url) {
    std::string text = browser_form(url);
    // The page shown is the one of the address inside, so that address decides.
    if (std::optional<std::string_view> inner = viewed_source(text)) {
        return url_host(*inner);
    }
    std::string_view rest = after_scheme(text);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!is_ipv6_text(host) || (!after.empty() && after.front() != ':')) {
            return std::nullopt;
        }
        return to_lower_ascii(host);
    }
    if (authority.find_first_of("[]") != std::string_view::npos) {
        return std::nullopt;
    }
    return looked_up_name(authority.substr(0, authority.find(':')));
}

bool is_blocked_host(std::string_view host, std::span<const std::string_view> blocked) {
    if (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    for (std::string_view domain : blocked) {
        if (host == domain) {
            return true;
        }
        if (host.size() > domain.size() && host.ends_with(domain) &&
            host[host.size() - domain.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

}  // namespace velmora
