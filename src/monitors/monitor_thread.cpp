/*
 * Runs a monitor's loop on a detached thread that holds a shared_ptr to it, so the monitor lives
 * until run() returns; stop() sets the flag that wait_interval() waits on. start() requires the
 * monitor to be owned by a shared_ptr already.
 */
#include "monitors/monitor_thread.h"

#include <exception>
#include <thread>
#include <utility>

#include "storage/activity_log.h"

namespace velmora {

MonitorThread::MonitorThread(std::string name, Report report, std::chrono::milliseconds interval,
                             PollWait wait)
    : report_(std::move(report)), name_(std::move(name)), interval_(interval), wait_(std::move(wait)) {
    if (!wait_) {
        wait_ = timed_wait();
    }
}

void MonitorThread::start() {
    // The exchange lets only the first call go on, even when calls race.
    if (started_.exchange(true)) {
        return;
    }
    // Set before the thread exists so running() is true at once, and cleared again if the thread
    // cannot be created.
    running_.store(true);
    try {
        std::thread([self = shared_from_this()] {
            // An escaping exception would end the whole program; a monitor only ends itself.
            try {
                self->run();
            } catch (const std::exception& error) {
                log_warning(self->name_ + " ended after an error: " + error.what());
            } catch (...) {
                log_warning(self->name_ + " ended after an error");
            }
            // Reached whether run() returned or threw.
            self->running_.store(false);
        }).detach();
    } catch (const std::exception& error) {
        running_.store(false);
        log_warning("Cannot start " + name_ + ": " + error.what());
    }
}

void MonitorThread::stop() {
    stop_.set();
}

bool MonitorThread::wait_interval() const {
    return wait_(stop_, interval_);
}

}  // namespace velmora
