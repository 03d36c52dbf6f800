/*
 * Parses the ClamAV daemon's text answers and its configuration, and writes the configuration for
 * the program's own daemon. The answer parsers first strip trailing NUL and newline characters,
 * then look for fixed markers, and anything unexpected becomes a failure or false rather than an
 * exception.
 */
#include "scan/clamd_protocol.h"

#include <algorithm>
#include <sstream>

#include "common/text_util.h"
#include "platform/process.h"

namespace velmora {
namespace {

// The daemon ends an answer with NUL (commands sent with "z") or a newline.
std::string_view without_terminator(std::string_view answer) {
    // Strips a whole run of terminators, so "OK\n\0" becomes "OK".
    while (!answer.empty() && (answer.back() == '\0' || answer.back() == '\n')) {
        answer.remove_suffix(1);
    }
    return answer;
}

}  // namespace

ClamdVerdict clamd_verdict(std::string_view answer) {
    answer = without_terminator(answer);
    // "{name}: {result}"; the name is ours ("fd[N]" or "stream"), the result the daemon's.
    std::size_t colon = answer.find(": ");
    // An answer without ": ", such as a bare error line, cannot be a result and counts as a
    // failure.
    if (colon == std::string_view::npos) {
        return ClamdVerdict::failed;
    }
    std::string_view result = answer.substr(colon + 2);
    if (result == "OK") {
        return ClamdVerdict::clean;
    }
    // The size check requires a signature name before " FOUND": "x FOUND" is found, while " FOUND"
    // alone is a failure.
    if (result.size() > 6 && result.ends_with(" FOUND")) {
        return ClamdVerdict::found;
    }
    return ClamdVerdict::failed;
}

bool clamd_accepts_fd_passing(std::string_view version_commands) {
    version_commands = without_terminator(version_commands);
    std::size_t list = version_commands.find("| COMMANDS:");
    if (list == std::string_view::npos) {
        return false;
    }
    // 11 is the length of "| COMMANDS:"; the rest is split on whitespace, and only a whole word
    // FILDES matches.
    std::istringstream words{std::string(version_commands.substr(list + 11))};
    std::string word;
    while (words >> word) {
        if (word == "FILDES") {
            return true;
        }
    }
    return false;
}

std::optional<std::string> clamd_local_socket(std::string_view config) {
    std::optional<std::string> socket;
    std::size_t begin = 0;
    // The "<=" reads a last line without a newline, and an empty config as one empty line; begin
    // is then set one past the end to stop.
    while (begin <= config.size()) {
        std::size_t end = config.find('\n', begin);
        std::string line =
            trim(config.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        begin = end == std::string_view::npos ? config.size() + 1 : end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::size_t gap = line.find_first_of(" \t");
        // The key must be followed by a blank or tab and match exactly, so "LocalSocketMode 600"
        // is not taken for LocalSocket.
        if (gap == std::string::npos || line.substr(0, gap) != "LocalSocket") {
            continue;
        }
        std::string value = trim(std::string_view(line).substr(gap + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            // Only a matching pair of the same quote is removed: "\"/run/c.sock\"" gives
            // /run/c.sock, while a lone quote stays.
            value = value.substr(1, value.size() - 2);
        }
        if (!value.empty()) {
            // A later setting overwrites an earlier one, so the last wins; an empty value keeps
            // the previous one.
            socket = value;
        }
    }
    return socket;
}

std::optional<std::string> private_clamd_config(const std::filesystem::path& socket) {
    // The bytes of the name as the daemon will open it, not a text form of them.
    std::string path = path_arg(socket);
    // An empty path or any blank, control, DEL, '#' or quote byte would split the value or start a
    // comment, so no config is written.
    bool plain = !path.empty() && std::none_of(path.begin(), path.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f || c == '#' || c == '"' || c == '\'';
    });
    if (!plain) {
        return std::nullopt;
    }
    return "# The program's own ClamAV daemon: a local socket for its owner only, no network.\n"
           "LocalSocket " +
           path +
           "\n"
           "LocalSocketMode 600\n"
           "FixStaleSocket yes\n"
           "Foreground yes\n"
           "LogSyslog no\n"
           "LogTime yes\n"
           // Reloads come from us after a database update.
           "SelfCheck 0\n";
}

}  // namespace velmora
