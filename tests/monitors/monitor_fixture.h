#pragma once
// A private home and data folder, an event sink, and every monitor a test starts stopped and
// ended before the sink goes away.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "monitors/monitor_thread.h"
#include "support/data_dir_fixture.h"
#include "support/event_sink.h"
#include "support/poll_stepper.h"
#include "support/wait.h"

namespace velmora::test {

// A monitor's options with its polls paced by `wait`, everything else at its default.
template <typename Options>
Options paced_by(PollWait wait) {
    Options options;
    options.wait = std::move(wait);
    return options;
}

// A folder monitor's options watching `folder` alone with the real timed wait of `interval`.
template <typename Options>
Options watching(const std::filesystem::path& folder, std::chrono::milliseconds interval) {
    Options options;
    options.folders = std::vector<std::filesystem::path>{folder};
    options.interval = interval;
    return options;
}

class MonitorTest : public DataDirTest {
  protected:
    // Before any member of a derived fixture goes away, since a monitor may still call into it.
    void TearDown() override {
        for (const auto& monitor : started_) {
            monitor->stop();
            EXPECT_TRUE(wait_until([&] { return !monitor->running(); })) << "a monitor thread did not end";
        }
    }

    template <typename T>
    std::shared_ptr<T> started(std::shared_ptr<T> monitor) {
        started_.push_back(monitor);
        monitor->start();
        return monitor;
    }

    // Stops the monitor and waits until its thread has ended.
    static bool stop_and_wait(MonitorThread& monitor) {
        monitor.stop();
        return wait_until([&] { return !monitor.running(); });
    }

    EventSink sink;
    PollStepper stepper;

  private:
    std::vector<std::shared_ptr<MonitorThread>> started_;
};

}  // namespace velmora::test
