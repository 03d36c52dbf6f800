#include "support/system_account.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <vector>

#include "platform/process.h"
#include "support/wait.h"

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

// Fixture accounts: "velmora-KIND-PID-N".
const std::regex FIXTURE_ACCOUNT("velmora-[a-z]+-([0-9]+)-[0-9]+");

bool process_gone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// useradd and userdel refuse to run while another one holds the lock on /etc/passwd (tests of other
// programs run beside this one): tried again until the account is as wanted, within a minute.
void run_until(const std::vector<std::string>& argv, const std::function<bool()>& done) {
    ProcessResult last;
    bool ok = wait_until(
        [&] {
            ProcessOptions options;
            options.argv = argv;
            options.timeout = 30s;
            last = run_process(options);
            return done();
        },
        60s);
    if (!ok) {
        throw std::runtime_error(argv[0] + " failed: " + last.error + last.out + last.err);
    }
}

void remove_account(const std::string& name) {
    run_until({"userdel", "--force", name}, [&] { return !account_exists(name); });
}

}  // namespace

bool account_exists(const std::string& name) {
    return ::getpwnam(name.c_str()) != nullptr;
}

void remove_stale_accounts() {
    std::vector<std::string> stale;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        std::cmatch match;
        if (std::regex_match(pw->pw_name, match, FIXTURE_ACCOUNT) &&
            process_gone(static_cast<pid_t>(std::stol(match[1].str())))) {
            stale.emplace_back(pw->pw_name);
        }
    }
    ::endpwent();
    for (const auto& name : stale) {
        remove_account(name);
    }
}

SystemAccount::SystemAccount(const std::string& kind) {
    static std::atomic<int> serial{0};
    name_ = "velmora-" + kind + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    remove_stale_accounts();
    // No home, no shell, no password until one is set: nothing else can log in with it.
    run_until({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
               "/usr/sbin/nologin", name_},
              [&] { return account_exists(name_); });
}

SystemAccount::~SystemAccount() {
    try {
        remove_account(name_);
    } catch (...) {
        // A destructor cannot report it; the next fixture's start removes the account.
    }
}

void SystemAccount::set_password(const std::string& password) const {
    if (password.find('\n') != std::string::npos) {
        throw std::invalid_argument("a system password cannot hold a line break");
    }
    ProcessOptions options;
    options.argv = {"chpasswd"};
    options.input = name_ + ":" + password + "\n";
    options.timeout = 60s;
    ProcessResult r = run_process(options);
    if (!r.started || r.exit_code != 0) {
        throw std::runtime_error("chpasswd failed: " + r.error + r.out + r.err);
    }
}

}  // namespace velmora::test
