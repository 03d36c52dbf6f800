/*
 * Translates between SMB listings and smbclient. Paths split on either slash kind; no segments
 * means the share list, otherwise the first segment is the share and the rest a folder passed with
 * -D. Output is read back line by line: "Disk|" lines give shares, and folder lines are recognised
 * by shape (two leading spaces, a name, attributes and size, a fixed-width date). Failures are
 * found from NT_STATUS_ lines, using the same recognisers so that entries whose names contain the
 * word are not mistaken for errors.
 */
#include "explorer/smb_text.h"

#include <stdexcept>

#include "common/text_util.h"
#include "explorer/text_lines.h"

namespace velmora {
namespace {

bool is_slash(char c) {
    return c == '/' || c == '\\';
}

// ECMAScript's \s, \d and \w on bytes.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_word(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The fixed-width date at the end of a folder line: "Www Mmm dd hh:mm:ss yyyy".
constexpr std::size_t DATE_WIDTH = 24;
// The caller must pass at least 24 characters. 'w' means a word character, 'd' a digit, and 's' a
// space or digit, for a day of the month padded with a space; every other character must match as
// written.
bool is_date(std::string_view d) {
    static constexpr std::string_view shape = "www www sd dd:dd:dd dddd";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        char c = d[i];
        bool ok = false;
        switch (shape[i]) {
            case 'w':
                ok = is_word(c);
                break;
            case 'd':
                ok = is_digit(c);
                break;
            case 's':
                ok = c == ' ' || is_digit(c);
                break;
            default:
                ok = c == shape[i];
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Whether `middle` is "\s+([A-Z]*)\s+\d+\s+" as a whole; the attributes go to `attributes`.
bool match_middle(std::string_view middle, std::string_view& attributes) {
    // Each run is consumed greedily. For example, "  D  0  " gives attributes "D", while "    0  "
    // matches with empty attributes because its single leading run has at least two spaces.
    std::size_t i = 0, n = middle.size();
    std::size_t spaces = 0;
    while (i < n && is_space(middle[i])) {
        ++i, ++spaces;
    }
    std::size_t caps_start = i;
    while (i < n && middle[i] >= 'A' && middle[i] <= 'Z') {
        ++i;
    }
    std::size_t caps_end = i;
    std::size_t spaces_after = 0;
    while (i < n && is_space(middle[i])) {
        ++i, ++spaces_after;
    }
    // Without attributes the two runs of white space are one, which then needs two characters.
    if (caps_start == caps_end ? spaces < 2 : (spaces < 1 || spaces_after < 1)) {
        return false;
    }
    std::size_t digits = 0;
    while (i < n && is_digit(middle[i])) {
        ++i, ++digits;
    }
    std::size_t trailing = 0;
    while (i < n && is_space(middle[i])) {
        ++i, ++trailing;
    }
    // At least one digit and one trailing space are needed, and nothing may follow them, since the
    // date begins right after this part.
    if (digits == 0 || trailing == 0 || i != n) {
        return false;
    }
    attributes = middle.substr(caps_start, caps_end - caps_start);
    return true;
}

// A line of the machine-readable share list ("Disk|name|comment", also IPC and printer shares).
bool is_share_list_line(std::string_view line) {
    // Lines of these kinds are excluded when looking for NT_STATUS_ failures.
    for (std::string_view kind : {"Disk|", "IPC|", "Printer|"}) {
        if (line.starts_with(kind)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Strips both '/' and '\\' from both ends; inner slashes stay. An all-slash or empty text gives an
// empty string.
std::string strip_slashes(std::string_view text) {
    while (!text.empty() && is_slash(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_slash(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Empty segments are dropped, so "//share\\a//b/" gives "share", "a", "b"; an empty or all-slash
// path gives no parts.
std::vector<std::string> smb_path_parts(std::string_view remote_path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : remote_path) {
        if (is_slash(c)) {
            if (!part.empty()) {
                parts.push_back(std::move(part));
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(std::move(part));
    }
    return parts;
}

SmbLogin split_smb_user(const std::string& username) {
    auto slash = username.rfind('\\');
    if (slash == std::string::npos) {
        return {std::nullopt, username};
    }
    return {username.substr(0, slash), username.substr(slash + 1)};
}

// No user and no password gives an empty list; smbclient_arguments then adds -N on its own. A user
// with an empty password gets -N here, so smbclient does not ask for one.
std::vector<std::string> smbclient_login(const std::string& username, const std::string& password) {
    if (username.empty() && password.empty()) {
        return {};
    }
    if (username.find_first_of("\r\n") != std::string::npos ||
        password.find_first_of("\r\n") != std::string::npos) {
        throw std::invalid_argument("The user name and the password cannot contain line breaks.");
    }
    SmbLogin login = split_smb_user(username);
    // The whole typed name is tested, domain part included.
    if (username.find('%') != std::string::npos) {
        throw std::invalid_argument("The SMB user name cannot contain '%'.");
    }
    // The "=" forms, so that a value beginning with "-" is never read as an option.
    std::vector<std::string> args = {"--user=" + login.user};
    if (login.domain) {
        args.push_back("--workgroup=" + *login.domain);
    }
    if (password.empty()) {
        args.push_back("-N");
    }
    return args;
}

// For example, host "/srv/", port 445, path "/share/a/b" give "-p 445", the login, "//srv/share -c
// ls -D a\b". An empty path asks for the share list instead, with "-g -L //srv".
std::vector<std::string> smbclient_arguments(const std::string& host, int port,
                                             const std::string& remote_path,
                                             const std::vector<std::string>& login) {
    std::string server = strip_slashes(host);
    std::vector<std::string> parts = smb_path_parts(remote_path);
    std::vector<std::string> args = {"-p", std::to_string(port)};
    if (login.empty()) {
        args.push_back("-N");
    } else {
        args.insert(args.end(), login.begin(), login.end());
    }
    if (parts.empty()) {
        args.insert(args.end(), {"-g", "-L", "//" + server});
        return args;
    }
    args.insert(args.end(), {"//" + server + "/" + parts[0], "-c", "ls"});
    if (parts.size() > 1) {
        std::string folder;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            // Folder segments after the share are joined with backslashes, without a leading one.
            folder += (i > 1 ? "\\" : "") + parts[i];
        }
        args.insert(args.end(), {"-D", folder});
    }
    return args;
}

// Returns the first line, trimmed, that contains NT_STATUS_ but is neither a share-list line nor a
// parsable folder line; later matches are ignored.
std::optional<std::string> nt_status_line(std::string_view output) {
    std::optional<std::string> found;
    for_each_line(output, [&](std::string_view line) {
        // A file or share may be named with the word; only smbclient's own lines tell a failure.
        RemoteEntry entry;
        if (found || line.find("NT_STATUS_") == std::string_view::npos || is_share_list_line(line) ||
            parse_smb_folder_line(line, entry)) {
            return;
        }
        found = trim(line);
    });
    return found;
}

std::optional<std::string> smbclient_failure(std::string_view output, int exit_code, bool share_list) {
    if (auto status = nt_status_line(output)) {
        return status;
    }
    // Without an NT_STATUS_ line, a folder listing is never judged by its exit code; only the
    // share list treats a non-zero exit as a failure.
    if (exit_code == 0 || !share_list) {
        return std::nullopt;
    }
    std::string trimmed = trim(output);
    if (trimmed.empty()) {
        return "smbclient exit code " + std::to_string(exit_code);
    }
    // The last line of the trimmed output is taken as the reason, since it is the one most likely
    // to name the cause.
    auto last = trimmed.rfind('\n');
    return trim(last == std::string::npos ? std::string_view(trimmed)
                                          : std::string_view(trimmed).substr(last + 1));
}

std::vector<RemoteEntry> parse_smb_share_list(std::string_view out) {
    std::vector<RemoteEntry> shares;
    for_each_line(out, [&](std::string_view line) {
        // Only disk shares are listed, each marked as a folder; IPC and printer lines are skipped,
        // and so is a line with an empty name.
        if (line.substr(0, 5) == "Disk|") {
            std::string_view rest = line.substr(5);
            std::string_view name = rest.substr(0, rest.find('|'));
            if (!name.empty()) {
                shares.push_back({std::string(name), true});
            }
        }
    });
    return shares;
}

bool parse_smb_folder_line(std::string_view line, RemoteEntry& entry) {
    // The shortest possible line is two spaces, a one-character name, four characters of middle
    // (two spaces, a digit, a space) and the 24-character date.
    if (line.size() < 2 + 1 + 4 + DATE_WIDTH || line.substr(0, 2) != "  " ||
        !is_date(line.substr(line.size() - DATE_WIDTH))) {
        return false;
    }
    std::string_view body = line.substr(2, line.size() - 2 - DATE_WIDTH);
    // The shortest name after which the rest of the line has the expected shape.
    for (std::size_t length = 1; length < body.size(); ++length) {
        char c = body[length - 1];
        if (c == '\n' || c == '\r') {
            return false;
        }
        if (!is_space(body[length])) {
            continue;
        }
        std::string_view attributes;
        if (match_middle(body.substr(length), attributes)) {
            std::string_view name = body.substr(0, length);
            if (name == "." || name == "..") {
                return false;
            }
            // An entry is a folder when its attribute letters include 'D'.
            entry = RemoteEntry{std::string(name), attributes.find('D') != std::string_view::npos};
            return true;
        }
    }
    return false;
}

// Lines that do not have a folder line's shape, such as headers, totals, and "." or "..", are
// skipped.
std::vector<RemoteEntry> parse_smb_folder_listing(std::string_view out) {
    std::vector<RemoteEntry> entries;
    for_each_line(out, [&](std::string_view line) {
        RemoteEntry entry;
        if (parse_smb_folder_line(line, entry)) {
            entries.push_back(std::move(entry));
        }
    });
    return entries;
}

}  // namespace velmora
