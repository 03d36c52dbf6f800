/*
 * Runs test bodies in a forked child that, under root, first switches to the uid and gid of the
 * "nobody" account, or to 65534 when that account is missing, and returns the child's exit status.
 * give_to_unprivileged hands a tree to the same ids so that such a child can work in it. For a
 * caller that is not root, the ids stay the caller's own and no ownership changes.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::test {

unsigned unprivileged_uid() {
    if (::getuid() != 0) {
        return ::getuid();
    }
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

unsigned unprivileged_gid() {
    if (::getuid() != 0) {
        return ::getgid();
    }
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

int run_in_child(const std::function<int()>& body, bool drop_privileges) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (drop_privileges && ::getuid() == 0) {
            gid_t gid = unprivileged_gid();
            // Groups, then gid, then uid: once the uid stops being root, the process may no longer
            // change its groups or gid, and any failed step exits with 120.
            if (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0 ||
                ::setresuid(unprivileged_uid(), unprivileged_uid(), unprivileged_uid()) != 0) {
                ::_exit(120);
            }
        }
        // Stays 121 when the body throws, so the parent can tell that case from a returned code.
        int code = 121;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace velmora::test

namespace velmora::test {

void give_to_unprivileged(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    if (::getuid() != 0) {
        return;
    }
    ::lchown(root.c_str(), unprivileged_uid(), unprivileged_gid());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        ::lchown(entry.path().c_str(), unprivileged_uid(), unprivileged_gid());
    }
}

}  // namespace velmora::test
