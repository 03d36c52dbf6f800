#pragma once
// What every protection monitor shares: one thread per instance that holds the monitor alive
// while it runs and is never joined, a report callback, and the stop flag whose timed wait paces
// the polls. Monitors are always owned by std::shared_ptr, because each event names its monitor.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "common/ui_event.h"
#include "monitors/stop_flag.h"

namespace velmora {

class MonitorThread : public std::enable_shared_from_this<MonitorThread> {
  public:
    MonitorThread(const MonitorThread&) = delete;
    MonitorThread& operator=(const MonitorThread&) = delete;
    virtual ~MonitorThread() = default;

    // Runs run() on a new detached thread; later calls do nothing.
    void start();
    // Sets the stop flag: a waiting thread ends at once, a busy one at its next wait.
    void stop();
    bool stopping() const { return stop_.is_set(); }
    // True from start() until the thread has ended (stopped, alerted or failed).
    bool running() const { return running_.load(); }
    const StopFlag& stop_flag() const { return stop_; }
    std::chrono::milliseconds interval() const { return interval_; }

    // The monitor loop; returns when the monitor ends.
    virtual void run() = 0;

  protected:
    MonitorThread(std::string name, Report report, std::chrono::milliseconds interval, PollWait wait);

    // Waits one polling interval; true when the monitor was stopped.
    bool wait_interval() const;
    // This monitor as the identity its events carry.
    template <typename T>
    std::shared_ptr<const T> identity() const {
        return std::static_pointer_cast<const T>(shared_from_this());
    }

    Report report_;

  private:
    std::string name_;
    std::chrono::milliseconds interval_;
    PollWait wait_;
    StopFlag stop_;
    std::atomic<bool> started_{false};
    std::atomic<bool> running_{false};
};

}  // namespace velmora
