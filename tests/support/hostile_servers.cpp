/*
 * Starts the misbehaving FTP and SFTP servers as Python programs in the background and learns each
 * one's port from a file the program writes once it listens. All of a server's files (port file,
 * server log, and for FTP the command log) live in the folder the caller gives. The SFTP server
 * gets its random password on standard input, not on its command line. Stopping goes through
 * BackgroundProcess, whose destructor also stops the process when the server object is destroyed.
 */
#include "support/hostile_servers.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/background_process.h"
#include "support/remote_servers.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// The programs are started with -B: a run writes no compiled module into the source folder.
const fs::path SCRIPTS = VELMORA_TEST_SUPPORT_DIR;

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the server and reads back the port it listens on, which it writes into `port_file` once
// it listens.
int start_and_read_port(std::unique_ptr<BackgroundProcess>& process, const std::vector<std::string>& argv,
                        const fs::path& port_file, const fs::path& log,
                        const std::optional<std::string>& input = std::nullopt) {
    process = std::make_unique<BackgroundProcess>(argv, log, input);
    // The wait ends on either the port file appearing or the process ending; a process that has
    // exited, or one with no port file after 30 seconds, is reported together with its log.
    if (!wait_until([&] { return !process->running() || fs::exists(port_file); }, std::chrono::seconds(30)) ||
        !process->running()) {
        // argv[2] is the script's path, since argv[0] is the interpreter and argv[1] is -B.
        throw std::runtime_error(argv[2] + " did not start: " + read_text(log));
    }
    return std::stoi(read_text(port_file));
}

}  // namespace

HostileFtpServer::HostileFtpServer(const fs::path& dir, const std::string& mode) : dir_(dir) {
    fs::create_directories(dir);
    port_ = start_and_read_port(process_,
                                {"/usr/bin/python3", "-B", (SCRIPTS / "hostile_ftp_server.py").string(), mode,
                                 (dir / "port").string(), (dir / "commands.log").string()},
                                dir / "port", dir / "server.log");
}

HostileFtpServer::~HostileFtpServer() = default;

std::string HostileFtpServer::commands() const {
    return read_text(dir_ / "commands.log");
}

void HostileFtpServer::stop() {
    process_->stop();
}

HostileSftpServer::HostileSftpServer(const fs::path& dir, const std::string& mode)
    : password_(random_password()) {
    fs::create_directories(dir);
    port_ = start_and_read_port(process_,
                                {"/usr/bin/python3", "-B", (SCRIPTS / "hostile_sftp_server.py").string(),
                                 mode, (dir / "port").string(), user_},
                                dir / "port", dir / "server.log", password_);
}

HostileSftpServer::~HostileSftpServer() = default;

void HostileSftpServer::stop() {
    process_->stop();
}

}  // namespace velmora::test
