#pragma once
// A monitor's stop flag with a timed wait: a wait ends the moment the flag is set, otherwise when
// its time is up. Set from the window's thread, waited on by the monitor's thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace velmora {

class StopFlag {
  public:
    // Sets the flag and wakes every waiting thread at once. Setting it again does nothing.
    void set();
    bool is_set() const;

    // Waits up to `timeout`; true as soon as the flag is or becomes set, false when the time ran out.
    bool wait_for(std::chrono::nanoseconds timeout) const;

  private:
    std::atomic<bool> set_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
};

// How a monitor waits between two polls; true means the monitor was stopped. Tests may step the
// polls themselves; the program always uses timed_wait().
using PollWait = std::function<bool(const StopFlag& stop, std::chrono::milliseconds interval)>;

// The stop flag's timed wait for one interval.
PollWait timed_wait();

}  // namespace velmora
