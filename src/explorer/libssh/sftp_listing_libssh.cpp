// SFTP through libssh: our own known-hosts file, no OpenSSH configuration, password authentication.

#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "explorer/sftp_listing.h"

namespace velmora {
namespace {

// Disconnects only a session that is still connected, then always frees it, so one deleter serves
// both the failure before ssh_connect and the normal end of a listing.
struct SessionCloser {
    void operator()(ssh_session s) const {
        if (ssh_is_connected(s)) {
            ssh_disconnect(s);
        }
        ssh_free(s);
    }
};
struct SftpCloser {
    void operator()(sftp_session s) const { sftp_free(s); }
};
struct DirCloser {
    void operator()(sftp_dir d) const { sftp_closedir(d); }
};
struct AttributesFree {
    void operator()(sftp_attributes a) const { sftp_attributes_free(a); }
};

// Appends libssh's own error text for the session when there is one. For example, "SSH login
// refused" becomes "SSH login refused: " followed by that text, or stays bare when the text is
// empty.
[[noreturn]] void fail(const std::string& what, ssh_session session) {
    std::string detail = ssh_get_error(session);
    throw std::runtime_error(detail.empty() ? what : what + ": " + detail);
}

// Maps SFTP status codes to the short words placed after "SFTP could not open/read <path>: ". Both
// missing-file and missing-path give "no such folder"; any other code is shown as its number.
std::string sftp_status_text(int code) {
    switch (code) {
        case SSH_FX_NO_SUCH_FILE:
        case SSH_FX_NO_SUCH_PATH:
            return "no such folder";
        case SSH_FX_PERMISSION_DENIED:
            return "permission denied";
        case SSH_FX_FAILURE:
            return "the server refused";
        default:
            return "SFTP error " + std::to_string(code);
    }
}

// Trust on first use against the known-hosts file set in list_folder. An unknown host has its key
// written there and is accepted. A changed key, or a key of another type for a known host, throws
// the host-key text. Any error throws with libssh's detail.
void check_host_key(ssh_session session, const std::string& host, int port) {
    switch (ssh_session_is_known_server(session)) {
        case SSH_KNOWN_HOSTS_OK:
            return;
        case SSH_KNOWN_HOSTS_CHANGED:
        case SSH_KNOWN_HOSTS_OTHER:
            throw std::runtime_error(host_key_changed_text(host, port));
        case SSH_KNOWN_HOSTS_NOT_FOUND:
        case SSH_KNOWN_HOSTS_UNKNOWN:
            if (ssh_session_update_known_hosts(session) != SSH_OK) {
                fail("The host key could not be recorded", session);
            }
            return;
        case SSH_KNOWN_HOSTS_ERROR:
        default:
            fail("The host key could not be checked", session);
    }
}

// The client's reads wait without end on a server that stops answering. The watch shuts the socket
// down under them when the listing's deadline passes or the listing is given up, so the waiting call
// returns with an error.
class SocketWatch {
  public:
    // The thread polls the budget every 100 ms, or sooner when woken, and shuts the socket down at
    // most once before it returns. `budget` is held by reference, so the budget must outlive the
    // watch.
    SocketWatch(socket_t fd, const ListingBudget& budget)
        : thread_([this, fd, &budget] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  if (budget.abandoned() || budget.past_deadline()) {
#ifdef _WIN32
                      ::shutdown(fd, SD_BOTH);
#else
                      ::shutdown(fd, SHUT_RDWR);
#endif
                      return;
                  }
                  wake_.wait_for(lock, std::chrono::milliseconds(100));
              }
          }) {
    }
    // Setting done_ under the lock and then notifying stops the loop at its next check; join
    // ensures the thread has ended before the watch goes away.
    ~SocketWatch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// Runs in a fixed order: options, connect, start the watch, check the host key, log in, open the
// SFTP channel, read the folder. The watch is declared after `session`, so it is destroyed first,
// and its thread is joined before the socket is freed.
std::vector<RemoteEntry> list_folder(const std::string& host, int port, const std::string& username,
                                     const std::string& password, const std::string& remote_path,
                                     const ListingBudget& budget) {
    std::unique_ptr<ssh_session_struct, SessionCloser> session(ssh_new());
    if (!session) {
        throw std::runtime_error("SSH client could not start");
    }
    ssh_session s = session.get();
    std::filesystem::path known_hosts = sftp_known_hosts_file();
    std::error_code ignored;
    // A failure here is ignored; it surfaces later as "The host key could not be recorded" when a
    // new key cannot be written.
    std::filesystem::create_directories(known_hosts.parent_path(), ignored);
    int no = 0;
    unsigned int ssh_port = static_cast<unsigned int>(port);
    std::string known_hosts_text = known_hosts.string();
    // The user's OpenSSH configuration and key files play no part: only the host, the port, our own
    // known-hosts file and the password decide the connection.
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(s, SSH_OPTIONS_HOST, host.c_str());
    ssh_options_set(s, SSH_OPTIONS_PORT, &ssh_port);
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, known_hosts_text.c_str());
    ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, known_hosts_text.c_str());
    if (!username.empty()) {
        ssh_options_set(s, SSH_OPTIONS_USER, username.c_str());
    }
    // No single wait of the client outlasts the listing's deadline.
    long timeout_seconds = std::max<long>(1, static_cast<long>((budget.remaining().count() + 999) / 1000));
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout_seconds);
    if (ssh_connect(s) != SSH_OK) {
        fail("SSH connection to " + host + " port " + std::to_string(port) + " failed", s);
    }
    // The socket exists only after ssh_connect, so the watch starts here; until then the connect
    // itself is bounded only by the timeout option.
    std::optional<SocketWatch> watch;
    if (ssh_get_fd(s) != SSH_INVALID_SOCKET) {
        watch.emplace(ssh_get_fd(s), budget);
    }
    // The host key is checked before the password is sent, so the password goes only to a host
    // that passed the check.
    check_host_key(s, host, port);
    // With an empty password no authentication is tried, and the SFTP steps below fail if the
    // server requires one.
    if (!password.empty()) {
        int rc = ssh_userauth_password(s, nullptr, password.c_str());
        if (rc != SSH_AUTH_SUCCESS) {
            fail("SSH login refused", s);
        }
    }
    std::unique_ptr<sftp_session_struct, SftpCloser> sftp(sftp_new(s));
    if (!sftp) {
        fail("The server refused the SFTP channel", s);
    }
    if (sftp_init(sftp.get()) != SSH_OK) {
        fail("The server refused the SFTP channel", s);
    }
    std::string path = remote_path.empty() ? "/" : remote_path;
    std::unique_ptr<sftp_dir_struct, DirCloser> dir(sftp_opendir(sftp.get(), path.c_str()));
    if (!dir) {
        throw std::runtime_error("SFTP could not open " + path + ": " +
                                 sftp_status_text(sftp_get_error(sftp.get())));
    }
    std::vector<RemoteEntry> entries;
    std::size_t name_bytes = 0;
    while (true) {
        // This check runs before every read, so a given-up listing or a passed deadline stops
        // between entries. Only the bytes of the names count towards the byte ceiling.
        budget.check(name_bytes, entries.size());
        std::unique_ptr<sftp_attributes_struct, AttributesFree> attributes(
            sftp_readdir(sftp.get(), dir.get()));
        if (!attributes) {
            break;
        }
        // The permission bits decide when the server sent them; otherwise the SFTP file type does.
        bool folder = (attributes->flags & SSH_FILEXFER_ATTR_PERMISSIONS)
                          ? (attributes->permissions & S_IFMT) == S_IFDIR
                          : attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
        // A missing name becomes an empty string rather than dereferencing null.
        entries.push_back({attributes->name ? attributes->name : "", folder});
        name_bytes += entries.back().name.size();
    }
    // A null from sftp_readdir can also come from the watch shutting the socket down, so the
    // limits are checked again before the end-of-folder test turns it into a read error.
    budget.check(name_bytes, entries.size());
    // sftp_readdir gives null both at the end and on failure; only the directory's eof flag tells
    // them apart.
    if (!sftp_dir_eof(dir.get())) {
        throw std::runtime_error("SFTP could not read " + path + ": " +
                                 sftp_status_text(sftp_get_error(sftp.get())));
    }
    return entries;
}

}  // namespace

// A ListingStopped passes through unchanged. Any other failure is first checked against the
// budget: if the listing was given up or its deadline passed, the limit's text replaces the
// client's error. Otherwise the original exception is rethrown.
std::vector<RemoteEntry> sftp_list(const std::string& host, int port, const std::string& username,
                                   const std::string& password, const std::string& remote_path,
                                   const ListingBudget& budget) {
    try {
        return list_folder(host, port, username, password, remote_path, budget);
    } catch (const ListingStopped&) {
        throw;
    } catch (const std::exception&) {
        // A call cut short by the watch fails with the client's own words; the limit is the reason.
        budget.check();
        throw;
    }
}

}  // namespace velmora
