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
#include <string_view>
#include <thread>

#include "common/text_util.h"
#include "platform/descriptor.h"
#include "platform/find_executable.h"
#include "platform/linux/child_descriptors.h"
#include "platform/process.h"

extern char** environ;

namespace velmora {
namespace {

using SteadyClock = std::chrono::steady_clock;
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

std::string errno_text(int err) {
    return std::strerror(err);
}

bool make_pipe(Descriptor& read_end, Descriptor& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    return true;
}

std::vector<std::string> child_environment(const EnvironmentChanges& overrides) {
    std::vector<std::string> env;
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

// Writes a small secret into a new pipe whose read end the child inherits. A password fits the
// pipe's buffer many times over, so the write never waits for the child.
bool secret_pipe(const std::string& secret, Descriptor& read_end) {
    // POSIX promises this much room; more could block the write before the child exists.
    if (secret.size() > PIPE_BUF) {
        errno = E2BIG;
        return false;
    }
    Descriptor write_end;
    if (!make_pipe(read_end, write_end)) {
        return false;
    }
    std::size_t done = 0;
    while (done < secret.size()) {
        ssize_t n = write_without_sigpipe(write_end.get(), secret.data() + done, secret.size() - done);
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

// The descriptors a child starts with: standard input, output and error (-1 for /dev/null), and
// the secret pipe (-1 for none). Nothing else of ours reaches the child.
struct ChildFds {
    int in = -1;
    int out = -1;
    int err = -1;
    int secret = -1;

    // The lowest descriptor the child is not given.
    int first_not_given() const { return secret >= 0 ? SECRET_INPUT_FD + 1 : STDERR_FILENO + 1; }
};

// How a child stands apart from us. own_group: it leads a process group of its own, so that the
// helpers it starts are ended with it, and starts with no signal blocked and the signals we handle
// back at their defaults. own_session: a session of its own (a program that outlives our wait).
enum class ChildGroup { own_group, own_session };

sigset_t child_default_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGCHLD);
    return signals;
}

// The file actions and attributes of one posix_spawn call.
struct SpawnRequest {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnRequest() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    SpawnRequest(const SpawnRequest&) = delete;
    SpawnRequest& operator=(const SpawnRequest&) = delete;
    ~SpawnRequest() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// Everything a child starts with, prepared before it starts: the program as found on the search
// path, its argument vector (the program found in place of argv[0]) and its environment.
class ChildLaunch {
  public:
    ChildLaunch(const std::vector<std::string>& argv, const EnvironmentChanges& env);
    ChildLaunch(const ChildLaunch&) = delete;
    ChildLaunch& operator=(const ChildLaunch&) = delete;

    // Why the program cannot be started; empty when it can.
    const std::string& error() const { return error_; }
    // The reason a start failed with `err`.
    std::string failure(int err) const { return errno_text(err) + ": '" + program_ + "'"; }

    // Each returns 0 or the errno of the failure.
    int spawn(pid_t& pid, const ChildFds& fds, const char* working_dir, ChildGroup group) const;
    // As spawn with own_group, and the child gets SIGKILL when the calling thread ends (posix_spawn
    // cannot ask for that). Output and error must be given.
    int spawn_ending_with_caller(pid_t& pid, const ChildFds& fds, const char* working_dir) const;

  private:
    std::string error_;
    std::string program_;
    std::vector<std::string> args_;
    std::vector<std::string> env_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

ChildLaunch::ChildLaunch(const std::vector<std::string>& argv, const EnvironmentChanges& env) {
    if (argv.empty()) {
        error_ = "no program given";
        return;
    }
    program_ = argv[0];
    if (program_.find('/') == std::string::npos) {
        auto found = find_executable(program_);
        if (!found) {
            error_ = "No such file or directory: '" + program_ + "'";
            return;
        }
        program_ = found->native();
    }
    args_.assign(argv.begin(), argv.end());
    args_[0] = program_;
    env_ = child_environment(env);
    for (std::string& arg : args_) {
        argv_.push_back(arg.data());
    }
    argv_.push_back(nullptr);
    for (std::string& entry : env_) {
        envp_.push_back(entry.data());
    }
    envp_.push_back(nullptr);
}

int ChildLaunch::spawn(pid_t& pid, const ChildFds& fds, const char* working_dir, ChildGroup group) const {
    SpawnRequest request;
    int rc = 0;
    auto step = [&rc](int step_rc) {
        if (rc == 0) {
            rc = step_rc;
        }
    };
    auto give = [&](int from, int to, int null_mode) {
        step(from >= 0 ? posix_spawn_file_actions_adddup2(&request.actions, from, to)
                       : posix_spawn_file_actions_addopen(&request.actions, to, "/dev/null", null_mode, 0));
    };
    give(fds.in, STDIN_FILENO, O_RDONLY);
    give(fds.out, STDOUT_FILENO, O_WRONLY);
    give(fds.err, STDERR_FILENO, O_WRONLY);
    if (fds.secret >= 0) {
        step(posix_spawn_file_actions_adddup2(&request.actions, fds.secret, SECRET_INPUT_FD));
    }
    step(posix_spawn_file_actions_addclosefrom_np(&request.actions, fds.first_not_given()));
    if (working_dir) {
        step(posix_spawn_file_actions_addchdir_np(&request.actions, working_dir));
    }
    if (group == ChildGroup::own_group) {
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults = child_default_signals();
        step(posix_spawnattr_setsigmask(&request.attr, &none));
        step(posix_spawnattr_setsigdefault(&request.attr, &defaults));
        step(posix_spawnattr_setpgroup(&request.attr, 0));
        step(posix_spawnattr_setflags(
            &request.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP));
    } else {
        step(posix_spawnattr_setflags(&request.attr, POSIX_SPAWN_SETSID));
    }
    if (rc != 0) {
        return rc;
    }
    return posix_spawn(&pid, program_.c_str(), &request.actions, &request.attr, argv_.data(), envp_.data());
}

// Everything is prepared before the fork; after it the child makes only calls that are safe between
// fork and exec in a program with threads.
int ChildLaunch::spawn_ending_with_caller(pid_t& pid, const ChildFds& fds, const char* working_dir) const {
    Descriptor report_read, report_write;
    if (!make_pipe(report_read, report_write)) {
        return errno;
    }
    Descriptor null_fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!null_fd.is_open()) {
        return errno;
    }
    const sigset_t default_signals = child_default_signals();
    const long limit = descriptor_limit();
    const char* program = program_.c_str();
    char* const* argv = argv_.data();
    char* const* envp = envp_.data();
    pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
        auto fail = [&](int err) {
            (void)!::write(report_write.get(), &err, sizeof err);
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
        place(fds.in >= 0 ? fds.in : null_fd.get(), STDIN_FILENO);
        place(fds.out, STDOUT_FILENO);
        place(fds.err, STDERR_FILENO);
        if (fds.secret >= 0) {
            place(fds.secret, SECRET_INPUT_FD);
        }
        close_on_exec_from(fds.first_not_given(), limit);
        if (working_dir && ::chdir(working_dir) != 0) {
            fail(errno);
        }
        ::execve(program, argv, envp);
        fail(errno);
    }
    int fork_errno = errno;
    null_fd.reset();
    report_write.reset();
    if (pid < 0) {
        return fork_errno;
    }
    int err = 0;
    ssize_t n = 0;
    do {
        n = ::read(report_read.get(), &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof err)) {
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        return err;
    }
    return 0;
}

// Our ends of a running child's pipes: its output and error, and its input while some is left to
// write.
struct ChildPipes {
    Descriptor out;
    Descriptor err;
    Descriptor in;
};

// Runs until the child has ended and its output is read: collects its output and error into
// result.out and result.err (as they came), writes its input, and ends it once it is stopped,
// late or writes more than the ceiling, saying which in `result`. Returns the child's wait status.
int pump(pid_t pid, const ProcessOptions& options, ChildPipes& pipes, ProcessResult& result) {
    std::string_view input = options.input ? std::string_view(*options.input) : std::string_view();
    std::size_t input_done = 0;
    if (pipes.in.is_open()) {
        ::fcntl(pipes.in.get(), F_SETFL, O_NONBLOCK);
        if (input.empty()) {
            pipes.in.reset();
        }
    }
    auto output_size = [&] { return result.out.size() + result.err.size(); };

    // A descriptor that becomes readable when the child ends, so the loop wakes at once.
    Descriptor exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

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
        bool reading = pipes.out.is_open() || pipes.err.is_open();
        if (exited && (!reading || SteadyClock::now() >= *drain_until)) {
            break;
        }
        if (!exited && !kill_at) {
            auto now = SteadyClock::now();
            bool stop = options.should_stop && options.should_stop();
            bool late = options.timeout && now - start >= *options.timeout;
            bool flooded = options.output_limit && output_size() > *options.output_limit;
            if (stop || late || flooded) {
                result.stopped = stop;
                result.output_limited = !stop && flooded;
                result.timed_out = !stop && !flooded && late;
                signal_child(pid, SIGTERM);
                kill_at = now + options.terminate_grace;
            }
        }
        if (!exited && kill_at && SteadyClock::now() >= *kill_at) {
            return kill_and_reap(pid);
        }

        pollfd fds[4];
        int n = 0;
        int out_index = -1, err_index = -1, in_index = -1;
        if (!exited && exit_fd.is_open()) {
            fds[n++] = {exit_fd.get(), POLLIN, 0};
        }
        if (pipes.out.is_open()) {
            fds[n] = {pipes.out.get(), POLLIN, 0};
            out_index = n++;
        }
        if (pipes.err.is_open()) {
            fds[n] = {pipes.err.get(), POLLIN, 0};
            err_index = n++;
        }
        if (pipes.in.is_open()) {
            fds[n] = {pipes.in.get(), POLLOUT, 0};
            in_index = n++;
        }
        auto wait = options.poll_interval;
        if (exited || (!exit_fd.is_open() && !reading)) {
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
        if (ready <= 0) {
            continue;
        }
        auto read_into = [&](int index, Descriptor& fd, std::string& sink) {
            if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) {
                return;
            }
            ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
            bool full = options.output_limit && output_size() > *options.output_limit;
            if (got > 0 && !full) {
                sink.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                fd.reset();
            }
        };
        read_into(out_index, pipes.out, result.out);
        read_into(err_index, pipes.err, result.err);
        if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put =
                write_without_sigpipe(pipes.in.get(), input.data() + input_done, input.size() - input_done);
            if (put > 0) {
                input_done += static_cast<std::size_t>(put);
            }
            if (input_done >= input.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) {
                pipes.in.reset();
            }
        }
    }
    return exited ? status : kill_and_reap(pid);
}

}  // namespace

std::string path_arg(const std::filesystem::path& path) {
    return path.native();
}

ProcessResult run_process(const ProcessOptions& options) {
    ProcessResult result;
    ChildLaunch launch(options.argv, options.env);
    if (!launch.error().empty()) {
        result.error = launch.error();
        return result;
    }
    // The child's ends, closed in our process once it has started.
    Descriptor in_read, out_write, err_write, secret_read;
    ChildPipes pipes;
    if (!make_pipe(pipes.out, out_write) || !make_pipe(pipes.err, err_write) ||
        (options.input && !make_pipe(in_read, pipes.in)) ||
        (options.secret_input && !secret_pipe(*options.secret_input, secret_read))) {
        result.error = errno_text(errno);
        return result;
    }
    ChildFds fds{in_read.get(), out_write.get(), err_write.get(), secret_read.get()};
    const char* working_dir = options.working_dir ? options.working_dir->c_str() : nullptr;
    pid_t pid = 0;
    int rc = options.end_with_caller ? launch.spawn_ending_with_caller(pid, fds, working_dir)
                                     : launch.spawn(pid, fds, working_dir, ChildGroup::own_group);
    if (rc != 0) {
        result.error = launch.failure(rc);
        return result;
    }
    result.started = true;
    secret_read.reset();
    in_read.reset();
    out_write.reset();
    err_write.reset();

    result.exit_code = decode_status(pump(pid, options, pipes, result));
    if (options.text) {
        result.out = normalize_newlines(result.out);
        result.err = normalize_newlines(result.err);
    }
    return result;
}

std::string start_detached(const std::vector<std::string>& argv, DetachedKind) {
    ChildLaunch launch(argv, {});
    if (!launch.error().empty()) {
        return launch.error();
    }
    // Standard input reads nothing, and a long-lived program (a browser) would otherwise write its
    // chatter into our terminal or log.
    pid_t pid = 0;
    int rc = launch.spawn(pid, ChildFds{}, nullptr, ChildGroup::own_session);
    if (rc != 0) {
        return launch.failure(rc);
    }
    // Reap it in the background so no zombie stays behind; the caller does not wait.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return {};
}

}  // namespace velmora
