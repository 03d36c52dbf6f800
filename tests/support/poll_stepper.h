#pragma once
// Steps a monitor's polls one at a time. The monitor's wait blocks, through its own stop flag's
// timed wait, until the test lets one poll through; step() returns once that poll has been
// handled completely, so what a test changes between two steps lands in exactly one poll.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "monitors/monitor_thread.h"
#include "monitors/stop_flag.h"
#include "support/wait.h"

namespace velmora::test {

class PollStepper {
  public:
    // The wait to give the monitor.
    PollWait wait() const {
        return [state = state_](const StopFlag& stop, std::chrono::milliseconds) {
            int ticket;
            {
                std::lock_guard lock(state->mutex);
                ticket = ++state->arrived;
            }
            while (true) {
                {
                    std::lock_guard lock(state->mutex);
                    if (state->released >= ticket) {
                        return stop.is_set();
                    }
                }
                if (stop.wait_for(std::chrono::milliseconds(1))) {
                    return true;
                }
            }
        };
    }

    // True once the monitor has done its start-up work and waits for its first poll.
    bool ready(const MonitorThread& monitor) const {
        return wait_until([&] { return waiting() || !monitor.running(); }) && monitor.running();
    }

    // Lets the waiting monitor poll once and returns when it waits again or has ended; false when
    // the monitor was not waiting or did not get there in time.
    bool step(const MonitorThread& monitor) const {
        if (!ready(monitor)) {
            return false;
        }
        int target;
        {
            std::lock_guard lock(state_->mutex);
            ++state_->released;
            target = state_->released + 1;
        }
        return wait_until([&] { return arrived() >= target || !monitor.running(); });
    }

    // How many polls the monitor has been let through.
    int polls() const {
        std::lock_guard lock(state_->mutex);
        return state_->released;
    }

  private:
    struct State {
        std::mutex mutex;
        int arrived = 0;
        int released = 0;
    };

    bool waiting() const {
        std::lock_guard lock(state_->mutex);
        return state_->arrived > state_->released;
    }
    int arrived() const {
        std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The stop flag's own timed wait, counting how often the monitor has come to it: a test learns
// that the monitor has finished its start-up without changing how it polls.
class CountedWait {
  public:
    PollWait wait() const {
        return
            [count = count_, real = timed_wait()](const StopFlag& stop, std::chrono::milliseconds interval) {
                ++*count;
                return real(stop, interval);
            };
    }
    int waits() const { return count_->load(); }

  private:
    std::shared_ptr<std::atomic<int>> count_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace velmora::test
