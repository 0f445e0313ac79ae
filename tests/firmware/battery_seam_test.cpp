// The battery watch and the backlight dimmer, on a test clock. The emulated battery always
// reads 5100 mV, so the thresholds are moved around it. The modules the battery watch calls are
// recording stand-ins (weak, so that modules once built replace them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/host.h"
#include "emulator/stubs.h"
#include "firmware/battery.h"
#include "firmware/config/tx.h"
#include "firmware/music.h"
#include "firmware/target.h"

namespace {
std::vector<std::string> calls;
uint32_t now;
uint32_t test_now() { return now; }
const HostFrontEnd test_clock = {.now_ms = test_now};
} // namespace

TransmitterRecord Transmitter __attribute__((weak));
__attribute__((weak)) void MUSIC_Play(Music m) {
    calls.push_back(m == MUSIC_BATT_ALARM ? "alarm@" + std::to_string(CLOCK_getms()) : "music");
}
__attribute__((weak)) void medium_priority_cb() {}
__attribute__((weak)) const char *_tr(const char *text) { return text; }
__attribute__((weak)) void PAGE_Test() { calls.push_back("PAGE_Test"); }
__attribute__((weak)) void PAGE_ShowLowBattDialog() { calls.push_back("dialog"); }
__attribute__((weak)) void CONFIG_SaveModelIfNeeded() { calls.push_back("save model"); }
__attribute__((weak)) void CONFIG_SaveTxIfNeeded() { calls.push_back("save tx"); }

namespace {
class Power : public ::testing::Test {
  protected:
    void SetUp() override {
        HOST_Install(&test_clock);
        now = 1000;
        Transmitter = {};
        Transmitter.batt_alarm = 4100;
        Transmitter.batt_critical = 3900;
        Transmitter.batt_warning_interval = 30;
        Transmitter.brightness = 5;
        calls.clear();
    }
    static void run_for(uint32_t ms) {
        // One check per 100 ms tick, as the event loop does.
        for (uint32_t end = CLOCK_getms() + ms; CLOCK_getms() < end;) {
            now += 100;
            BATTERY_Check();
            AUTODIMMER_Update();
        }
    }
};
} // namespace

TEST_F(Power, NormalThresholdsNeverWarn) {
    run_for(5000);
    EXPECT_EQ(BATTERY_Check(), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Power, AlarmRepeatsUntilTheVoltageIsWellAbove) {
    Transmitter.batt_alarm = 5150; // 5100 mV is below it
    const uint32_t start = CLOCK_getms();
    EXPECT_EQ(BATTERY_Check(), BATTERY_LOW);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "alarm@" + std::to_string(start));
    run_for(61000);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "alarm@" + std::to_string(start + 30000));
    EXPECT_EQ(calls[2], "alarm@" + std::to_string(start + 60000));

    Transmitter.batt_alarm = 4950; // 5100 is above, but within the 200 mV hysteresis
    EXPECT_EQ(BATTERY_Check(), BATTERY_LOW);
    Transmitter.batt_alarm = 4899; // now more than 200 mV above
    EXPECT_EQ(BATTERY_Check(), 0);
    run_for(40000);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(Power, CriticalSavesOnceAndStopsFlashWrites) {
    Transmitter.batt_critical = 5200;
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, BATTERY_CRITICAL);
    const std::vector<std::string> want = {"PAGE_Test", "save model", "save tx", "dialog"};
    EXPECT_EQ(calls, want);
    EXPECT_FALSE(STUBS_FlashWritesEnabled());
    calls.clear();
    run_for(1000);
    EXPECT_TRUE(calls.empty()); // entered once, not on every tick
    Transmitter.batt_critical = 4899;
    EXPECT_EQ(BATTERY_Check() & BATTERY_CRITICAL, 0);
    EXPECT_TRUE(STUBS_FlashWritesEnabled());
}

TEST_F(Power, DimmerDimsAfterTheTimeoutAndRestoresOnKey) {
    Transmitter.autodimmer.timer = 20000;
    Transmitter.autodimmer.dimvalue = 1;
    BACKLIGHT_Brightness(5);
    AUTODIMMER_Init();
    run_for(19900);
    EXPECT_EQ(STUBS_Backlight(), 5u);
    run_for(100);
    EXPECT_EQ(STUBS_Backlight(), 1u);
    AUTODIMMER_Check();
    EXPECT_EQ(STUBS_Backlight(), 5u);
    run_for(10000);
    AUTODIMMER_Check(); // a key press restarts the wait
    run_for(19900);
    EXPECT_EQ(STUBS_Backlight(), 5u);
    run_for(100);
    EXPECT_EQ(STUBS_Backlight(), 1u);
}

TEST_F(Power, DimmerIdleWhenOffOrNotDarker) {
    for (auto [timer, dim] : {std::pair<uint32_t, uint8_t>{0, 1}, {20000, 5}, {20000, 9}}) {
        Transmitter.autodimmer.timer = timer;
        Transmitter.autodimmer.dimvalue = dim;
        BACKLIGHT_Brightness(5);
        AUTODIMMER_Init();
        run_for(30000);
        EXPECT_EQ(STUBS_Backlight(), 5u) << timer << " " << int(dim);
    }
}
