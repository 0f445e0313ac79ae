// The window's real-time clock woken from its sleep: with no deadline armed the timer thread sleeps
// a second at a time, so a deadline armed meanwhile, and a stop, must reach it at once. The calling
// thread plays the firmware thread asleep in its event wait, so the interrupt work never halts it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "emulator/host.h"
#include "emulator/window/rtclock.h"
#include "firmware/target.h"

namespace {

// Well under the timer thread's one-second sleep with nothing armed, and generous for a loaded
// machine.
constexpr uint32_t LATE_MS = 300;

std::atomic<uint32_t> fired_at;
std::atomic<int> fired;

uint16_t record_and_stop() {
    fired_at.store(CLOCK_getms());
    fired.fetch_add(1);
    CLOCK_StopTimer();
    return 0;
}

class RtClock : public ::testing::Test {
  protected:
    void SetUp() override {
        front_end.now_ms = RTCLOCK_Now;
        front_end.start_timer = RTCLOCK_Start;
        front_end.timer_armed = RTCLOCK_Wake;
        HOST_Install(&front_end);
        CLOCK_Reset();
        const uint32_t started = RTCLOCK_Now();
        ASSERT_TRUE(RTCLOCK_Start());
        RTCLOCK_SleepBegin();
        // Past the first expiry (100 ms) the timer thread has no deadline and sleeps its long sleep.
        while (RTCLOCK_Now() < started + 150)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void TearDown() override {
        RTCLOCK_SleepEnd();
        RTCLOCK_Stop();
    }
    HostFrontEnd front_end{};
};

TEST_F(RtClock, DeadlineArmedDuringTheLongSleepRunsOnItsMillisecond) {
    for (const uint32_t delay : {20u, 1u}) {
        fired.store(0);
        // Arming is firmware code: the thread runs it awake, as the firmware would.
        RTCLOCK_SleepEnd();
        const uint32_t armed = RTCLOCK_Now();
        CLOCK_StartTimer(delay, record_and_stop);
        RTCLOCK_SleepBegin();
        while (fired.load() == 0 && RTCLOCK_Now() < armed + delay + 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(fired.load(), 1) << "delay " << delay;
        EXPECT_GE(fired_at.load(), armed + delay);
        EXPECT_LT(fired_at.load(), armed + delay + LATE_MS) << "delay " << delay;
        // The long sleep resumes after the callback; the next arming must wake it again.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

TEST_F(RtClock, StopEndsTheLongSleepAtOnce) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RTCLOCK_SleepEnd();
    const auto start = std::chrono::steady_clock::now();
    RTCLOCK_Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(LATE_MS));
    RTCLOCK_SleepBegin(); // TearDown ends the sleep and stops again, which is a no-op now
}

} // namespace
