// SMB on Linux: one smbclient run per listing. The user and the domain are arguments; the password
// reaches smbclient through a pipe that it reads as PASSWD_FD, so it is in no file, argument or
// environment variable. smbclient is killed when the listing's thread ends, so it never outlives
// the program, which ends without waiting for its workers.

#include <algorithm>
#include <stdexcept>

#include "explorer/smb_listing.h"
#include "explorer/smb_text.h"
#include "platform/find_executable.h"
#include "platform/process.h"

namespace velmora {

std::vector<RemoteEntry> _smbclient_list(const std::string& host, int port, const std::string& username,
                                         const std::string& password, const std::string& remote_path,
                                         std::chrono::milliseconds limit, const ListingBudget& budget) {
    auto tool = find_executable("smbclient");
    if (!tool) {
        throw std::runtime_error("SMB on Linux needs smbclient. Install it with: sudo apt install smbclient");
    }
    ProcessOptions options;
    options.argv.push_back(path_arg(*tool));
    for (auto& arg : smbclient_arguments(host, port, remote_path, smbclient_login(username, password))) {
        options.argv.push_back(std::move(arg));
    }
    options.env["LC_ALL"] = "C";
    options.env["PASSWD_FD"] = std::nullopt;
    if (!password.empty()) {
        options.env["PASSWD_FD"] = std::to_string(SECRET_INPUT_FD);
        options.secret_input = password;
    }
    options.end_with_caller = true;
    bool deadline_first = budget.remaining() < limit;
    options.timeout = std::min(limit, budget.remaining());
    options.should_stop = [&budget] { return budget.abandoned(); };
    options.output_limit = budget.limits().max_bytes;
    ProcessResult result = run_process(options);

    if (result.output_limited) {
        throw ListingStopped(budget.bytes_text());
    }
    if (result.stopped || (result.timed_out && deadline_first)) {
        budget.check();
    }

    if (!result.started) {
        throw std::runtime_error("smbclient could not be started: " + result.error);
    }
    if (result.timed_out) {
        throw std::runtime_error("SMB listing timed out: smbclient did not finish within " +
                                 std::to_string((limit.count() + 999) / 1000) + " seconds");
    }
    bool share_list = smb_path_parts(remote_path).empty();
    if (auto failure = smbclient_failure(result.out + result.err, result.exit_code, share_list)) {
        throw std::runtime_error(*failure);
    }
    return share_list ? parse_smb_share_list(result.out) : parse_smb_folder_listing(result.out);
}

std::vector<RemoteEntry> smb_list(const ListingRequest& request, const ListingBudget& budget) {
    return _smbclient_list(request.host, request.port, request.username, request.password,
                           request.remote_path, SMBCLIENT_TIMEOUT, budget);
}

void explorer_end_connection(const std::string&, const std::string&) {}

}  // namespace velmora
