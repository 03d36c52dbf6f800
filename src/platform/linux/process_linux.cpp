#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <thread>

#include "common/text_util.h"
#include "platform/find_executable.h"
#include "platform/process.h"

extern char** environ;

namespace velmora {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::string errno_text(int err) {
    return std::strerror(err);
}

// Pipe ends that close themselves.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = -1;
    }
};

bool make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    read_end.fd = fds[0];
    write_end.fd = fds[1];
    return true;
}

std::vector<std::string> child_environment(
    const std::map<std::string, std::optional<std::string>>& overrides) {
    std::vector<std::string> env;
    std::set<std::string> replaced;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        if (overrides.count(name)) {
            continue;
        }
        env.push_back(std::move(entry));
    }
    for (const auto& [name, value] : overrides) {
        if (value) {
            env.push_back(name + "=" + *value);
        }
    }
    return env;
}

void signal_child(pid_t pid, int sig) {
    // The child leads its own process group, so helpers it started go with it.
    if (::kill(-pid, sig) != 0) {
        ::kill(pid, sig);
    }
}

// Kills the child and reaps it. A child that runs as another user (pkexec) may refuse the signal;
// then the call returns after a short wait and a background thread reaps the child when it ends.
int kill_and_reap(pid_t pid) {
    signal_child(pid, SIGKILL);
    int status = 0;
    auto give_up = SteadyClock::now() + std::chrono::seconds(2);
    while (SteadyClock::now() < give_up) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        ::usleep(5000);
    }
    std::thread([pid] {
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
    }).detach();
    return SIGKILL;  // reads as ended by the kill
}

// A child that ends or closes its input before reading it all makes the write raise SIGPIPE, which
// would end the whole program. The signal is held back for this thread around the write and
// discarded; the write then just fails with EPIPE.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipe_signal, previous, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigpending(&pending);
    bool already_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    ssize_t n = ::write(fd, data, size);
    int err = errno;
    if (n < 0 && err == EPIPE && !already_pending) {
        timespec no_wait{0, 0};
        while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = err;
    return n;
}

// The descriptors a child starts with: standard input (-1 for /dev/null), output, error, and the
// secret pipe (-1 for none).
struct ChildFds {
    int in = -1;
    int out = -1;
    int err = -1;
    int secret = -1;
};

// Starts a child that gets SIGKILL when the calling thread ends (posix_spawn cannot ask for that).
// Everything is prepared before the fork; after it the child makes only calls that are safe
// between fork and exec in a program with threads. Returns 0 or the errno of the failure.
int spawn_ending_with_caller(pid_t& pid, const char* program, char* const argv[], char* const envp[],
                             const ChildFds& fds, const char* working_dir, const sigset_t& default_signals) {
    Fd report_read, report_write;
    if (!make_pipe(report_read, report_write)) {
        return errno;
    }
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd < 0) {
        return errno;
    }
    pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
        auto fail = [&](int err) {
            (void)!::write(report_write.fd, &err, sizeof err);
            ::_exit(127);
        };
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The caller may have ended before the signal was asked for.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sigismember(&default_signals, sig) == 1) {
                ::signal(sig, SIG_DFL);
            }
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        auto place = [&](int from, int to) {
            if (from == to) {
                ::fcntl(to, F_SETFD, 0);
            } else if (::dup2(from, to) < 0) {
                fail(errno);
            }
        };
        place(fds.in >= 0 ? fds.in : null_fd, STDIN_FILENO);
        place(fds.out, STDOUT_FILENO);
        place(fds.err, STDERR_FILENO);
        if (fds.secret >= 0) {
            place(fds.secret, SECRET_INPUT_FD);
        }
        if (working_dir && ::chdir(working_dir) != 0) {
            fail(errno);
        }
        ::execve(program, argv, envp);
        fail(errno);
    }
    int fork_errno = errno;
    ::close(null_fd);
    report_write.reset();
    if (pid < 0) {
        return fork_errno;
    }
    int err = 0;
    ssize_t n = 0;
    do {
        n = ::read(report_read.fd, &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof err)) {
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        return err;
    }
    return 0;
}

// Writes a small secret into a new pipe whose read end the child inherits. A password fits the
// pipe's buffer many times over, so the write never waits for the child.
bool secret_pipe(const std::string& secret, Fd& read_end) {
    // POSIX promises this much room; more could block the write before the child exists.
    if (secret.size() > PIPE_BUF) {
        errno = E2BIG;
        return false;
    }
    Fd write_end;
    if (!make_pipe(read_end, write_end)) {
        return false;
    }
    std::size_t done = 0;
    while (done < secret.size()) {
        ssize_t n = write_without_sigpipe(write_end.fd, secret.data() + done, secret.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int decode_status(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return -WTERMSIG(status);
    }
    return -1;
}

}  // namespace

std::string path_arg(const std::filesystem::path& path) {
    return path.native();
}

ProcessResult run_process(const ProcessOptions& options) {
    ProcessResult result;
    if (options.argv.empty()) {
        result.error = "no program given";
        return result;
    }
    std::string program = options.argv[0];
    if (program.find('/') == std::string::npos) {
        auto found = find_executable(program);
        if (!found) {
            result.error = "No such file or directory: '" + program + "'";
            return result;
        }
        program = found->native();
    }

    Fd in_read, in_write, out_read, out_write, err_read, err_write, secret_read;
    if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write) ||
        (options.input && !make_pipe(in_read, in_write)) ||
        (options.secret_input && !secret_pipe(*options.secret_input, secret_read))) {
        result.error = errno_text(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.input) {
        posix_spawn_file_actions_adddup2(&actions, in_read.fd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out_write.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_write.fd, STDERR_FILENO);
    if (secret_read.fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, secret_read.fd, SECRET_INPUT_FD);
    }
    if (options.working_dir) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir->c_str());
    }

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t no_signals, default_signals;
    sigemptyset(&no_signals);
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    sigaddset(&default_signals, SIGTERM);
    sigaddset(&default_signals, SIGINT);
    sigaddset(&default_signals, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &no_signals);
    posix_spawnattr_setsigdefault(&attr, &default_signals);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> args(options.argv.begin() + 1, options.argv.end());
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = child_environment(options.env);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = 0;
    if (options.end_with_caller) {
        ChildFds fds{options.input ? in_read.fd : -1, out_write.fd, err_write.fd, secret_read.fd};
        rc = spawn_ending_with_caller(pid, program.c_str(), argv.data(), envp.data(), fds,
                                      options.working_dir ? options.working_dir->c_str() : nullptr,
                                      default_signals);
    } else {
        rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        result.error = errno_text(rc) + ": '" + program + "'";
        return result;
    }
    result.started = true;
    secret_read.reset();
    in_read.reset();
    out_write.reset();
    err_write.reset();

    std::string input = options.input.value_or("");
    std::size_t input_done = 0;
    if (in_write.fd >= 0) {
        ::fcntl(in_write.fd, F_SETFL, O_NONBLOCK);
        if (input.empty()) {
            in_write.reset();
        }
    }

    // A descriptor that becomes readable when the child ends, so the loop wakes at once.
    Fd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    std::string out_raw, err_raw;
    auto start = SteadyClock::now();
    std::optional<SteadyClock::time_point> kill_at;  // set once we asked the child to terminate
    std::optional<SteadyClock::time_point> drain_until;
    bool exited = false;
    int status = 0;
    char buffer[65536];

    while (true) {
        if (!exited) {
            pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                exited = true;
                // Helpers that inherited the pipes may keep them open; give them a moment, no more.
                drain_until = SteadyClock::now() + std::chrono::seconds(2);
            }
        }
        bool out_open = out_read.fd >= 0, err_open = err_read.fd >= 0;
        if (exited && (!(out_open || err_open) || SteadyClock::now() >= *drain_until)) {
            break;
        }
        if (!exited && !kill_at) {
            auto now = SteadyClock::now();
            bool stop = options.should_stop && options.should_stop();
            bool late = options.timeout && now - start >= *options.timeout;
            bool flooded = options.output_limit && out_raw.size() + err_raw.size() > *options.output_limit;
            if (stop || late || flooded) {
                result.stopped = stop;
                result.output_limited = !stop && flooded;
                result.timed_out = !stop && !flooded && late;
                signal_child(pid, SIGTERM);
                kill_at = now + options.terminate_grace;
            }
        }
        if (!exited && kill_at && SteadyClock::now() >= *kill_at) {
            status = kill_and_reap(pid);
            exited = true;
            break;
        }

        pollfd fds[4];
        int n = 0;
        int out_index = -1, err_index = -1, in_index = -1;
        if (!exited && exit_fd.fd >= 0) {
            fds[n++] = {exit_fd.fd, POLLIN, 0};
        }
        if (out_read.fd >= 0) {
            fds[n] = {out_read.fd, POLLIN, 0};
            out_index = n++;
        }
        if (err_read.fd >= 0) {
            fds[n] = {err_read.fd, POLLIN, 0};
            err_index = n++;
        }
        if (in_write.fd >= 0) {
            fds[n] = {in_write.fd, POLLOUT, 0};
            in_index = n++;
        }
        auto wait = options.poll_interval;
        if (exited || (exit_fd.fd < 0 && out_read.fd < 0 && err_read.fd < 0)) {
            wait = std::chrono::milliseconds(exited ? 20 : 1);
        }
        if (options.timeout && !kill_at) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*options.timeout -
                                                                              (SteadyClock::now() - start));
            wait = std::max(std::chrono::milliseconds(0), std::min(wait, left));
        }
        int ready = n ? ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(wait.count()))
                      : (::usleep(static_cast<useconds_t>(wait.count() * 1000)), 0);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        auto read_into = [&](int index, Fd& fd, std::string& sink) {
            if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) {
                return;
            }
            ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
            bool full = options.output_limit && out_raw.size() + err_raw.size() > *options.output_limit;
            if (got > 0 && !full) {
                sink.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                fd.reset();
            }
        };
        if (ready > 0) {
            read_into(out_index, out_read, out_raw);
            read_into(err_index, err_read, err_raw);
            if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
                ssize_t put =
                    write_without_sigpipe(in_write.fd, input.data() + input_done, input.size() - input_done);
                if (put > 0) {
                    input_done += static_cast<std::size_t>(put);
                }
                if (input_done >= input.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
                    in_write.reset();
                }
            }
        }
    }
    if (!exited) {
        status = kill_and_reap(pid);
    }
    result.exit_code = decode_status(status);
    result.out = options.text ? normalize_newlines(out_raw) : std::move(out_raw);
    result.err = options.text ? normalize_newlines(err_raw) : std::move(err_raw);
    return result;
}

std::string start_detached(const std::vector<std::string>& argv, DetachedKind) {
    if (argv.empty()) {
        return "no program given";
    }
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        auto found = find_executable(program);
        if (!found) {
            return "No such file or directory: '" + program + "'";
        }
        program = found->native();
    }
    std::vector<std::string> args(argv.begin(), argv.end());
    std::vector<char*> cargv;
    for (auto& a : args) {
        cargv.push_back(a.data());
    }
    cargv[0] = program.data();
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A long-lived program (a browser) would otherwise write its chatter into our terminal or log.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        return errno_text(rc) + ": '" + program + "'";
    }
    // Reap it in the background so no zombie stays behind; the caller does not wait.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return {};
}

}  // namespace velmora
