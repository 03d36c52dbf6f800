/*
 * Decides, on the first check, where ClamAV checks go, then sends each file there. clamav_setup
 * gathers the paths once. detect chooses the route under route_mutex_ the first time, asks the
 * chosen daemon through ask_daemon, and falls back to ask_clamscan whenever the daemon gives no
 * answer and no stop is set. A failing daemon can move route_ to clamscan for later checks; only
 * choose_route leaves undecided, and finish sets it back to undecided. clamscan checks run one at
 * a time, guarded by clamscan_mutex_ and clamscan_running_.
 */
#include "scan/clamav_engine.h"

#include <memory>

#include "platform/read_file.h"
#include "platform/system_paths.h"
#include "scan/clamav.h"
#include "storage/activity_log.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace velmora {
namespace {

#ifndef _WIN32
bool is_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}
#endif

std::optional<fs::path> system_clamd_config() {
#ifdef _WIN32
    return std::nullopt;
#else
    // A set variable wins over the fixed locations even when it is empty, and an empty value turns
    // the system daemon off instead of falling through to the search.
    if (auto chosen = env_value("VELMORA_CLAMD_CONF")) {
        return chosen->empty() ? std::nullopt : std::optional<fs::path>(*chosen);
    }
    // The first of these that is a regular file is taken; later ones are not looked at.
    for (const char* candidate : {"/etc/clamav/clamd.conf", "/etc/clamd.d/scan.conf", "/etc/clamd.conf"}) {
        if (is_file(candidate)) {
            return fs::path(candidate);
        }
    }
    return std::nullopt;
#endif
}

std::optional<fs::path> clamd_beside([[maybe_unused]] const fs::path& clamscan) {
#ifdef _WIN32
    return std::nullopt;
#else
    fs::path folder = clamscan.parent_path();
    // For example, with clamscan at /usr/bin/clamscan this tries /usr/bin/clamd, then
    // /usr/sbin/clamd.
    for (const fs::path& candidate : {folder / "clamd", folder.parent_path() / "sbin" / "clamd"}) {
        if (is_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
#endif
}

}  // namespace

ClamavSetup clamav_setup(const fs::path& clamscan) {
    ClamavSetup setup;
    setup.clamscan = clamscan;
    setup.clamd = clamd_beside(clamscan);
    setup.system_config = system_clamd_config();
    fs::path database = clamav_database_dir();
    // Only a folder that already holds a .cld or .cvd file is recorded; otherwise database stays
    // empty.
    if (folder_has_clamav_database(database)) {
        setup.database = database;
    }
    return setup;
}

ClamavEngine::ClamavEngine(ClamavSetup setup) : setup_(std::move(setup)) {}

ClamavEngine::~ClamavEngine() {
    finish();
}

void ClamavEngine::finish() {
    // Resetting the route to undecided makes the next detect choose again, so the same engine can
    // serve a later scan.
    PrivateClamd::instance().release(user_);
    route_ = Route::undecided;
}

void ClamavEngine::choose_route() {
    if (setup_.system_config) {
        // A config that cannot be read is parsed as empty text, which names no socket, so the
        // route falls to the private daemon or clamscan.
        auto socket = clamd_local_socket(read_whole_file(*setup_.system_config).value_or(""));
        if (socket) {
            // The daemon counts only when it answers exactly PONG within 2 s; a stale socket path
            // with nothing listening falls through.
            auto pong = clamd_command(*socket, "PING", 2s);
            if (pong && *pong == "PONG") {
                auto commands = clamd_command(*socket, "VERSIONCOMMANDS", 2s);
                // Both fields are written before route_ is stored, so a thread that loads
                // system_daemon from the atomic also sees them.
                system_socket_ = *socket;
                // Without an answer to VERSIONCOMMANDS, or without FILDES in it, files are
                // streamed instead.
                system_transfer_ = commands && clamd_accepts_fd_passing(*commands) ? ClamdTransfer::fd_passing
                                                                                   : ClamdTransfer::stream;
                route_ = Route::system_daemon;
                return;
            }
        }
    }
    // With no clamd beside clamscan, every check goes to clamscan.
    route_ = setup_.clamd ? Route::private_daemon : Route::clamscan;
}

std::optional<bool> ClamavEngine::ask_daemon(const fs::path& file, const std::atomic<bool>& stop) {
    // Read once, so a route change by another thread during this call cannot mix the branches
    // below.
    Route route = route_.load();
    if (route == Route::system_daemon) {
        ClamdVerdict verdict = clamd_check_file(system_socket_, file, system_transfer_, stop);
        if (verdict != ClamdVerdict::failed) {
            return verdict == ClamdVerdict::found;
        }
        // One failed check does not drop the system daemon: that happens only when no stop is set
        // and a fresh PING also gets no answer. The exchange lets only the thread that actually
        // moves the route log, so several failing threads warn once.
        if (!stop.load() && !clamd_command(system_socket_, "PING", 2s) &&
            route_.exchange(Route::clamscan) == Route::system_daemon) {
            log_warning("The system's ClamAV daemon stopped answering; checks go to clamscan");
        }
        return std::nullopt;
    }
    if (route == Route::private_daemon) {
        PrivateClamd& daemon = PrivateClamd::instance();
        auto socket = daemon.socket_for(user_, {*setup_.clamd, setup_.database}, stop);
        if (!socket) {
            // Once the shared daemon has given up on this engine's user, later checks go straight
            // to clamscan.
            if (user_.given_up) {
                route_ = Route::clamscan;
            }
            return std::nullopt;
        }
        ClamdVerdict verdict = clamd_check_file(*socket, file, ClamdTransfer::fd_passing, stop);
        if (verdict != ClamdVerdict::failed) {
            return verdict == ClamdVerdict::found;
        }
        // A failure caused by a stop is not counted against the daemon.
        if (!stop.load()) {
            daemon.check_failed(user_);
            if (user_.given_up) {
                route_ = Route::clamscan;
            }
        }
    }
    // Nothing here makes detect retry the file with clamscan; this is also the result for the
    // clamscan route.
    return std::nullopt;
}

bool ClamavEngine::ask_clamscan(const fs::path& file, const std::atomic<bool>& stop) {
    {
        std::unique_lock lock(clamscan_mutex_);
        // Waits in 50 ms steps so a stop is seen while another thread holds the turn; a stop
        // returns false without running clamscan.
        while (clamscan_running_) {
            if (stop.load()) {
                return false;
            }
            clamscan_done_.wait_for(lock, 50ms);
        }
        clamscan_running_ = true;
    }
    // Given back however the check ends.
    auto give_back = [this](ClamavEngine*) {
        {
            std::lock_guard lock(clamscan_mutex_);
            clamscan_running_ = false;
        }
        clamscan_done_.notify_one();
    };
    // The deleter runs give_back when turn leaves scope, also when clamav_check throws, so the
    // turn is always handed back and one waiter woken.
    std::unique_ptr<ClamavEngine, decltype(give_back)> turn(this, give_back);
    return clamav_check(setup_.clamscan, file, stop);
}

bool ClamavEngine::detect(const fs::path& file, const std::atomic<bool>& stop) {
    // The unlocked load skips the mutex once a route is set; the second load under the lock keeps
    // two threads from both choosing.
    if (route_.load() == Route::undecided) {
        std::lock_guard lock(route_mutex_);
        if (route_.load() == Route::undecided) {
            choose_route();
        }
    }
    if (auto answer = ask_daemon(file, stop)) {
        return *answer;
    }
    // A stop means no clamscan fallback, so the answer is false.
    if (stop.load()) {
        return false;
    }
    return ask_clamscan(file, stop);
}

}  // namespace velmora
