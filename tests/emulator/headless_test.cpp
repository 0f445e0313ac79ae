// The headless runner's timeline: script waits count every emulated millisecond, a firmware loop
// that busy-waits for a key sees the script's keys through the event poll, and the interrupt work
// never interrupts itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "emulator/channels.h"
#include "emulator/headless/headless.h"
#include "firmware/misc.h"
#include "firmware/target.h"

namespace {

FILE *script_of(const char *text) { return fmemopen(const_cast<char *>(text), strlen(text), "r"); }

TEST(Headless, BusyWaitingForEnterSeesTheScriptsKeys) {
    static const char text[] = "wait 150\nkey Return\n";
    FILE *f = script_of(text);
    HEADLESS_Install(f, nullptr);
    CLOCK_Init();
    PWR_Sleep(); // the script starts; the sleep ends after 100 ms with 50 ms of the wait left
    EXPECT_EQ(CLOCK_getms(), 100u);
    wait_press(); // the key goes down at 150; the loop sees it after its next 1 ms step
    EXPECT_EQ(CLOCK_getms(), 151u);
    EXPECT_NE(ScanButtons() & (1u << 12), 0u);
    wait_release();
    EXPECT_EQ(CLOCK_getms(), 181u);
    fclose(f);
}

// Commands that print never run in the middle of drawing (the firmware polls for input there
// too), but do run in a busy-wait, where the screen is finished: the firmware may busy-wait for
// Enter for as long as the script likes.
TEST(Headless, OutputCommandsRunInBusyWaitsButNotAtOtherPolls) {
    static const char text[] = "wait 120\ntime\nchannels\nwait 10\ntime\n";
    FILE *f = script_of(text);
    HEADLESS_Install(f, nullptr);
    CLOCK_Init();
    testing::internal::CaptureStdout();
    PWR_Sleep(); // 100 ms of the wait pass here
    for (int i = 0; i < 20; i++)
        CLOCK_Idle(); // the other 20
    for (int i = 0; i < 5; i++)
        PWR_CheckPowerSwitch(); // polls while drawing: "time" must not run here
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    const uint32_t until = CLOCK_getms() + 50;
    while (CLOCK_getms() < until) { // a busy-wait: both commands run at its first step
        PWR_CheckPowerSwitch();
        CLOCK_Idle();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "time: 120\nchannels: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\ntime: 130\n");
    fclose(f);
}

int depth, max_depth, calls;
uint16_t sleepy_callback() {
    depth++;
    calls++;
    if (depth > max_depth)
        max_depth = depth;
    _usleep(3000); // longer than the timer period
    depth--;
    return 1;
}

TEST(Headless, InterruptWorkDoesNotNest) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    CLOCK_StartTimer(100, sleepy_callback);
    for (int i = 0; i < 200; i++)
        HEADLESS_Tick();
    EXPECT_EQ(max_depth, 1);
    EXPECT_GT(calls, 10);
}

} // namespace

namespace {

TEST(Headless, TheEndOfTheScriptEndsALoopWaitingForAKey) {
    static const char text[] = "wait 150\n";
    EXPECT_EXIT(
        {
            HEADLESS_Install(fmemopen(const_cast<char *>(text), strlen(text), "r"), nullptr);
            CLOCK_Init();
            PWR_Sleep();
            wait_press(); // no key comes: the run ends when the script does
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
