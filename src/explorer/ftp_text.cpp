/*
 * Builds FTP folder URLs and parses listing text. ftp_folder_url escapes each path segment and
 * puts an encoded slash after the port, which makes the path absolute rather than relative to the
 * login folder. The trailing slash asks for a folder. The two parsers split the body with
 * for_each_line into RemoteEntry values.
 */
#include "explorer/ftp_text.h"

#include "common/text_util.h"
#include "explorer/text_lines.h"

namespace velmora {
namespace {}  // namespace

// Every byte but letters, digits and -._~ becomes %XX in capital hex, byte by byte: a space gives
// %20, é gives %C3%A9.
std::string escape_url_segment(std::string_view segment) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : segment) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string ftp_folder_url(const std::string& host, int port, const std::string& remote_path) {
    std::string url = "ftp://";
    // A colon marks an IPv6 literal, which a URL needs in brackets.
    url += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    url += ":" + std::to_string(port) + "/%2F";
    std::string_view rest = remote_path;
    bool first = true;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        if (!segment.empty()) {
            url += (first ? "" : "/") + escape_url_segment(segment);
            first = false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    return url + "/";
}

bool parse_mlsd_line(std::string_view line, RemoteEntry& entry) {
    // Facts, each ended by ";", then one blank and the name, which may hold blanks and ";".
    auto blank = line.find(' ');
    // Without a blank, or with nothing after it, there is no name.
    if (blank == std::string_view::npos || blank + 1 >= line.size()) {
        return false;
    }
    std::string type;
    std::string_view facts = line.substr(0, blank);
    while (!facts.empty()) {
        auto end = facts.find(';');
        std::string_view fact = facts.substr(0, end);
        auto eq = fact.find('=');
        // Fact names compare case-insensitively; a fact without = is passed over.
        if (eq != std::string_view::npos && to_lower_ascii(fact.substr(0, eq)) == "type") {
            type = to_lower_ascii(fact.substr(eq + 1));
        }
        if (end == std::string_view::npos) {
            break;
        }
        facts.remove_prefix(end + 1);
    }
    // cdir and pdir are the listed folder and its parent, not entries.
    if (type == "cdir" || type == "pdir") {
        return false;
    }
    // Only type dir makes a folder; a missing type or any other, such as file, gives a file.
    entry = RemoteEntry{std::string(line.substr(blank + 1)), type == "dir"};
    return true;
}

std::vector<RemoteEntry> parse_mlsd_listing(std::string_view listing) {
    std::vector<RemoteEntry> entries;
    for_each_line(listing, [&](std::string_view line) {
        RemoteEntry entry;
        if (parse_mlsd_line(line, entry)) {
            entries.push_back(std::move(entry));
        }
    });
    return entries;
}

std::vector<RemoteEntry> parse_nlst_listing(std::string_view listing) {
    std::vector<RemoteEntry> entries;
    for_each_line(listing, [&](std::string_view line) {
        // Blank lines are skipped.
        if (!line.empty()) {
            entries.push_back({std::string(line), false});
        }
    });
    return entries;
}

}  // namespace velmora
