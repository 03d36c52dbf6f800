#include "monitors/stop_flag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velmora::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(StopFlag, WaitRunsItsTimeWhileTheFlagStaysClear) {
    StopFlag flag;
    auto begin = Clock::now();
    EXPECT_FALSE(flag.wait_for(30ms));
    EXPECT_GE(Clock::now() - begin, 30ms);
    EXPECT_FALSE(flag.is_set());
}

TEST(StopFlag, SetFlagEndsEveryLaterWaitAtOnce) {
    StopFlag flag;
    flag.set();
    flag.set();
    auto begin = Clock::now();
    EXPECT_TRUE(flag.wait_for(10s));
    EXPECT_TRUE(flag.wait_for(10s));
    // Far below the 20 s of two waits run out, however busy the machine.
    EXPECT_LT(Clock::now() - begin, 5s);
}

TEST(StopFlag, SettingWakesAThreadThatIsWaiting) {
    StopFlag flag;
    std::atomic<bool> waiting{false};
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        waiting = true;
        woke = flag.wait_for(60s);
    });
    while (!waiting) {
        std::this_thread::yield();
    }
    auto begin = Clock::now();
    flag.set();
    waiter.join();
    EXPECT_TRUE(woke);
    // Far below the minute of a wait run out, however busy the machine.
    EXPECT_LT(Clock::now() - begin, 30s);
}

}  // namespace
}  // namespace velmora::test
