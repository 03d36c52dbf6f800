#pragma once
// Real FTP, SSH and SMB servers for tests (Linux): each runs on 127.0.0.1 on a free high port with a
// private configuration in the given folder, is ready when the constructor returns, and is stopped
// by its PID when the object goes.

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

// A port on 127.0.0.1 that nobody listens on at the moment of asking.
int free_port();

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

// The shared password of the test users of every server.
inline constexpr const char* TEST_PASSWORD = "Test pass 1";

// pyftpdlib serving `root`: anonymous read-only and the user "reader" with TEST_PASSWORD; with
// `mlsd` false the server answers MLSD with 500 like a server that lacks it.
class PyFtpServer {
  public:
    PyFtpServer(const std::filesystem::path& dir, const std::filesystem::path& root, bool mlsd);
    int port() const { return port_; }

  private:
    int port_;
    std::unique_ptr<ServerProcess> process_;
};

// vsftpd serving `root` to anonymous users (it has no MLSD).
class VsftpdServer {
  public:
    VsftpdServer(const std::filesystem::path& dir, const std::filesystem::path& root);
    int port() const { return port_; }

  private:
    int port_;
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

// sshd with internal-sftp for the user SFTP_USER (TEST_PASSWORD), password logins only. restart()
// starts it again on the same port, with a new host key when asked.
inline constexpr const char* SFTP_USER = "velmora-sftp";
class SshServer {
  public:
    explicit SshServer(const std::filesystem::path& dir, const std::string& key_type = "ed25519");
    int port() const { return port_; }
    void restart(const std::string& key_type);
    // A key pair whose public half the test user accepts (for OpenSSH's sftp in the benchmark).
    std::filesystem::path client_key();

  private:
    void start();
    std::filesystem::path dir_;
    int port_;
    bool pubkey_ = false;
    std::unique_ptr<ServerProcess> process_;
};

// smbd with the guest share "public" (folder dir/public) and the share "private" (dir/private) for
// SMB_USER with TEST_PASSWORD.
inline constexpr const char* SMB_USER = "velmora-smb";
class SmbServer {
  public:
    explicit SmbServer(const std::filesystem::path& dir);
    ~SmbServer();
    int port() const { return port_; }
    std::filesystem::path public_folder() const { return dir_ / "public"; }
    std::filesystem::path private_folder() const { return dir_ / "private"; }

  private:
    std::filesystem::path dir_;
    int port_;
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace velmora::test
