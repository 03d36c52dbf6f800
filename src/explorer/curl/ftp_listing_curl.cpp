// FTP through libcurl. One handle serves both listing requests, so the NLST fallback runs on the
// control connection that MLSD used, and the handle's clean-up sends QUIT on it.

#include <curl/curl.h>

#include <memory>
#include <mutex>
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

size_t on_data(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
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

std::string failure_text(CURLcode rc, const char* client_text, const ControlTrace& trace,
                         const std::string& host, int port) {
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        return "FTP time-out while " + stage_of(trace) + " (" + host + ":" + std::to_string(port) +
               " did not answer within " + std::to_string(FTP_TIMEOUT.count()) + " seconds)";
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

}  // namespace

std::vector<RemoteEntry> ftp_list(const std::string& host, int port, const std::string& username,
                                  const std::string& password, const std::string& remote_path) {
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Handle handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) {
        throw std::runtime_error("FTP client could not start");
    }
    CURL* h = handle.get();
    std::string body;
    ControlTrace trace;
    char client_text[CURL_ERROR_SIZE] = {};
    std::string url = ftp_folder_url(host, port, remote_path);
    const long timeout = static_cast<long>(FTP_TIMEOUT.count());
    bool anonymous = username.empty();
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
    curl_easy_setopt(h, CURLOPT_USERNAME, anonymous ? "anonymous" : username.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, anonymous && password.empty() ? "anonymous@" : password.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, client_text);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &on_trace);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &trace);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "MLSD");
    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) {
        return parse_mlsd_listing(body);
    }
    // Connecting, logging in and changing the folder come before the listing; when one of them
    // failed, a second request would fail the same way.
    if (!trace.listing_started) {
        throw std::runtime_error(failure_text(rc, client_text, trace, host, port));
    }
    body.clear();
    client_text[0] = '\0';
    trace.listing_started = false;
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        throw std::runtime_error(failure_text(rc, client_text, trace, host, port));
    }
    return parse_nlst_listing(body);
}

}  // namespace velmora
