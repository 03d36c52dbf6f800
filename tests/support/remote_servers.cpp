#include "support/remote_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

extern char** environ;

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

// Runs a set-up command and fails the fixture when it fails.
std::string run_checked(const std::vector<std::string>& argv, const std::optional<std::string>& input = {}) {
    ProcessOptions options;
    options.argv = argv;
    options.input = input;
    options.timeout = 60s;
    ProcessResult r = run_process(options);
    if (!r.started || r.exit_code != 0) {
        throw std::runtime_error(argv[0] + " failed: " + r.error + r.out + r.err);
    }
    return r.out;
}

int connect_loopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An FTP server is ready when it sends its greeting.
bool ftp_greets(int port) {
    int fd = connect_loopback(port);
    if (fd < 0) {
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    char buf[64] = {};
    bool ok =
        ::poll(&p, 1, 2000) == 1 && ::read(fd, buf, sizeof buf - 1) > 0 && std::strncmp(buf, "220", 3) == 0;
    ::close(fd);
    return ok;
}

void wait_ready(const ServerProcess& process, const std::function<bool()>& ready, const std::string& what,
                const fs::path& log) {
    if (!wait_until([&] { return !process.alive() || ready(); }, 30s) || !process.alive()) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        throw std::runtime_error(what + " did not start: " + text);
    }
}

void ensure_system_user(const std::string& name, const std::string& home = "/nonexistent") {
    if (!::getpwnam(name.c_str())) {
        // A concurrent test may have added it in the meantime; only the result counts.
        ProcessOptions options;
        options.argv = {"useradd", "--system", "--no-create-home",  "--home-dir",
                        home,      "--shell",  "/usr/sbin/nologin", name};
        run_process(options);
        if (!::getpwnam(name.c_str())) {
            throw std::runtime_error("cannot add the test user " + name);
        }
    }
}

const char* PYFTPD_SCRIPT = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

port, root, mlsd, password = int(sys.argv[1]), sys.argv[2], sys.argv[3] == "1", sys.argv[4]
authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
authorizer.add_user("reader", password, root, perm="elr")

class Handler(FTPHandler):
    pass

Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0
Handler.passive_ports = range(port + 1, port + 40)
Handler.encoding = "utf-8"
if not mlsd:
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
server = FTPServer(("127.0.0.1", port), Handler)
server.serve_forever()
)";

}  // namespace

int free_port() {
    // Ports from a range of our own, each checked to be free; the data ports of an FTP server follow
    // its control port, so candidates are spaced apart. The range ends below the kernel's ephemeral
    // ports (32768 and up): a port found free there can be taken by any client's connection before
    // the server binds it.
    static std::atomic<int> next{0};
    for (int attempt = 0; attempt < 500; ++attempt) {
        int offset = next.fetch_add(1);
        int port = 20000 + static_cast<int>((::getpid() * 97 + offset * 50) % 12000);
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (free) {
            return port;
        }
    }
    throw std::runtime_error("no free port");
}

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
}

ServerProcess::~ServerProcess() {
    stop();
}

bool ServerProcess::alive() const {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(pid_, &status, WNOHANG) == 0;
}

void ServerProcess::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    auto end = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid_ = -1;
}

PyFtpServer::PyFtpServer(const fs::path& dir, const fs::path& root, bool mlsd) : port_(free_port()) {
    fs::create_directories(dir);
    fs::path script = dir / "ftp_server.py";
    write_file(script, PYFTPD_SCRIPT);
    fs::path log = dir / ("pyftpd-" + std::to_string(port_) + ".log");
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/python3", script.string(), std::to_string(port_), root.string(),
                                 mlsd ? "1" : "0", TEST_PASSWORD},
        log);
    wait_ready(
        *process_, [&] { return ftp_greets(port_); }, "pyftpdlib", log);
}

VsftpdServer::VsftpdServer(const fs::path& dir, const fs::path& root) : port_(free_port()) {
    fs::create_directories(dir);
    // vsftpd changes to the home folder of its anonymous user before its root.
    ensure_system_user("velmora-ftp", "/");
    fs::path conf = dir / "vsftpd.conf";
    fs::create_directories(dir / "empty");
    write_file(conf,
               "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port_) +
                   "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=NO\n"
                   "anon_root=" +
                   root.string() +
                   "\nno_anon_password=YES\npasv_enable=YES\n"
                   "pasv_min_port=" +
                   std::to_string(port_ + 1) + "\npasv_max_port=" + std::to_string(port_ + 40) +
                   "\nseccomp_sandbox=NO\nsecure_chroot_dir=" + (dir / "empty").string() +
                   "\nftp_username=velmora-ftp\nutf8_filesystem=YES\nxferlog_enable=NO\n");
    // vsftpd refuses a configuration that others can write to or that is not its owner's.
    fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
    fs::path log = dir / ("vsftpd-" + std::to_string(port_) + ".log");
    process_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"/usr/sbin/vsftpd", conf.string()}, log);
    wait_ready(
        *process_, [&] { return ftp_greets(port_); }, "vsftpd", log);
}

SilentServer::SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) {
        throw std::runtime_error("cannot listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) == 1) {
                int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    accepted_.push_back(c);
                }
            }
        }
    });
}

SilentServer::~SilentServer() {
    stop_ = true;
    thread_.join();
    for (int c : accepted_) {
        ::close(c);
    }
    ::close(fd_);
}

SshServer::SshServer(const fs::path& dir, const std::string& key_type) : dir_(dir), port_(free_port()) {
    fs::create_directories(dir);
    ensure_system_user(SFTP_USER);
    run_checked({"chpasswd"}, std::string(SFTP_USER) + ":" + TEST_PASSWORD + "\n");
    // sshd refuses to start without its privilege separation folder.
    fs::create_directories("/run/sshd");
    restart(key_type);
}

void SshServer::restart(const std::string& key_type) {
    process_.reset();
    fs::path key = dir_ / "host_key";
    fs::remove(key);
    fs::remove(dir_ / "host_key.pub");
    run_checked({"ssh-keygen", "-q", "-t", key_type, "-N", "", "-f", key.string()});
    start();
}

void SshServer::start() {
    fs::path conf = dir_ / "sshd_config";
    write_file(conf, "ListenAddress 127.0.0.1\nPort " + std::to_string(port_) + "\nHostKey " +
                         (dir_ / "host_key").string() + "\nPidFile " + (dir_ / "sshd.pid").string() +
                         "\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                         "PubkeyAuthentication yes\nAuthorizedKeysFile " +
                         (dir_ / "authorized_keys").string() +
                         "\nStrictModes no\nPermitRootLogin no\nUsePAM no\nAllowUsers " + SFTP_USER +
                         "\nSubsystem sftp internal-sftp\nForceCommand internal-sftp\n");
    fs::path log = dir_ / "sshd.log";
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", conf.string()}, log);
    wait_ready(
        *process_,
        [&] {
            ProcessOptions o;
            o.argv = {"ssh-keyscan", "-T", "1", "-p", std::to_string(port_), "127.0.0.1"};
            o.timeout = 5s;
            ProcessResult r = run_process(o);
            return r.exit_code == 0 && !r.out.empty();
        },
        "sshd", log);
}

fs::path SshServer::client_key() {
    fs::path key = dir_ / "client_key";
    if (!fs::exists(key)) {
        run_checked({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key.string()});
        fs::copy_file(dir_ / "client_key.pub", dir_ / "authorized_keys",
                      fs::copy_options::overwrite_existing);
    }
    return key;
}

SmbServer::SmbServer(const fs::path& dir) : dir_(dir), port_(free_port()) {
    ensure_system_user(SMB_USER);
    for (const char* sub : {"public", "private", "state/private", "state/lock", "state/state", "state/cache",
                            "state/pid", "state/ncalrpc", "state/binddns"}) {
        fs::create_directories(dir / sub);
    }
    fs::path s = dir / "state";
    fs::path conf = dir / "smb.conf";
    write_file(
        conf,
        "[global]\nsmb ports = " + std::to_string(port_) +
            "\ninterfaces = lo\nbind interfaces only = yes\ndisable netbios = yes\n"
            "server role = standalone server\nmap to guest = Bad User\n"
            "passdb backend = tdbsam:" +
            (s / "private/passdb.tdb").string() + "\nprivate dir = " + (s / "private").string() +
            "\nlock directory = " + (s / "lock").string() + "\nstate directory = " + (s / "state").string() +
            "\ncache directory = " + (s / "cache").string() + "\npid directory = " + (s / "pid").string() +
            "\nncalrpc dir = " + (s / "ncalrpc").string() + "\nbinddns dir = " + (s / "binddns").string() +
            "\nlog file = " + (s / "log.%m").string() +
            "\nload printers = no\nprintcap name = /dev/null\ndisable spoolss = yes\n"
            "[public]\npath = " +
            (dir / "public").string() +
            "\nguest ok = yes\nread only = yes\n"
            "[private]\npath = " +
            (dir / "private").string() + "\nvalid users = " + SMB_USER + "\nread only = yes\n");
    run_checked({"smbpasswd", "-c", conf.string(), "-a", "-s", SMB_USER},
                std::string(TEST_PASSWORD) + "\n" + TEST_PASSWORD + "\n");
    fs::path log = dir / "smbd.log";
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"smbd", "--foreground", "--debug-stdout", "-d", "1", "-s", conf.string()},
        log);
    fs::path auth = dir / "ready.auth";
    write_file(auth, "username = " + std::string(SMB_USER) + "\npassword = " + TEST_PASSWORD + "\n");
    fs::permissions(auth, fs::perms::owner_read | fs::perms::owner_write);
    wait_ready(
        *process_,
        [&] {
            ProcessOptions o;
            o.argv = {"smbclient",   "-p", std::to_string(port_), "-g", "-L",
                      "//127.0.0.1", "-A", auth.string()};
            o.env["LC_ALL"] = "C";
            o.timeout = 10s;
            return run_process(o).out.find("Disk|public|") != std::string::npos;
        },
        "smbd", log);
}

SmbServer::~SmbServer() {
    process_.reset();
    // The first share listing starts samba-dcerpcd, which outlives smbd; its pid file names it.
    std::ifstream pid_file(dir_ / "state/pid/samba-dcerpcd.pid");
    pid_t pid = 0;
    if (pid_file >> pid && pid > 1) {
        ::kill(pid, SIGTERM);
        wait_until([&] { return ::kill(pid, 0) != 0; }, 5s);
        if (::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
        }
    }
}

}  // namespace velmora::test
