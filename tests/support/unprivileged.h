#pragma once
// Permission tests need a user whom the system can refuse. Under root (CI) the body runs in a
// child process that has dropped to the unprivileged user "nobody".

#ifdef _WIN32
#error "Linux only: list a test that uses this under LINUX_SOURCES of velmora_add_test"
#endif

#include <filesystem>
#include <functional>

namespace velmora::test {

// Runs `body` in a forked child, as "nobody" when we are root, and returns its exit status
// (or 128 + signal). The body's return value becomes the exit status.
int run_in_child(const std::function<int()>& body, bool drop_privileges = true);

// The user and group ids that run_in_child uses.
unsigned unprivileged_uid();
unsigned unprivileged_gid();

}  // namespace velmora::test

namespace velmora::test {

// Hands a whole tree to the unprivileged user, so a child of run_in_child can use it.
void give_to_unprivileged(const std::filesystem::path& root);

}  // namespace velmora::test
