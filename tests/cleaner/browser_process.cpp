#include "browser_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/process.h"
#include "support/wait.h"

extern char** environ;

namespace fs = std::filesystem;

namespace velmora::test {

BrowserProcess::BrowserProcess(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    fs::path program = folder / name;
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
    std::string path = program.string();
    std::string seconds = "120";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << path;
        return;
    }
    bool seen = wait_until([&] {
        ProcessOptions options;
        options.argv = {"pgrep", "-x", name};
        return run_process(options).exit_code == 0;
    });
    EXPECT_TRUE(seen) << "pgrep never saw " << name;
}

BrowserProcess::~BrowserProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

}  // namespace velmora::test
