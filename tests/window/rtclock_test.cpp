// The window's real-time clock woken from its sleep: with no deadline armed the timer thread sleeps
// a second at a time, so a deadline armed meanwhile, and a stop, must reach it at once. While the
// mixer pass only repeats itself it sleeps through the 5 ms deadlines, and activity of the firmware
// thread must bring the pass back at once. The calling thread plays the firmware thread asleep in
// its event wait, so the interrupt work halts it only inside its firmware sections.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "emulator/channels.h"
#include "emulator/host.h"
#include "emulator/trace.h"
#include "emulator/window/rtclock.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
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

// ---- skipping the passes that repeat ------------------------------------------------------------

constexpr uint32_t PASS_MS = 5;
// A pass after activity normally runs within a millisecond; without the wake it would wait for the
// timer thread's one-second sleep.
constexpr uint32_t PROMPT_MS = 50;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Analog slot position 0..10 for a value -10000..10000 in steps of 2000.
void set_slot(AnalogSlot slot, int32_t value) { gui.analog[slot] = (value + 10000) / 2000; }

// A model whose channel 1 follows input 1 (the right stick's horizontal axis), the 5 ms pass armed.
class RtClockPasses : public ::testing::Test {
  protected:
    void start(bool trace) {
        front_end.now_ms = RTCLOCK_Now;
        front_end.start_timer = RTCLOCK_Start;
        front_end.timer_armed = RTCLOCK_Wake;
        HOST_Install(&front_end);
        CLOCK_Reset();
        CHAN_ClearState();
        for (auto &a : gui.analog)
            a = 5; // centred
        gui.buttons = 0;
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.mode = MODE_1;
        Transmitter.ignored_inputs = 0x7FFFF860; // sticks, HOLD and FMODE present
        clear_model(1);
        Model.mixers[0].src = 1;
        Model.mixers[0].dest = 0;
        Model.mixers[0].scalar = 100;
        MIXER_Init();
        if (trace) {
            trace_path = testing::TempDir() + "rtclock_trace_" + std::to_string(getpid()) + ".csv";
            std::string why;
            ASSERT_TRUE(TRACE_Start(trace_path.c_str(), {}, true, &why)) << why;
        }
        ASSERT_TRUE(RTCLOCK_Start());
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, PASS_MS); // firmware code: the thread is awake
        grid = msec_cbtime[MEDIUM_PRIORITY] % PASS_MS;
        RTCLOCK_SleepBegin();
        sleep_ms(300); // past the first expiry (100 ms) and a few passes
    }
    void TearDown() override {
        RTCLOCK_SleepEnd();
        RTCLOCK_Stop();
        if (!trace_path.empty()) {
            TRACE_Stop();
            remove(trace_path.c_str());
        }
    }
    // How long ago the 5 ms deadline was due (negative: it is still ahead); it stays behind while
    // the passes are skipped.
    static int32_t pass_due_since() {
        return static_cast<int32_t>(RTCLOCK_Now() - msec_cbtime[MEDIUM_PRIORITY]);
    }
    HostFrontEnd front_end{};
    uint32_t grid = 0;
    std::string trace_path;
};

TEST_F(RtClockPasses, IdlePassesAreSkippedAndActivityRunsThePassAtOnceOnItsGrid) {
    start(false);
    EXPECT_GT(pass_due_since(), 100) << "the passes that repeat were not skipped";
    EXPECT_EQ(msec_cbtime[MEDIUM_PRIORITY] % PASS_MS, grid);
    for (const int32_t value : {6000, -2000, 0}) {
        // The stick moves, as a toolkit callback moves it: inside a firmware section.
        const bool entered = RTCLOCK_EnterFirmware();
        set_slot(SLOT_RIGHT_H, value);
        const uint32_t moved = RTCLOCK_Now();
        RTCLOCK_LeaveFirmware(entered);
        while (Channels[0] != value && RTCLOCK_Now() < moved + 2000)
            std::this_thread::yield();
        const uint32_t followed = RTCLOCK_Now();
        ASSERT_EQ(Channels[0], value);
        EXPECT_LT(followed - moved, PROMPT_MS) << "to " << value;
        // The pass after the skip ran on the 5 ms grid, and once it repeats the skip resumes.
        EXPECT_EQ(msec_cbtime[MEDIUM_PRIORITY] % PASS_MS, grid) << "to " << value;
        sleep_ms(250);
        EXPECT_GT(pass_due_since(), 100) << "to " << value;
        EXPECT_EQ(msec_cbtime[MEDIUM_PRIORITY] % PASS_MS, grid) << "to " << value;
    }
}

TEST_F(RtClockPasses, NoPassIsSkippedWhileATraceRuns) {
    start(true);
    const uint32_t started = RTCLOCK_Now();
    sleep_ms(200);
    EXPECT_LT(pass_due_since(), 100);
    RTCLOCK_SleepEnd();
    RTCLOCK_Stop();
    const uint32_t stopped = RTCLOCK_Now();
    TRACE_Stop();
    std::ifstream in(trace_path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line)); // the header
    unsigned rows = 0;
    while (std::getline(in, line))
        rows++;
    // A row every 5 ms from the first expiry on; a machine that stalls the clock loses a few.
    const unsigned expected = (stopped - started + 200) / PASS_MS;
    EXPECT_GT(rows, expected / 2) << rows << " rows in " << stopped - started + 200 << " ms";
    RTCLOCK_SleepBegin(); // TearDown ends the sleep and stops again, which is a no-op now
}

} // namespace
