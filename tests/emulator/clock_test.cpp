// The emulated clock's deadline arithmetic, driven by the headless front end's virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "firmware/target.h"

namespace {

std::vector<uint32_t> calls;      // CLOCK_getms() at each protocol callback
std::vector<uint16_t> next_delay; // what the callback returns, in turn (then 0)

uint16_t protocol_cb() {
    calls.push_back(CLOCK_getms());
    if (calls.size() <= next_delay.size()) return next_delay[calls.size() - 1];
    return 0;
}

std::vector<uint32_t> other_calls;
uint16_t other_cb() {
    other_calls.push_back(CLOCK_getms());
    return 7;
}

class Clock : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        other_calls.clear();
        next_delay.clear();
        CLOCK_Reset();
        HEADLESS_Install(nullptr, nullptr);
        CLOCK_Init();
    }
    static void run_until(uint32_t ms) {
        while (CLOCK_getms() < ms)
            HEADLESS_Tick();
    }
};

TEST_F(Clock, NothingRunsBeforeTheFirstExpiry) {
    CLOCK_SetMsecCallback(LOW_PRIORITY, 10);
    run_until(99);
    EXPECT_EQ(priority_ready, 0);
    HEADLESS_Tick(); // 100 ms after CLOCK_Init
    EXPECT_EQ(priority_ready, 2);
}

TEST_F(Clock, PeriodsCountFromThePreviousDeadline) {
    run_until(200);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    EXPECT_EQ(msec_cbtime[0], 205u);
    run_until(204);
    EXPECT_EQ(priority_ready, 0);
    HEADLESS_Tick();
    EXPECT_EQ(priority_ready, 1);
    EXPECT_EQ(msec_cbtime[0], 210u);
    priority_ready = 0;
    run_until(230);
    EXPECT_EQ(msec_cbtime[0], 235u);
    EXPECT_EQ(priority_ready, 1); // only the medium tick is armed: value 2 never appears
}

TEST_F(Clock, FallingBehindCatchesUpOnePeriodPerExpiry) {
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5); // deadline 5, but the first expiry is at 100
    HEADLESS_Tick();
    run_until(100);
    EXPECT_EQ(msec_cbtime[0], 10u);
    HEADLESS_Tick();
    EXPECT_EQ(msec_cbtime[0], 15u);
    // 19 expiries of 1 ms each catch up 5 ms each: 100 ms is reached after 20 expiries.
    run_until(119);
    EXPECT_EQ(msec_cbtime[0], 105u);
    run_until(125);
    EXPECT_EQ(msec_cbtime[0], 130u);
}

TEST_F(Clock, ProtocolDelayIsAddedToTheDeadline) {
    run_until(150);
    next_delay = {20, 3};
    CLOCK_StartTimer(10, protocol_cb);
    run_until(200);
    // 160, then 160 + 20, then 180 + 3, then 0 keeps 183: called on every expiry from then on.
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0], 160u);
    EXPECT_EQ(calls[1], 180u);
    EXPECT_EQ(calls[2], 183u);
    EXPECT_EQ(calls[3], 184u);
    EXPECT_EQ(calls[4], 185u);
    EXPECT_EQ(calls.back(), 200u);
}

TEST_F(Clock, StopAndStartWithANewCallback) {
    run_until(100);
    next_delay = {50};
    CLOCK_StartTimer(5, protocol_cb);
    run_until(110);
    ASSERT_EQ(calls.size(), 1u);
    CLOCK_StopTimer();
    run_until(300);
    EXPECT_EQ(calls.size(), 1u); // stopped
    CLOCK_StartTimer(4, other_cb);
    run_until(320);
    EXPECT_EQ(calls.size(), 1u);
    ASSERT_EQ(other_calls.size(), 3u); // 304, 311, 318
    EXPECT_EQ(other_calls[0], 304u);
    EXPECT_EQ(other_calls[2], 318u);
}

TEST_F(Clock, ClearedCallbackStopsTheTick) {
    run_until(100);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    run_until(200);
    EXPECT_EQ(priority_ready, 2);
    priority_ready = 0;
    CLOCK_ClearMsecCallback(LOW_PRIORITY);
    run_until(500);
    EXPECT_EQ(priority_ready, 0);
}

TEST_F(Clock, NextDeadlineIsTheEarliestEnabledOne) {
    uint32_t d;
    EXPECT_FALSE(CLOCK_NextDeadline(&d));
    run_until(100);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    ASSERT_TRUE(CLOCK_NextDeadline(&d));
    EXPECT_EQ(d, 105u);
    CLOCK_ClearMsecCallback(MEDIUM_PRIORITY);
    ASSERT_TRUE(CLOCK_NextDeadline(&d));
    EXPECT_EQ(d, 200u);
    run_until(250);
    msec_cbtime[1] = 240; // a passed deadline counts as due now
    ASSERT_TRUE(CLOCK_NextDeadline(&d));
    EXPECT_EQ(d, 250u);
}

TEST_F(Clock, UsleepAndIdleLetTimePass) {
    EXPECT_EQ(CLOCK_getms(), 0u);
    CLOCK_Idle();
    EXPECT_EQ(CLOCK_getms(), 1u);
    _usleep(2500);
    EXPECT_EQ(CLOCK_getms(), 3u);
    _usleep(500); // the half milliseconds add up
    EXPECT_EQ(CLOCK_getms(), 4u);
}

} // namespace
