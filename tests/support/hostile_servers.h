#pragma once
// Servers that misbehave on purpose, for the explorer's listing limits (Linux): each is a small
// Python program on 127.0.0.1 on a port the system chooses, read back from a file, and stopped by
// its PID when the object goes.

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <filesystem>
#include <memory>
#include <string>

namespace velmora::test {

class BackgroundProcess;

// An FTP server whose root listing behaves as `mode` says: "endless", "trickle", "hang", "huge",
// "markup", "slow_sub" or "mute" (see hostile_ftp_server.py). Any login is accepted.
class HostileFtpServer {
  public:
    HostileFtpServer(const std::filesystem::path& dir, const std::string& mode);
    ~HostileFtpServer();
    int port() const { return port_; }
    // Every command line received so far, one a line.
    std::string commands() const;
    void stop();

  private:
    std::filesystem::path dir_;
    int port_ = 0;
    std::unique_ptr<BackgroundProcess> process_;
};

// An SFTP server (paramiko) whose folder listing behaves as `mode` says: "endless" (entries without
// end), "huge" (names of 100,000 bytes) or "hang" (no answer). Accepts user() with password(), a
// random one of its own.
class HostileSftpServer {
  public:
    HostileSftpServer(const std::filesystem::path& dir, const std::string& mode);
    ~HostileSftpServer();
    int port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    void stop();

  private:
    int port_ = 0;
    std::string user_ = "reader";
    std::string password_;
    std::unique_ptr<BackgroundProcess> process_;
};

// The names the "markup" FTP server lists, in its order (the first is a folder).
inline const char* const HOSTILE_MARKUP_NAMES[] = {"<img src=no-such-picture-anywhere-here>stick",
                                                   "<b>bold</b>", "a&amp;b <i>", "<a href=x>link</a>"};

}  // namespace velmora::test
