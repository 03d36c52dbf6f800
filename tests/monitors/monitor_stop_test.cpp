// Stopping a monitor that is waiting between two polls ends its thread at once.

#include <gtest/gtest.h>

#include "monitor_fixture.h"
#include "monitors/ransomware_monitor.h"
#include "monitors/realtime_monitor.h"
#include "monitors/usb_monitor.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using Clock = std::chrono::steady_clock;

// Each case names one monitor, so that one test runs against each of them.
struct StopCase {
    const char* name;
    // The pause between two polls in the program: 2 s for the shield, 3 s for the others.
    std::chrono::seconds interval;
    // Creates the monitor with its own interval, waiting through `wait`.
    std::function<std::shared_ptr<MonitorThread>(Report, PollWait wait)> create;
};

// gtest uses this to name the parameter in its messages, instead of printing the struct's raw
// bytes.
void PrintTo(const StopCase& stop_case, std::ostream* out) {
    *out << stop_case.name;
}

// The fixture joins MonitorTest's teardown, which stops every started monitor, with the StopCase
// parameter.
class MonitorStopTest : public MonitorTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(MonitorStopTest, StopWhileWaitingEndsTheThreadAtOnce) {
    fs::create_directories(home() / "Downloads");
    CountedWait counted;
    // Each wait is stretched to ten minutes: a stop that does not end it shows as minutes, far
    // beyond any delay of a busy machine.
    PollWait stretched = [counted = counted.wait()](const StopFlag& stop, std::chrono::milliseconds) {
        // The requested interval is ignored; each wait is counted by `counted` and asked to last
        // ten minutes.
        return counted(stop, std::chrono::minutes(10));
    };
    auto monitor = GetParam().create(sink.callback(), stretched);
    // The interval is checked before start, against the program's value for this monitor.
    EXPECT_EQ(monitor->interval(), GetParam().interval);
    monitor = started(monitor);
    // This waits until the thread is inside its first wait. The stop then lands mid-wait, not
    // before the poll loop begins.
    ASSERT_TRUE(wait_until([&] { return counted.waits() > 0; }));

    auto begin = Clock::now();
    monitor->stop();
    // The one-minute limit is far under the ten-minute wait, so passing means stop() cut the wait
    // short.
    ASSERT_TRUE(wait_until([&] { return !monitor->running(); }, std::chrono::minutes(1)))
        << GetParam().name << " still waits";
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin);
    // The measured delay goes into the test's recorded properties. It is bounded by the one-minute
    // wait, at most 60000000 microseconds, which fits in an int.
    RecordProperty("stop_us", static_cast<int>(took.count()));
}

// The name generator turns the case names into suffixes such as
// MonitorStopTest.StopWhileWaitingEndsTheThreadAtOnce/Usb.
INSTANTIATE_TEST_SUITE_P(
    Monitors, MonitorStopTest,
    ::testing::Values(StopCase{"Ransomware", std::chrono::seconds(2),
                               [](Report report, PollWait wait) -> std::shared_ptr<MonitorThread> {
                                   return RansomwareMonitor::create(
                                       std::move(report),
                                       paced_by<RansomwareMonitorOptions>(std::move(wait)));
                               }},
                      StopCase{"Realtime", std::chrono::seconds(3),
                               [](Report report, PollWait wait) -> std::shared_ptr<MonitorThread> {
                                   return RealtimeMonitor::create(
                                       std::move(report), paced_by<RealtimeMonitorOptions>(std::move(wait)));
                               }},
                      StopCase{"Usb", std::chrono::seconds(3),
                               [](Report report, PollWait wait) -> std::shared_ptr<MonitorThread> {
                                   return UsbMonitor::create(std::move(report),
                                                             paced_by<UsbMonitorOptions>(std::move(wait)));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// The shield posts one MonitorStartedEvent on start and one MonitorStoppedEvent on stop. The sink
// must hold exactly those two.
TEST_F(MonitorTest, StoppedShieldReportsItsStopAndOnlyThat) {
    fs::create_directories(home() / "Documents");
    auto shield = started(RansomwareMonitor::create(sink.callback()));
    ASSERT_TRUE(wait_until([&] { return !sink.of<MonitorStartedEvent>().empty(); }));
    ASSERT_TRUE(stop_and_wait(*shield));
    auto stopped = sink.of<MonitorStoppedEvent>();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].monitor, shield);
    EXPECT_EQ(sink.events().size(), 2u);
}

TEST_F(MonitorTest, RealtimeAndUsbMonitorsPostNothingAtStartOrStop) {
    fs::create_directories(home() / "Downloads");
    auto realtime = started(RealtimeMonitor::create(sink.callback()));
    UsbMonitorOptions no_drives;
    // The drive list is replaced by an empty set, so the USB monitor sees no drives whatever the
    // host has.
    no_drives.list_drives = [] { return DriveSet{}; };
    auto usb = started(UsbMonitor::create(sink.callback(), no_drives));
    ASSERT_TRUE(stop_and_wait(*realtime));
    ASSERT_TRUE(stop_and_wait(*usb));
    // Neither monitor may post anything, even after a full start-and-stop cycle.
    EXPECT_TRUE(sink.events().empty());
}

TEST_F(MonitorTest, StartingTwiceRunsOneThread) {
    fs::create_directories(home() / "Documents");
    auto shield = started(RansomwareMonitor::create(sink.callback()));
    // A second start on a running shield must not start another thread. There is still exactly one
    // started event and one stopped event.
    shield->start();
    ASSERT_TRUE(wait_until([&] { return !sink.of<MonitorStartedEvent>().empty(); }));
    ASSERT_TRUE(stop_and_wait(*shield));
    EXPECT_EQ(sink.of<MonitorStartedEvent>().size(), 1u);
    EXPECT_EQ(sink.of<MonitorStoppedEvent>().size(), 1u);
}

}  // namespace
}  // namespace velmora::test
