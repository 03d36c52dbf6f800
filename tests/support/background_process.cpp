#include "support/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/process_table.h"
#include "support/wait.h"

namespace velmora::test {

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::filesystem::path& output,
                                     const std::optional<std::string>& input) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Without input, /dev/null: smbd in the foreground ends when a pipe on its input closes.
        dup2(input ? pipe_fds[0] : open("/dev/null", O_RDONLY), 0);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(out, 1);
        dup2(out, 2);
        for (int fd = 3; fd < 1024; ++fd) {
            close(fd);
        }
        // Its own process group, so a terminal's signals meant for the test leave it alone; and it
        // ends with the test, also when the test is killed.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    // Also here, so the group exists before the child gets to it (after its exec this fails, and
    // the child has made the group itself).
    setpgid(pid_, pid_);
    close(pipe_fds[0]);
    if (input) {
        std::size_t done = 0;
        while (done < input->size()) {
            ssize_t n = write(pipe_fds[1], input->data() + done, input->size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    close(pipe_fds[1]);
}

BackgroundProcess::~BackgroundProcess() {
    stop();
}

bool BackgroundProcess::running() {
    if (pid_ <= 0) {
        return false;
    }
    // WNOWAIT: an ended process stays unreaped until stop(), so its PID, which is also the ID of
    // its group, cannot go to another process while stop() may still signal that group.
    siginfo_t info{};
    return !(waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == pid_);
}

void BackgroundProcess::stop() {
    if (pid_ <= 0) {
        return;
    }
    // The whole group: a server's workers (smbd's samba-dcerpcd and rpcd_* processes, sshd's
    // sessions) may outlive it, and go on writing into the test's folders while they are removed.
    auto ended = [this] { return !running() && live_group_members(pid_).empty(); };
    if (!ended()) {
        kill(-pid_, SIGCONT);
        kill(-pid_, SIGTERM);
        if (!wait_until(ended, std::chrono::seconds(5))) {
            kill(-pid_, SIGKILL);
            wait_until(ended, std::chrono::seconds(5));
        }
    }
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace velmora::test
