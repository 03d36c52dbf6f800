#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/linux/child_descriptors.h"
#include "platform/owned_process.h"

extern char** environ;

namespace velmora {

OwnedProcess start_owned_process(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    OwnedProcess started;
    if (argv.empty()) {
        started.error = "no program given";
        return started;
    }
    // Everything the child needs is prepared before the fork: after it only calls that are safe
    // between fork and exec in a program with threads.
    std::vector<std::string> args(argv);
    std::vector<char*> cargv;
    for (auto& a : args) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0) {
        started.error = std::strerror(errno) + std::string(": '") + output.string() + "'";
        return started;
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        started.error = std::strerror(errno);
        ::close(out);
        return started;
    }
    const long limit = descriptor_limit();
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have ended before the signal was asked for.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        close_on_exec_from(STDERR_FILENO + 1, limit);
        // Its own process group, so a terminal's Ctrl+C reaches it only through us.
        ::setpgid(0, 0);
        ::execve(cargv[0], cargv.data(), environ);
        int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(out);
    ::close(report[1]);
    if (pid < 0) {
        started.error = std::strerror(errno);
        ::close(report[0]);
        return started;
    }
    int err = 0;
    ssize_t n = 0;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        started.error = std::strerror(err) + std::string(": '") + argv[0] + "'";
        return started;
    }
    started.pid = pid;
    return started;
}

bool owned_process_running(long pid) {
    if (pid <= 0) {
        return false;
    }
    int status = 0;
    pid_t answer = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    if (answer == 0) {
        return true;
    }
    // Reaped now, or by someone before us (then it is no child of ours any more).
    return false;
}

void end_owned_process(long pid, std::chrono::milliseconds grace) {
    if (pid <= 0) {
        return;
    }
    auto child = static_cast<pid_t>(pid);
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != 0) {
        return;
    }
    ::kill(child, SIGTERM);
    auto give_up = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < give_up) {
        if (::waitpid(child, &status, WNOHANG) != 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

}  // namespace velmora
