// FTP through libcurl. One handle serves both listing requests, so the NLST fallback runs on the
// control connection that MLSD used, and the handle's clean-up sends QUIT on it.

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "common/text_util.h"
#include "explorer/ftp_listing.h"
#include "explorer/ftp_text.h"

namespace velmora {
namespace {

// What the control connection has done so far, from the client's trace. Only command words are
// kept: the PASS line carries the password.
struct ControlTrace {
    std::string last_command;
    std::string last_reply;
    bool listing_started = false;
};

int on_trace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* trace = static_cast<ControlTrace*>(user);
    std::string_view text(data, size);
    if (type == CURLINFO_HEADER_OUT) {
        std::string word(text.substr(0, text.find_first_of(" \r\n")));
        trace->last_command = word;
        if (word == "EPSV" || word == "PASV" || word == "TYPE" || word == "MLSD" || word == "NLST") {
            trace->listing_started = true;
        }
    } else if (type == CURLINFO_HEADER_IN) {
        std::string line = trim(text);
        if (!line.empty()) {
            trace->last_reply = line;
        }
    }
    return 0;
}

// The listing as it arrives, within the budget's ceilings: a stream past either ceiling is cut off
// (a short write ends the transfer).
struct ListingSink {
    const ListingBudget& budget;
    std::string body;
    std::size_t lines = 0;
    bool over_limit = false;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ListingSink*>(user);
    std::string_view chunk(data, size * count);
    sink->lines += static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
    if (sink->body.size() + chunk.size() > sink->budget.limits().max_bytes ||
        sink->lines > sink->budget.limits().max_entries) {
        sink->over_limit = true;
        return 0;
    }
    sink->body.append(chunk);
    return chunk.size();
}

// Asked about once a second even while nothing arrives: a given-up listing or a passed deadline
// ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* budget = static_cast<const ListingBudget*>(user);
    return budget->abandoned() || budget->past_deadline() ? 1 : 0;
}

// Throws the budget's own text when the transfer ended on one of its limits.
void check_budget(CURLcode rc, const ListingSink& sink) {
    if (rc == CURLE_WRITE_ERROR && sink.over_limit) {
        const ListingLimits& limits = sink.budget.limits();
        sink.budget.check(sink.lines > limits.max_entries ? 0 : limits.max_bytes + 1, sink.lines);
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK || (rc == CURLE_OPERATION_TIMEDOUT && sink.budget.past_deadline())) {
        sink.budget.check();
    }
}

std::string stage_of(const ControlTrace& trace) {
    const std::string& c = trace.last_command;
    if (c.empty()) {
        return trace.last_reply.empty() ? "connecting" : "waiting for the server's greeting";
    }
    if (c == "USER" || c == "PASS" || c == "ACCT") {
        return "logging in";
    }
    if (c == "CWD" || c == "PWD") {
        return "opening the folder";
    }
    return "reading the folder list";
}

// The reply code at the start of a reply line, or 0.
int reply_code(const std::string& reply) {
    if (reply.size() >= 3 && std::isdigit(static_cast<unsigned char>(reply[0])) &&
        std::isdigit(static_cast<unsigned char>(reply[1])) &&
        std::isdigit(static_cast<unsigned char>(reply[2]))) {
        return std::stoi(reply.substr(0, 3));
    }
    return 0;
}

// `waited` is the time the whole listing took: after a time-out of MLSD the NLST request waits
// again, and the text says so.
std::string failure_text(CURLcode rc, const char* client_text, const ControlTrace& trace,
                         const std::string& host, int port, std::optional<std::chrono::seconds> waited = {}) {
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        std::string limit = std::to_string(FTP_TIMEOUT.count()) + " seconds";
        std::string server = host + ":" + std::to_string(port);
        if (waited) {
            return "FTP time-out while " + stage_of(trace) + " (" + server +
                   " answered neither MLSD nor NLST within " + limit +
                   " each: " + std::to_string(waited->count()) + " seconds in all)";
        }
        return "FTP time-out while " + stage_of(trace) + " (" + server + " did not answer within " + limit +
               ")";
    }
    // A refusal by the server is told in the server's own words.
    if (reply_code(trace.last_reply) >= 400 && rc != CURLE_COULDNT_CONNECT &&
        rc != CURLE_COULDNT_RESOLVE_HOST) {
        return trace.last_reply;
    }
    if (client_text && *client_text) {
        return trim(client_text);
    }
    return curl_easy_strerror(rc);
}

using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

bool is_anonymous(const std::string& user) {
    return to_lower_ascii(user) == "anonymous";
}

}  // namespace

std::vector<RemoteEntry> ftp_list(const std::string& host, int port, const std::string& username,
                                  const std::string& password, const std::string& remote_path,
                                  const ListingBudget& budget) {
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Handle handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) {
        throw std::runtime_error("FTP client could not start");
    }
    CURL* h = handle.get();
    auto started = std::chrono::steady_clock::now();
    ListingSink sink{budget, {}, 0, false};
    ControlTrace trace;
    char client_text[CURL_ERROR_SIZE] = {};
    std::string url = ftp_folder_url(host, port, remote_path);
    const long timeout = static_cast<long>(FTP_TIMEOUT.count());
    std::string user = username.empty() ? "anonymous" : username;
    // An anonymous login without a password gives the customary one.
    std::string pass = is_anonymous(user) && password.empty() ? "anonymous@" : password;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    // A proxy from the environment would send the login somewhere else.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // A data connection that stops delivering counts as a reply that never comes.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, pass.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &budget);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, client_text);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &on_trace);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &trace);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    // The overall deadline also bounds each request, so a reply that never ends cannot outlast it.
    // (A few milliseconds more, so that the client's time-out finds the deadline passed.)
    auto bound_by_deadline = [&] {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(budget.remaining().count() + 5));
    };
    bound_by_deadline();
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "MLSD");
    CURLcode rc = curl_easy_perform(h);
    check_budget(rc, sink);
    if (rc == CURLE_OK) {
        return parse_mlsd_listing(sink.body);
    }
    // Connecting, logging in and changing the folder come before the listing; when one of them
    // failed, a second request would fail the same way.
    if (!trace.listing_started) {
        throw std::runtime_error(failure_text(rc, client_text, trace, host, port));
    }
    bool mlsd_timed_out = rc == CURLE_OPERATION_TIMEDOUT;
    sink.body.clear();
    sink.lines = 0;
    client_text[0] = '\0';
    trace.listing_started = false;
    bound_by_deadline();
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    rc = curl_easy_perform(h);
    check_budget(rc, sink);
    if (rc != CURLE_OK) {
        std::optional<std::chrono::seconds> waited;
        if (mlsd_timed_out && rc == CURLE_OPERATION_TIMEDOUT) {
            waited =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
        }
        throw std::runtime_error(failure_text(rc, client_text, trace, host, port, waited));
    }
    return parse_nlst_listing(sink.body);
}

}  // namespace velmora
