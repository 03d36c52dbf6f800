#pragma once
// Real FTP, SSH and SMB servers for tests (Linux): each runs on 127.0.0.1 on a port of its own with a
// private configuration in the given folder, is ready when the constructor returns, and is stopped
// by its PID when the object goes. A server with a user login has a password of its own, random
// unless the caller gives one; no password is put on a command line. sshd, smbd and vsftpd need
// root (VELMORA_REQUIRE_ROOT of support/requirement.h first).

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

class SystemAccount;

// A port on 127.0.0.1 that nobody listens on at the moment of asking (for "nothing listens there";
// the servers below find their own).
int free_port();

// A new random password of letters and digits.
std::string random_password();

// A server program started in the background, stopped with TERM (then KILL) by its PID.
class ServerProcess {
  public:
    ServerProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    bool alive() const;
    pid_t pid() const { return pid_; }
    void stop();

  private:
    pid_t pid_ = -1;
};

// pyftpdlib serving `root`: anonymous read-only and the user user() with password(); with `mlsd`
// false the server answers MLSD with 500 like a server that lacks it.
class PyFtpServer {
  public:
    PyFtpServer(const std::filesystem::path& dir, const std::filesystem::path& root, bool mlsd,
                std::optional<std::string> password = std::nullopt);
    int port() const { return port_; }
    std::string user() const { return "reader"; }
    const std::string& password() const { return password_; }

  private:
    std::string password_;
    int port_ = 0;
    std::unique_ptr<ServerProcess> process_;
};

// vsftpd serving `root` to anonymous users (it has no MLSD), as the account "ftp" that the vsftpd
// package adds.
class VsftpdServer {
  public:
    VsftpdServer(const std::filesystem::path& dir, const std::filesystem::path& root);
    int port() const { return port_; }

  private:
    int port_ = 0;
    std::unique_ptr<ServerProcess> process_;
};

// Accepts connections and never answers.
class SilentServer {
  public:
    SilentServer();
    ~SilentServer();
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> accepted_;
};

// sshd with internal-sftp for the user user(), a system account made for this server (and removed
// with it) with password(). restart() starts it again on the same port, with a new host key when
// asked.
class SshServer {
  public:
    explicit SshServer(const std::filesystem::path& dir, const std::string& key_type = "ed25519",
                       std::optional<std::string> password = std::nullopt);
    ~SshServer();
    int port() const { return port_; }
    const std::string& user() const;
    const std::string& password() const { return password_; }
    void restart(const std::string& key_type);
    // A key pair whose public half the test user accepts (for OpenSSH's sftp in the benchmark).
    std::filesystem::path client_key();

  private:
    void make_host_key(const std::string& key_type);
    std::unique_ptr<ServerProcess> start(int port);
    std::filesystem::path dir_;
    std::string password_;
    std::unique_ptr<SystemAccount> account_;
    int port_ = 0;
    std::unique_ptr<ServerProcess> process_;
};

// smbd with the guest share "public" (folder dir/public) and the share "private" (dir/private) for
// user(), a system account made for this server (and removed with it), with password(): the
// password is only in the server's own user database, the account has none.
class SmbServer {
  public:
    explicit SmbServer(const std::filesystem::path& dir, std::optional<std::string> password = std::nullopt);
    ~SmbServer();
    int port() const { return port_; }
    const std::string& user() const;
    const std::string& password() const { return password_; }
    std::filesystem::path public_folder() const { return dir_ / "public"; }
    std::filesystem::path private_folder() const { return dir_ / "private"; }

  private:
    std::filesystem::path dir_;
    std::string password_;
    std::unique_ptr<SystemAccount> account_;
    int port_ = 0;
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace velmora::test
