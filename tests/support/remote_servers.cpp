/*
 * Starts real FTP, SSH and SMB server programs for tests, plus an in-process listener that never
 * answers. Each server class writes a private configuration into its folder and launches the
 * program as a ServerProcess whose output goes to a log file. It then blocks in wait_ready or
 * start_on_free_port until a protocol-level probe succeeds, and otherwise throws with the log's
 * text. Servers that must be told a port retry on a new one from free_port when another program
 * took theirs first; pyftpdlib picks its own and reports it through a file. Passwords reach
 * servers only through a file or standard input.
 */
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

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/process.h"
#include "support/system_account.h"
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
    // A program that could not start and one that exited non-zero both throw; the message joins
    // the start error with both output streams so the fixture's failure shows why.
    if (!r.started || r.exit_code != 0) {
        throw std::runtime_error(argv[0] + " failed: " + r.error + r.out + r.err);
    }
    return r.out;
}

sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Whether a new socket can bind the port on 127.0.0.1 (SO_REUSEADDR left off, as servers leave it).
bool can_bind(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(port);
    // The port is only checked, not held: the socket is closed at once, which is why
    // start_on_free_port retries when a server then finds the port taken.
    bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return free;
}

int connect_loopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(port);
    // Returns -1 when nothing accepts; otherwise a connected descriptor that the caller closes.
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
    // Waits at most 2 seconds for the first bytes; reading one byte less than the buffer keeps it
    // NUL-terminated, and the greeting must begin with reply code 220.
    bool ok =
        ::poll(&p, 1, 2000) == 1 && ::read(fd, buf, sizeof buf - 1) > 0 && std::strncmp(buf, "220", 3) == 0;
    ::close(fd);
    return ok;
}

bool ssh_answers(int port) {
    ProcessOptions o;
    o.argv = {"ssh-keyscan", "-T", "1", "-p", std::to_string(port), "127.0.0.1"};
    o.timeout = 5s;
    ProcessResult r = run_process(o);
    // Exit 0 with non-empty output means the server got as far as sending its host key; -T 1 caps
    // the wait at one second.
    return r.exit_code == 0 && !r.out.empty();
}

void wait_ready(const ServerProcess& process, const std::function<bool()>& ready, const std::string& what,
                const fs::path& log) {
    // The wait ends early when the server dies, so the second alive() check tells a dead server
    // from a ready one; death or 30 seconds without readiness throws with the whole log.
    if (!wait_until([&] { return !process.alive() || ready(); }, 30s) || !process.alive()) {
        throw std::runtime_error(what + " did not start: " + read_file(log));
    }
}

// For a server that must be told its port: a free one is chosen, and when the server ends because
// another program took that port first, the next one. Sets `port` to the port of the running server.
std::unique_ptr<ServerProcess> start_on_free_port(
    int& port, const std::function<std::unique_ptr<ServerProcess>(int)>& start,
    const std::function<bool(int)>& ready, const std::string& what, const fs::path& log) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        port = free_port();
        std::error_code ec;
        // The log is appended to across attempts, so only what this attempt wrote, from log_before
        // on, is searched for the cause.
        auto log_before = fs::exists(log, ec) ? fs::file_size(log, ec) : 0;
        std::unique_ptr<ServerProcess> process = start(port);
        if (wait_until([&] { return !process->alive() || ready(port); }, 30s) && process->alive()) {
            return process;
        }
        process->stop();
        std::string said = read_file(log).substr(log_before);
        // The port counts as taken when it still cannot be bound or the server's own words mention
        // "in use" or "bind"; any other failure is not a port clash and throws at once instead of
        // retrying.
        bool taken = !can_bind(port) || said.find("in use") != std::string::npos ||
                     said.find("bind") != std::string::npos;
        if (!taken) {
            throw std::runtime_error(what + " did not start: " + said);
        }
    }
    // Reached only after 20 clashes in a row.
    throw std::runtime_error(what + " found no free port");
}

std::string chosen_password(std::optional<std::string> password) {
    // A password the caller gives is used as it is; otherwise a fresh random one.
    return password ? std::move(*password) : random_password();
}

// Run by /usr/bin/python3 with the port file, root, MLSD switch and password file as arguments. It
// binds port 0 and publishes the chosen port by writing a .new file and renaming it, so a reader
// never sees a partly written number.
const char* PYFTPD_SCRIPT = R"(import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

import os
port_file, root, mlsd, password_file = sys.argv[1], sys.argv[2], sys.argv[3] == "1", sys.argv[4]
with open(password_file, encoding="utf-8") as f:
    password = f.read()
authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
authorizer.add_user("reader", password, root, perm="elr")

class Handler(FTPHandler):
    pass

Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0
Handler.encoding = "utf-8"
if not mlsd:
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
server = FTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".new", "w") as f:
    f.write(str(server.address[1]))
os.rename(port_file + ".new", port_file)
server.serve_forever()
)";

}  // namespace

std::string random_password() {
    static const char LETTERS[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device seed;
    // sizeof counts the closing NUL, so the last letter's index is sizeof LETTERS - 2; each pick
    // draws straight from random_device.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof LETTERS - 2);
    std::string password;
    for (int i = 0; i < 24; ++i) {
        password += LETTERS[pick(seed)];
    }
    return password;
}

int free_port() {
    // Ports from a range of our own, spread by process, each checked to be free. The range ends below
    // the kernel's ephemeral ports (32768 and up), which any client's connection may take.
    static std::atomic<int> next{0};
    for (int attempt = 0; attempt < 500; ++attempt) {
        int offset = next.fetch_add(1);
        // The result always lies in 20000..31999. For example, pid 1000 and offset 0 give 97000 %
        // 12000 = 1000, so port 21000; offset 1 gives 21050. The shared counter moves each call
        // on, so two calls in one process ask for different ports.
        int port = 20000 + static_cast<int>((::getpid() * 97 + offset * 50) % 12000);
        if (can_bind(port)) {
            return port;
        }
    }
    throw std::runtime_error("no free port");
}

ServerProcess::ServerProcess(const std::vector<std::string>& argv, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, and stdout and stderr both append to the log, so each retry on
    // a new port adds to one log rather than truncating it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // posix_spawnp searches PATH for a bare name such as "smbd"; the child inherits this process's
    // environment.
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
    // WNOHANG makes waitpid return 0 while the child runs; once it has ended, this call reaps it,
    // and later calls return -1, so alive() stays false.
    return ::waitpid(pid_, &status, WNOHANG) == 0;
}

void ServerProcess::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    // TERM first, then a check every 10 ms for up to 5 seconds before KILL and a blocking wait.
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
    // -1 turns later stop() and alive() calls into no-ops, including the one in the destructor.
    pid_ = -1;
}

PyFtpServer::PyFtpServer(const fs::path& dir, const fs::path& root, bool mlsd,
                         std::optional<std::string> password)
    : password_(chosen_password(std::move(password))) {
    fs::create_directories(dir);
    fs::path script = dir / "ftp_server.py";
    write_file(script, PYFTPD_SCRIPT);
    fs::path secret = dir / "reader.password";
    // The file is made empty and narrowed to its owner before the password goes in, so the
    // password is never in a file that others may read.
    write_file(secret, "");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    write_file(secret, password_);
    // The server binds a port the system chooses and writes it here once it listens.
    fs::path port_file = dir / "ftp_server.port";
    // A port file left over from an earlier run is removed, so the probe cannot read an old port.
    fs::remove(port_file);
    fs::path log = dir / "pyftpd.log";
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/python3", script.string(), port_file.string(), root.string(),
                                 mlsd ? "1" : "0", secret.string()},
        log);
    wait_ready(
        *process_,
        [&] {
            std::string text = read_file(port_file);
            // An empty file means the server has not listened yet; because the script renames a
            // finished file into place, non-empty text is a whole number.
            port_ = text.empty() ? 0 : std::stoi(text);
            return port_ > 0 && ftp_greets(port_);
        },
        "pyftpdlib", log);
}

VsftpdServer::VsftpdServer(const fs::path& dir, const fs::path& root) {
    fs::create_directories(dir);
    // vsftpd changes to the home folder of its anonymous user before its root: the package's own
    // account "ftp" has one.
    if (!::getpwnam("ftp")) {
        throw std::runtime_error("the account ftp of the vsftpd package is missing");
    }
    fs::path conf = dir / "vsftpd.conf";
    fs::create_directories(dir / "empty");
    fs::path log = dir / "vsftpd.log";
    // The configuration is rewritten on each attempt, since the port is part of it.
    process_ = start_on_free_port(
        port_,
        [&](int port) {
            // Without pasv_min_port and pasv_max_port the data ports are chosen by the system.
            write_file(conf, "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" +
                                 std::to_string(port) +
                                 "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=NO\n"
                                 "anon_root=" +
                                 root.string() +
                                 "\nno_anon_password=YES\npasv_enable=YES\nseccomp_sandbox=NO\n"
                                 "secure_chroot_dir=" +
                                 (dir / "empty").string() +
                                 "\nftp_username=ftp\nutf8_filesystem=YES\nxferlog_enable=NO\n");
            // vsftpd refuses a configuration that others can write to or that is not its owner's.
            fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
            return std::make_unique<ServerProcess>(
                std::vector<std::string>{"/usr/sbin/vsftpd", conf.string()}, log);
        },
        ftp_greets, "vsftpd", log);
}

SilentServer::SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose; getsockname reads the chosen port back.
    sockaddr_in addr = loopback(0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) {
        throw std::runtime_error("cannot listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Each connection is accepted and held open without any read or write. Polling in 50 ms slices
    // lets the thread notice stop_ within about that time, and until the join, accepted_ is
    // written only by this thread.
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
    // Joining before any close means no accept runs on a closed descriptor and accepted_ is no
    // longer written while it is read.
    thread_.join();
    for (int c : accepted_) {
        ::close(c);
    }
    ::close(fd_);
}

SshServer::SshServer(const fs::path& dir, const std::string& key_type, std::optional<std::string> password)
    : dir_(dir), password_(chosen_password(std::move(password))) {
    fs::create_directories(dir);
    // The account exists before sshd starts, since the configuration's AllowUsers names it.
    account_ = std::make_unique<SystemAccount>("sftp");
    account_->set_password(password_);
    // sshd refuses to start without its privilege separation folder (the package's own, in /run).
    fs::create_directories("/run/sshd");
    make_host_key(key_type);
    fs::path log = dir_ / "sshd.log";
    process_ = start_on_free_port(
        port_, [&](int port) { return start(port); }, [&](int port) { return ssh_answers(port); }, "sshd",
        log);
}

// The server goes first (members end in reverse order), then the account.
SshServer::~SshServer() = default;

const std::string& SshServer::user() const {
    return account_->name();
}

void SshServer::make_host_key(const std::string& key_type) {
    fs::path key = dir_ / "host_key";
    // Old key files are removed first, so ssh-keygen does not find an existing key to overwrite;
    // -N "" gives the key no passphrase.
    fs::remove(key);
    fs::remove(dir_ / "host_key.pub");
    run_checked({"ssh-keygen", "-q", "-t", key_type, "-N", "", "-f", key.string()});
}

void SshServer::restart(const std::string& key_type) {
    // The old server is stopped first, freeing port_ for the new one; there is no search for
    // another port here, so wait_ready throws if the new server cannot start on it.
    process_.reset();
    make_host_key(key_type);
    process_ = start(port_);
    wait_ready(
        *process_, [&] { return ssh_answers(port_); }, "sshd", dir_ / "sshd.log");
}

std::unique_ptr<ServerProcess> SshServer::start(int port) {
    fs::path conf = dir_ / "sshd_config";
    // ForceCommand internal-sftp limits the account to SFTP, and StrictModes no lets sshd use
    // files in the test folder whatever their owners and modes.
    write_file(conf, "ListenAddress 127.0.0.1\nPort " + std::to_string(port) + "\nHostKey " +
                         (dir_ / "host_key").string() + "\nPidFile " + (dir_ / "sshd.pid").string() +
                         "\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                         "PubkeyAuthentication yes\nAuthorizedKeysFile " +
                         (dir_ / "authorized_keys").string() +
                         "\nStrictModes no\nPermitRootLogin no\nUsePAM no\nAllowUsers " + user() +
                         "\nSubsystem sftp internal-sftp\nForceCommand internal-sftp\n");
    return std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", conf.string()}, dir_ / "sshd.log");
}

fs::path SshServer::client_key() {
    fs::path key = dir_ / "client_key";
    // The key pair is made once per server folder; its public half becomes the authorized_keys
    // file that the configuration names.
    if (!fs::exists(key)) {
        run_checked({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key.string()});
        fs::copy_file(dir_ / "client_key.pub", dir_ / "authorized_keys",
                      fs::copy_options::overwrite_existing);
    }
    return key;
}

SmbServer::SmbServer(const fs::path& dir, std::optional<std::string> password)
    : dir_(dir), password_(chosen_password(std::move(password))) {
    account_ = std::make_unique<SystemAccount>("smb");
    // All of samba's state folders sit under dir, so the system's own samba state is not used.
    for (const char* sub : {"public", "private", "state/private", "state/lock", "state/state", "state/cache",
                            "state/pid", "state/ncalrpc", "state/binddns"}) {
        fs::create_directories(dir / sub);
    }
    fs::path s = dir / "state";
    fs::path conf = dir / "smb.conf";
    fs::path log = dir / "smbd.log";
    auto write_conf = [&](int port) {
        write_file(
            conf,
            "[global]\nsmb ports = " + std::to_string(port) +
                "\ninterfaces = lo\nbind interfaces only = yes\ndisable netbios = yes\n"
                "server role = standalone server\nmap to guest = Bad User\n"
                "passdb backend = tdbsam:" +
                (s / "private/passdb.tdb").string() + "\nprivate dir = " + (s / "private").string() +
                "\nlock directory = " + (s / "lock").string() + "\nstate directory = " +
                (s / "state").string() + "\ncache directory = " + (s / "cache").string() +
                "\npid directory = " + (s / "pid").string() + "\nncalrpc dir = " + (s / "ncalrpc").string() +
                "\nbinddns dir = " + (s / "binddns").string() + "\nlog file = " + (s / "log.%m").string() +
                "\nload printers = no\nprintcap name = /dev/null\ndisable spoolss = yes\n"
                "[public]\npath = " +
                (dir / "public").string() +
                "\nguest ok = yes\nread only = yes\n"
                "[private]\npath = " +
                (dir / "private").string() + "\nvalid users = " + user() + "\nread only = yes\n");
    };
    // The configuration is written once before smbd starts, because smbpasswd reads the passdb
    // location from it; each attempt below rewrites it with that attempt's port.
    write_conf(free_port());
    // -s reads the password from standard input, given twice as the new password and its
    // confirmation.
    run_checked({"smbpasswd", "-c", conf.string(), "-a", "-s", user()}, password_ + "\n" + password_ + "\n");
    process_ = start_on_free_port(
        port_,
        [&](int port) {
            write_conf(port);
            return std::make_unique<ServerProcess>(
                std::vector<std::string>{"smbd", "--foreground", "--debug-stdout", "-d", "1", "-s",
                                         conf.string()},
                log);
        },
        [&](int port) {
            // An anonymous listing: the password stays out of every file but the server's database.
            ProcessOptions o;
            o.argv = {"smbclient", "-p", std::to_string(port), "-g", "-N", "-L", "//127.0.0.1"};
            // The C locale keeps the listing's format independent of the environment.
            o.env["LC_ALL"] = "C";
            o.timeout = 10s;
            // -g prints machine-readable lines, in which the public share appears as
            // "Disk|public|".
            return run_process(o).out.find("Disk|public|") != std::string::npos;
        },
        "smbd", log);
}

const std::string& SmbServer::user() const {
    return account_->name();
}

SmbServer::~SmbServer() {
    // smbd is stopped first, then samba-dcerpcd.
    process_.reset();
    // The first share listing starts samba-dcerpcd, which outlives smbd; its pid file names it.
    std::ifstream pid_file(dir_ / "state/pid/samba-dcerpcd.pid");
    pid_t pid = 0;
    // pid > 1 keeps 0, 1 and negative values, which kill would apply to a group, to init or to
    // every process, out of the signal.
    if (pid_file >> pid && pid > 1) {
        ::kill(pid, SIGTERM);
        // Signal 0 only tests whether the process still exists.
        wait_until([&] { return ::kill(pid, 0) != 0; }, 5s);
        if (::kill(pid, 0) == 0) {
            ::kill(pid, SIGKILL);
        }
    }
}

}  // namespace velmora::test
