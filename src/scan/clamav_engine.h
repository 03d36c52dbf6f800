#pragma once
// Where the ClamAV checks of one scan or monitor go. ClamAV's command-line scanner loads the whole
// signature database for every file, which takes seconds with the public database; a daemon keeps
// it loaded. In this order: the system's daemon when it answers on its local socket; else the
// program's own daemon of clamscan's installation; else clamscan for every file. A check that a
// daemon could not make is made again with clamscan, so a failure is never taken for a clean file.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

#include "scan/clamd_client.h"
#include "scan/private_clamd.h"

namespace velmora {

struct ClamavSetup {
    std::filesystem::path clamscan;
    // The daemon of clamscan's installation (beside it, or in the sbin folder next to its folder).
    std::optional<std::filesystem::path> clamd;
    // The system daemon's settings, which name its socket.
    std::optional<std::filesystem::path> system_config;
    // The database folder that clamscan is given, which our own daemon loads too; nothing when
    // clamscan uses its default.
    std::optional<std::filesystem::path> database;
};

// The setup for `clamscan` on this system. The system daemon's settings are the first of
// /etc/clamav/clamd.conf, /etc/clamd.d/scan.conf and /etc/clamd.conf that exists, or the file
// named by VELMORA_CLAMD_CONF when that is set (empty: no system daemon). On Windows, where the
// daemon listens on TCP only, there is no daemon.
ClamavSetup clamav_setup(const std::filesystem::path& clamscan);

class ClamavEngine {
  public:
    enum class Route { undecided, system_daemon, private_daemon, clamscan };

    explicit ClamavEngine(ClamavSetup setup);
    ~ClamavEngine();
    ClamavEngine(const ClamavEngine&) = delete;
    ClamavEngine& operator=(const ClamavEngine&) = delete;

    // True when ClamAV reports the file infected; false for a clean file, every failure and a stop.
    // `stop` is polled every 50 ms. Several threads may check at once: the daemon takes a
    // connection from each, while clamscan checks go one at a time.
    bool detect(const std::filesystem::path& file, const std::atomic<bool>& stop);
    // The scan has ended, and no check is under way: our own daemon is let go (the last user stops
    // it).
    void finish();

    const ClamavSetup& setup() const { return setup_; }
    Route route() const { return route_.load(); }

  private:
    void choose_route();
    // The daemon's answer, or nothing when it could not check the file.
    std::optional<bool> ask_daemon(const std::filesystem::path& file, const std::atomic<bool>& stop);
    bool ask_clamscan(const std::filesystem::path& file, const std::atomic<bool>& stop);

    ClamavSetup setup_;
    std::atomic<Route> route_{Route::undecided};
    std::mutex route_mutex_;  // held while the route is chosen
    std::filesystem::path system_socket_;
    ClamdTransfer system_transfer_ = ClamdTransfer::fd_passing;
    PrivateClamdUser user_;
    // Each clamscan loads the whole database (a gigabyte and seconds with the public one): several
    // at once would multiply that.
    std::mutex clamscan_mutex_;
    std::condition_variable clamscan_done_;
    bool clamscan_running_ = false;
};

}  // namespace velmora
