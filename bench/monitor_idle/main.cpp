// Idle cost of the three monitors watching 50,000 files: the CPU they use over a minute while
// nothing changes, as a share of one core. For scale, the same minute of find(1) listing the
// shield's trees at the shield's pace (every 2 s) is measured too.
// Goal: under 5% of one core.
//
// Usage: bench_monitor_idle [files=50000] [seconds=60]

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "monitors/ransomware_monitor.h"
#include "monitors/realtime_monitor.h"
#include "monitors/usb_monitor.h"
#include "support/file_tree.h"
#include "support/quiet_run.h"

namespace fs = std::filesystem;
using namespace velmora;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    fs::path scratch = bench::make_scratch_folder("velmora-bench-idle");
    fs::path home = scratch / "home";
    // The monitors watch their real default folders, in a private home and data folder.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    std::printf("building %zu files below %s ...\n", files, home.c_str());
    auto roots = bench::make_home_tree(home, files, 400);

    std::atomic<int> started{0};
    std::atomic<int> alerts{0};
    Report report = [&](UiEvent event) {
        if (std::holds_alternative<MonitorStartedEvent>(event)) {
            ++started;
        } else if (std::holds_alternative<RansomAlertEvent>(event) ||
                   std::holds_alternative<RealtimeAlertEvent>(event) ||
                   std::holds_alternative<UsbInsertedEvent>(event)) {
            ++alerts;
        }
    };
    auto shield = RansomwareMonitor::create(report);
    auto realtime = RealtimeMonitor::create(report);
    auto usb = UsbMonitor::create(report);
    shield->start();
    realtime->start();
    usb->start();
    while (started == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    double cpu_begin = bench::own_cpu_seconds();
    auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double ours_cpu = bench::own_cpu_seconds() - cpu_begin;
    double ours_wall = std::chrono::duration<double>(Clock::now() - begin).count();
    shield->stop();
    realtime->stop();
    usb->stop();

    std::vector<std::string> find = bench::find_states_command(roots);
    double peer_begin = bench::children_cpu_seconds();
    auto peer_start = Clock::now();
    for (auto next = peer_start; next < peer_start + std::chrono::seconds(seconds);
         next += std::chrono::seconds(2)) {
        std::this_thread::sleep_until(next);
        bench::run_quiet(find);
    }
    double peer_wall = std::chrono::duration<double>(Clock::now() - peer_start).count();
    double peer_cpu = bench::children_cpu_seconds() - peer_begin;

    double ours_share = 100.0 * ours_cpu / ours_wall;
    double peer_share = 100.0 * peer_cpu / peer_wall;
    std::printf("three monitors, %zu files, %.0f s idle: %.2f s CPU = %.2f%% of one core (goal < 5%%)\n",
                files, ours_wall, ours_cpu, ours_share);
    std::printf("find every 2 s over the same trees:  %.2f s CPU = %.2f%% of one core\n", peer_cpu,
                peer_share);
    std::printf("ratio monitors/find: %.2f; alerts while idle: %d\n", ours_share / peer_share, alerts.load());

    fs::remove_all(scratch);
    return alerts == 0 ? 0 : 1;
}
