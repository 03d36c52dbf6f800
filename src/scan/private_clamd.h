#pragma once
// The program's own ClamAV daemon, for when the system runs none: started as the user when a
// check first needs it, with a socket in the program's private folder and no network socket; kept
// while scans and monitors use it; stopped by its process id when the last of them lets go, when
// it has been idle for a few minutes, and when the program exits. It never outlives the program.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace velmora {

struct PrivateClamdSetup {
    std::filesystem::path clamd;
    // The database folder it loads; nothing: the daemon's own default, as for clamscan.
    std::optional<std::filesystem::path> database;
    bool operator==(const PrivateClamdSetup&) const = default;
};

// One scan or monitor that uses the daemon, from one thread or several.
struct PrivateClamdUser {
    bool counted = false;  // guarded by the daemon's lock
    // The daemon failed this user: its remaining checks go to clamscan. Written under the daemon's
    // lock, read by the user's threads without it.
    std::atomic<bool> given_up{false};
};

class PrivateClamd {
  public:
    // The one daemon of the program; never destroyed, so a monitor thread still checking while
    // the program exits finds it intact.
    static PrivateClamd& instance();

    // The socket of the running daemon, started (and waited for until it answers) when none runs
    // or when it runs with another setup. Nothing when it cannot start, when this user has given
    // up on it, or when `stop` is set while it starts.
    std::optional<std::filesystem::path> socket_for(PrivateClamdUser& user, const PrivateClamdSetup& setup,
                                                    const std::atomic<bool>& stop);
    // A check through the daemon failed: when the daemon has ended, this user gives up on it.
    void check_failed(PrivateClamdUser& user);
    // The user is done (its scan ended); the last one stops the daemon.
    void release(PrivateClamdUser& user);
    // The database was updated: the daemon loads it again.
    void database_updated();
    // Ends the daemon now (program exit).
    void shut_down();

    long pid() const;
    int starts() const;
    // How long the daemon may sit unused before it is stopped.
    void set_idle_limit(std::chrono::milliseconds limit);

  private:
    PrivateClamd() = default;
    void keeper();
    void start_daemon(std::unique_lock<std::mutex>& lock);
    // False when no daemon runs; one that has ended by itself is logged and forgotten.
    bool daemon_alive_locked();
    void stop_daemon_locked();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool keeper_running_ = false;
    bool start_wanted_ = false;
    bool starting_ = false;
    int start_round_ = 0;  // counts finished start attempts, so a waiter sees its own
    int users_ = 0;
    long pid_ = -1;
    int starts_ = 0;
    std::optional<PrivateClamdSetup> setup_;
    std::optional<PrivateClamdSetup> wanted_;
    std::filesystem::path folder_;
    std::filesystem::path socket_;
    std::chrono::steady_clock::time_point last_use_{};
    std::chrono::milliseconds idle_limit_{std::chrono::minutes(5)};
};

}  // namespace velmora
