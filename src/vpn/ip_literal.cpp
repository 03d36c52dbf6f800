/*
 * Tells literal IP addresses from other text by their form alone. split cuts on a separator and
 * keeps empty pieces. is_ipv4_literal checks four decimal parts, and is_ipv6_literal cuts the text
 * at a single "::" and lets count_groups add up hex groups on each side, an IPv4 tail counting as
 * two.
 */
#include "vpn/ip_literal.h"

#include <vector>

namespace velmora {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Empty pieces are kept: "1..2" gives "1", "", "2", and "" gives one empty piece, which the
// callers reject.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        std::size_t end = text.find(separator, begin);
        parts.push_back(
            text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

bool is_hex_group(std::string_view group) {
    if (group.empty() || group.size() > 4) {
        return false;
    }
    for (char c : group) {
        if (!is_hex(c)) {
            return false;
        }
    }
    return true;
}

// Groups of one side of "::" (or of the whole address); the last may be an IPv4 tail worth two.
bool count_groups(std::string_view side, bool tail_allowed, int& groups) {
    if (side.empty()) {
        return true;
    }
    std::vector<std::string_view> parts = split(side, ':');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A dotted part counts as an IPv4 tail only in last place; elsewhere it fails as a hex
        // group.
        if (tail_allowed && i + 1 == parts.size() && parts[i].find('.') != std::string_view::npos) {
            if (!is_ipv4_literal(parts[i])) {
                return false;
            }
            groups += 2;
        } else if (is_hex_group(parts[i])) {
            groups += 1;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool is_ipv4_literal(std::string_view text) {
    std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() != 4) {
        return false;
    }
    for (std::string_view part : parts) {
        // Three digits at most keep value below 1000, so the sum cannot overflow; "0" passes, "01"
        // does not.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) {
            return false;
        }
        int value = 0;
        for (char c : part) {
            if (!is_digit(c)) {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 255) {
            return false;
        }
    }
    return true;
}

bool is_ipv6_literal(std::string_view text) {
    std::size_t gap = text.find("::");
    int groups = 0;
    if (gap == std::string_view::npos) {
        return count_groups(text, true, groups) && !text.empty() && groups == 8;
    }
    // Searching from gap + 1 also catches ":::", whose second "::" overlaps the first.
    if (text.find("::", gap + 1) != std::string_view::npos) {
        return false;
    }
    std::string_view left = text.substr(0, gap);
    std::string_view right = text.substr(gap + 2);
    // A single colon may not start or end the address next to the gap's own.
    if ((!left.empty() && left.back() == ':') || (!right.empty() && right.front() == ':')) {
        return false;
    }
    // The gap stands for at least one zero group, so at most seven written groups may remain; "::"
    // alone gives 0 and passes.
    return count_groups(left, false, groups) && count_groups(right, true, groups) && groups <= 7;
}

bool is_ip_literal(std::string_view text) {
    return is_ipv4_literal(text) || is_ipv6_literal(text);
}

}  // namespace velmora
