/*
 * Carries out the explorer page's form checks, navigation and listing bookkeeping. begin_refresh
 * checks host and port, gives up any earlier listing, makes a new give-up flag and numbers the
 * listing. take_entries and take_error accept only answers whose number matches while loading is
 * set. Navigation only changes path and history; the caller refreshes. SMB paths use backslashes
 * with no leading separator, others are slash-rooted.
 */
#include "explorer/explorer_session.h"

#include <cerrno>
#include <cstdlib>

#include "common/text_util.h"
#include "explorer/smb_listing.h"
#include "explorer/smb_text.h"

namespace velmora {
namespace {

// A whole number with optional surrounding blanks; nothing for anything else.
std::optional<int> parse_port(const std::string& text) {
    // One sign is allowed: " 21 " gives 21 and "-1" gives -1, while "+", "21a" and "" give
    // nothing.
    std::string t = trim(text);
    if (t.empty()) {
        return std::nullopt;
    }
    std::size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size()) {
        return std::nullopt;
    }
    for (std::size_t j = i; j < t.size(); ++j) {
        if (t[j] < '0' || t[j] > '9') {
            return std::nullopt;
        }
    }
    // Cleared so an ERANGE here comes from this strtoll; values outside 32-bit int are refused as
    // well.
    errno = 0;
    long long value = std::strtoll(t.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string rstrip(std::string text, std::string_view chars) {
    while (!text.empty() && chars.find(text.back()) != std::string_view::npos) {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string explorer_default_port(const std::string& protocol) {
    if (protocol == "FTP") {
        return "21";
    }
    if (protocol == "SFTP") {
        return "22";
    }
    // Any protocol but FTP and SFTP, unknown ones included, gets 445.
    return "445";
}

std::string explorer_entry_glyph(bool is_folder) {
    return is_folder ? "▣" : "▢";
}

std::string explorer_entry_line(const RemoteEntry& entry) {
    return explorer_entry_glyph(entry.is_folder) + "  " + entry.name;
}

void ExplorerSession::restore(const std::map<std::string, std::string>& saved) {
    auto value = [&](const char* key) -> std::string {
        auto it = saved.find(key);
        return it == saved.end() ? "" : it->second;
    };
    // Missing keys read as empty; only protocol and port fall back, and port takes 445 whatever
    // protocol was saved.
    protocol = value("protocol").empty() ? "SMB" : value("protocol");
    host = value("host");
    port = value("port").empty() ? "445" : value("port");
    user = value("user");
    password = value("password");
    path = value("path");
    remember = !saved.empty();
}

void ExplorerSession::change_protocol(bool reset_values) {
    // Reads the new protocol, so the caller assigns it first.
    if (reset_values) {
        port = explorer_default_port(protocol);
        path = protocol == "SMB" ? "" : "/";
    }
}

std::optional<ListingRequest> ExplorerSession::begin_refresh(bool reset_history, bool replace_running) {
    // Tested before the form, so a refused refresh leaves the status alone; a validation failure
    // also returns before the running listing is given up.
    if (loading && !replace_running) {
        return std::nullopt;
    }
    std::string server = trim(host);
    if (server.empty()) {
        status = "Enter a server name or IP address first.";
        return std::nullopt;
    }
    std::optional<int> number = parse_port(port);
    if (!number) {
        status = "Port must be a number.";
        return std::nullopt;
    }
    std::string folder = trim(path);
    if (reset_history || history.empty()) {
        history = {folder};
        history_index = 0;
    }
    give_up_listing();
    loading = true;
    // A fresh flag each time: the given-up listing keeps the old one, now true, and the new number
    // makes its answer stale.
    running_ = std::make_shared<std::atomic<bool>>(false);
    status = "Connecting and reading folder…";
    ++listing_;
    return ListingRequest{protocol, server, *number, user, password, folder, remember};
}

ListingControl ExplorerSession::running_listing() const {
    return {limits, running_, listing_};
}

void ExplorerSession::give_up_listing() {
    if (running_) {
        // The worker sees true through its shared copy; the session drops its own.
        running_->store(true);
        running_.reset();
    }
    loading = false;
}

void ExplorerSession::move_to(const std::string& next) {
    path = next;
    if (history.empty()) {
        history = {next};
        history_index = 0;
        return;
    }
    // Forward entries are cut first: [a, b, c] at index 0 becomes [a, next] at index 1.
    history.resize(history_index + 1);
    history.push_back(next);
    ++history_index;
}

bool ExplorerSession::open_entry(std::size_t index) {
    if (index >= entries.size() || !entries[index].is_folder) {
        return false;
    }
    const std::string& name = entries[index].name;
    std::string current = trim(path);
    std::string next;
    if (protocol == "SMB") {
        // An empty path and share docs give docs; docs with a trailing backslash and x give
        // docs\x.
        std::string joined = rstrip(current, "/\\") + "\\" + name;
        next = joined.substr(joined.find_first_not_of("/\\") == std::string::npos
                                 ? joined.size()
                                 : joined.find_first_not_of("/\\"));
    } else {
        // An empty path counts as the root: "" with pub gives "/pub", and "/pub/" with x gives
        // "/pub/x".
        next = rstrip(current.empty() ? "/" : current, "/") + "/" + name;
    }
    move_to(next);
    return true;
}

bool ExplorerSession::parent() {
    std::string current = trim(path);
    std::string next;
    if (protocol == "SMB") {
        std::vector<std::string> parts;
        std::string stripped = strip_slashes(current);
        std::size_t start = 0;
        while (true) {
            auto slash = stripped.find('\\', start);
            parts.push_back(
                stripped.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
        // docs\a\b gives docs\a; a single part such as docs gives an empty path.
        parts.pop_back();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            next += (i ? "\\" : "") + parts[i];
        }
    } else {
        std::string without = rstrip(current, "/");
        auto slash = without.rfind('/');
        // "/pub/x/" gives "/pub"; "/pub" and "/" both end at "/".
        next = slash == std::string::npos ? "" : without.substr(0, slash);
        if (next.empty()) {
            next = "/";
        }
    }
    // History grows only on a real change; true still asks for a reload.
    if (next != current) {
        move_to(next);
    }
    return true;
}

bool ExplorerSession::back() {
    if (history.empty() || history_index == 0) {
        return false;
    }
    // Only the index moves; later entries stay until move_to cuts them.
    --history_index;
    path = history[history_index];
    return true;
}

bool ExplorerSession::take_entries(const ExplorerEntriesEvent& event) {
    if (!answers_running_listing(event.listing)) {
        return false;
    }
    running_.reset();
    loading = false;
    entries = event.entries;
    // True only on the change from not connected.
    bool made_connection = !connected;
    connected = true;
    status = event.protocol + " • " + (event.remote_path.empty() ? "/" : event.remote_path) + " • " +
             std::to_string(entries.size()) + " item(s)";
    return made_connection;
}

void ExplorerSession::take_error(const ExplorerErrorEvent& event) {
    if (!answers_running_listing(event.listing)) {
        return;
    }
    running_.reset();
    loading = false;
    connected = false;
    status = "Connection failed: " + event.error;
}

void ExplorerSession::disconnect() {
    // Given up first, so that listing's answer arrives stale and cannot set connected again.
    give_up_listing();
    explorer_end_connection(protocol, host);
    entries.clear();
    connected = false;
    status = "Disconnected.";
}

std::vector<std::pair<std::string, std::string>> ExplorerSession::login_to_remember() const {
    if (!remember) {
        return {};
    }
    // The password is kept as typed; the other fields are trimmed.
    return {{"protocol", protocol}, {"host", trim(host)},   {"port", trim(port)},
            {"user", trim(user)},   {"password", password}, {"path", trim(path)}};
}

}  // namespace velmora
