#include "monitors/stop_flag.h"

namespace velmora {

void StopFlag::set() {
    {
        // Under the lock, so a waiter cannot test the flag and then miss the wake-up.
        std::lock_guard lock(mutex_);
        set_.store(true);
    }
    changed_.notify_all();
}

bool StopFlag::is_set() const {
    return set_.load();
}

bool StopFlag::wait_for(std::chrono::nanoseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return set_.load(); });
}

PollWait timed_wait() {
    return [](const StopFlag& stop, std::chrono::milliseconds interval) { return stop.wait_for(interval); };
}

}  // namespace velmora
