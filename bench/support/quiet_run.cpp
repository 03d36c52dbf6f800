/*
 * Runs a tool with output discarded and measures CPU through getrusage. run_quiet times wall-clock
 * from just before the spawn until waitpid returns. Children's CPU covers only children that have
 * been waited for, which run_quiet's waitpid ensures, so differences taken around run_quiet
 * capture the tool's own CPU.
 */
#include "support/quiet_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

namespace velmora::bench {

double run_quiet(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptors 1 and 2 are reopened on /dev/null before the tool starts.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The actions are destroyed right after the spawn, before checking whether it failed, so they
    // are released in both cases.
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Exiting through a signal or with a nonzero code counts as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(argv[0] + " failed");
    }
    return seconds;
}

namespace {

double cpu_of(int who) {
    rusage usage{};
    getrusage(who, &usage);
    // Adds whole seconds and microseconds: 1 s and 500000 µs gives 1.5.
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

double own_cpu_seconds() {
    return cpu_of(RUSAGE_SELF);
}

double children_cpu_seconds() {
    return cpu_of(RUSAGE_CHILDREN);
}

}  // namespace velmora::bench
