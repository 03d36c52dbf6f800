/*
 * Runs one clamd process for the whole program and hands its socket to the scans and monitors that
 * ask. A caller of socket_for registers once as a user and, when no daemon with its setup runs,
 * posts the wanted setup and waits until start_round_ passes its mark. The detached keeper thread
 * does each start, then stops the daemon again if every user let go meanwhile, and otherwise wakes
 * at least once a second to end it after idle_limit_ without use. All state is guarded by mutex_,
 * which the _locked methods expect held; start_daemon drops it while the process boots.
 */
#include "scan/private_clamd.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/path_text.h"
#include "platform/owned_process.h"
#include "platform/private_temp.h"
#include "platform/process.h"
#include "platform/read_file.h"
#include "scan/clamd_client.h"
#include "scan/clamd_protocol.h"
#include "storage/activity_log.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Loading the full public database takes 10 to 20 s on a desktop; a slow disk may need more.
constexpr auto START_LIMIT = 5min;
constexpr auto STOP_GRACE = 2s;

// Trims trailing line ends and returns about the last 400 characters, cut at a line start. For a
// 1000-character log it looks for the last newline at or before position 600 and returns what
// follows. A log of 400 characters or less, or one with no newline there, is returned whole. A
// missing file gives "".
std::string last_lines(const fs::path& file) {
    std::string all = read_whole_file(file).value_or("");
    while (!all.empty() && (all.back() == '\n' || all.back() == '\r')) {
        all.pop_back();
    }
    std::size_t from = all.size() > 400 ? all.rfind('\n', all.size() - 400) : std::string::npos;
    return from == std::string::npos ? all : all.substr(from + 1);
}

}  // namespace

PrivateClamd& PrivateClamd::instance() {
    // Allocated and never deleted, so no destructor runs at exit; the atexit hook set in
    // start_daemon calls shut_down instead.
    static auto* daemon = new PrivateClamd();
    return *daemon;
}

std::optional<fs::path> PrivateClamd::socket_for(PrivateClamdUser& user, const PrivateClamdSetup& setup,
                                                 const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    if (user.given_up) {
        return std::nullopt;
    }
    // One user is counted once, however many of its threads ask.
    if (!user.counted) {
        user.counted = true;
        ++users_;
    }
    last_use_ = SteadyClock::now();
    // A daemon already answering with the same setup is reused without touching the keeper.
    if (pid_ > 0 && setup_ == setup) {
        return socket_;
    }
    if (!keeper_running_) {
        keeper_running_ = true;
        // The daemon is started on this thread, which lives as long as the program: the daemon
        // is told to end when the thread that started it ends.
        std::thread([this] { keeper(); }).detach();
    }
    wanted_ = setup;
    start_wanted_ = true;
    // If a start is already under way, it may have taken an older wanted_, so the waiter waits one
    // round more. With start_round_ 3 and starting_ set, round is 4 and the loop ends only when
    // the next start has finished and start_round_ is 5.
    int round = start_round_ + (starting_ ? 1 : 0);
    changed_.notify_all();
    while (start_round_ <= round) {
        if (stop.load()) {
            return std::nullopt;
        }
        // Short waits let `stop` end the wait within about 50 ms.
        changed_.wait_for(lock, 50ms);
    }
    // Another user's setup may have been started after this one, so the result is checked again.
    if (pid_ > 0 && setup_ == setup) {
        last_use_ = SteadyClock::now();
        return socket_;
    }
    // From now on this user gets nothing at once, until release clears the flag.
    user.given_up = true;
    return std::nullopt;
}

void PrivateClamd::check_failed(PrivateClamdUser& user) {
    std::lock_guard lock(mutex_);
    // Also forgets a daemon that has ended by itself, so the next socket_for starts a fresh one.
    if (!daemon_alive_locked()) {
        user.given_up = true;
    }
}

void PrivateClamd::release(PrivateClamdUser& user) {
    std::lock_guard lock(mutex_);
    // Cleared first, so the same user object may try the daemon again in a later scan.
    user.given_up = false;
    if (!user.counted) {
        return;
    }
    user.counted = false;
    if (--users_ == 0) {
        stop_daemon_locked();
    }
}

void PrivateClamd::database_updated() {
    fs::path socket;
    {
        std::lock_guard lock(mutex_);
        // Without a running daemon nothing is sent; the next start loads the database anyway.
        if (pid_ <= 0) {
            return;
        }
        socket = socket_;
    }
    // Sent outside the lock, so a reply taking up to 10 s does not hold up other callers.
    auto answer = clamd_command(socket, "RELOAD", 10s);
    log_info(answer ? "The ClamAV daemon reloads its database" : "The ClamAV daemon did not take the reload");
}

void PrivateClamd::shut_down() {
    std::lock_guard lock(mutex_);
    stop_daemon_locked();
}

long PrivateClamd::pid() const {
    std::lock_guard lock(mutex_);
    return pid_;
}

int PrivateClamd::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

void PrivateClamd::set_idle_limit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    idle_limit_ = limit;
    changed_.notify_all();
}

void PrivateClamd::keeper() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Waits a quarter of the idle limit plus 1 ms, at most 1 s. With the default 5 minutes
        // that is 1 s; with a 200 ms limit it is 51 ms. A zero limit still waits 1 ms.
        changed_.wait_for(lock, std::min<std::chrono::milliseconds>(idle_limit_ / 4 + 1ms, 1s),
                          [this] { return start_wanted_; });
        if (start_wanted_) {
            start_wanted_ = false;
            // Two users asking at once want one daemon, not a restart.
            if (pid_ <= 0 || setup_ != wanted_) {
                start_daemon(lock);
            }
            // Raised after each attempt, whether or not it started a daemon, so every waiter wakes
            // and checks pid_ itself.
            ++start_round_;
            changed_.notify_all();
            // Every user may have released while the daemon booted with the lock dropped; such a
            // daemon is stopped right away.
            if (users_ == 0) {
                stop_daemon_locked();
            }
            continue;
        }
        if (daemon_alive_locked() && SteadyClock::now() - last_use_ > idle_limit_) {
            log_info("The ClamAV daemon was idle and is stopped");
            stop_daemon_locked();
        }
    }
}

void PrivateClamd::start_daemon(std::unique_lock<std::mutex>& lock) {
    // Copied before stopping, because the old daemon's state is cleared next.
    PrivateClamdSetup setup = *wanted_;
    stop_daemon_locked();
    starting_ = true;
    fs::path folder;
    fs::path socket;
    std::vector<std::string> argv;
    try {
        // One folder per program process; owner-only permissions keep the socket and log away from
        // other accounts.
        folder = private_temp_dir() / ("clamd-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        socket = folder / "clamd.sock";
        auto config = private_clamd_config(socket);
        if (!config) {
            throw std::runtime_error("the private folder's path cannot be named in clamd's settings");
        }
        fs::path config_file = folder / "clamd.conf";
        {
            std::ofstream out(config_file, std::ios::binary | std::ios::trunc);
            out << *config;
            if (!out.flush()) {
                throw std::runtime_error("cannot write " + path_to_text(config_file));
            }
        }
        // A stale socket would answer nothing, and a fresh log holds only this run's lines for the
        // failure message.
        fs::remove(socket);
        fs::remove(folder / "clamd.log");
        argv = {path_arg(setup.clamd), "--config-file=" + path_arg(config_file)};
        if (setup.database) {
            argv.push_back("--datadir=" + path_arg(fs::absolute(*setup.database)));
        }
    } catch (const std::exception& error) {
        starting_ = false;
        log_warning(std::string("The ClamAV daemon cannot be prepared: ") + error.what());
        return;
    }

    // The lock is released for the whole boot, up to START_LIMIT. starting_ tells socket_for that
    // this attempt may already be running with an older setup.
    lock.unlock();
    OwnedProcess started = start_owned_process(argv, folder / "clamd.log");
    bool answered = false;
    if (started.pid > 0) {
        auto give_up = SteadyClock::now() + START_LIMIT;
        // Pings every 50 ms, each waiting up to 1 s, until the daemon answers PONG, exits, or
        // START_LIMIT passes.
        while (SteadyClock::now() < give_up && owned_process_running(started.pid)) {
            auto pong = clamd_command(socket, "PING", 1s);
            if (pong && *pong == "PONG") {
                answered = true;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
    }
    lock.lock();
    starting_ = false;
    ++starts_;
    // On failure nothing is recorded: pid_ stays -1, so waiting users see no daemon and give up to
    // clamscan.
    if (!answered) {
        std::string why = started.pid > 0 ? last_lines(folder / "clamd.log") : started.error;
        if (started.pid > 0) {
            end_owned_process(started.pid, STOP_GRACE);
        }
        log_warning("The ClamAV daemon did not start; checks go to clamscan: " + why);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return;
    }
    // Registered once, at the first daemon that answers.
    static const bool stopped_at_exit = [] {
        std::atexit([] { PrivateClamd::instance().shut_down(); });
        return true;
    }();
    (void)stopped_at_exit;
    // State is set only after a PONG, so pid_ > 0 always means a daemon that answered.
    pid_ = started.pid;
    setup_ = setup;
    folder_ = folder;
    socket_ = socket;
    last_use_ = SteadyClock::now();
    log_info("The ClamAV daemon started (pid " + std::to_string(pid_) + ")");
}

bool PrivateClamd::daemon_alive_locked() {
    if (pid_ > 0 && !owned_process_running(pid_)) {
        log_warning("The ClamAV daemon (pid " + std::to_string(pid_) +
                    ") ended unexpectedly: " + last_lines(folder_ / "clamd.log"));
        // Cleared before stop_daemon_locked, so it does not try to end the dead process but still
        // drops the setup and the folder.
        pid_ = -1;
        stop_daemon_locked();
    }
    return pid_ > 0;
}

void PrivateClamd::stop_daemon_locked() {
    // Can be called when nothing runs: it then only clears the setup and any folder left behind.
    if (pid_ > 0) {
        end_owned_process(pid_, STOP_GRACE);
        log_info("The ClamAV daemon (pid " + std::to_string(pid_) + ") is stopped");
    }
    pid_ = -1;
    setup_.reset();
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        folder_.clear();
    }
}

}  // namespace velmora
