// The model's timers on a test clock stepped by the event loop's 100 ms tick: every kind through
// start, stop and reset, the exact instants of the countdown tones (each event's tune is one note of
// its own pitch, recorded by the host's note recorder), proportional rates, the permanent timer
// through the model file, and the inactivity alarm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/config/file_tree.h"
#include "emulator/channels.h"
#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/protocol/protocol.h"
#include "firmware/target.h"
#include "firmware/timer.h"
#include "tests/sound_front_end.h"

namespace {

uint32_t now;
uint32_t test_now() { return now; }
const HostFrontEnd front_end = recorder_front_end(test_now);

// One note per event, each an octave apart, so a recorded tone names its event.
constexpr const char SOUND_INI[] = "[alarm1]\na=100\n[alarm2]\na0=100\n[alarm3]\na1=100\n[alarm4]\na2=100\n"
                                   "[timer_warning]\na3=100\n[shutdown]\na4=100\n";
std::string event_of(unsigned frequency) {
    switch (frequency) {
    case 220:
        return "alarm1";
    case 440:
        return "alarm2";
    case 880:
        return "alarm3";
    case 1760:
        return "alarm4";
    case 3520:
        return "warning";
    case 7040:
        return "shutdown";
    default:
        return "tone " + std::to_string(frequency);
    }
}

using Events = std::vector<std::string>;

constexpr uint32_t START_MS = 1000;

class Timers : public ::testing::Test {
  protected:
    FileTree tree;
    void SetUp() override {
        HOST_Install(&front_end);
        now = START_MS;
        FileTree::write("media/sound.ini", SOUND_INI);
        Transmitter = {};
        Transmitter.volume = 10;
        Transmitter.mode = MODE_2;
        Transmitter.countdowntimer = {30000, 10000, 10000};
        clear_model(1);
        MIXER_Init();
        TIMER_Init(); // as after a model load
        reset_recorded_tones();
    }
    static Timer &timer(unsigned i) { return Model.timers[i]; }
    static void set_control(unsigned source, int32_t value) { MIXER_GetInputs()[source] = value; }
    // Lets the clock run to `until`, running the timers on every 100 ms tick on the way.
    static void run_until(uint32_t until) {
        for (uint32_t tick = (now / 100 + 1) * 100; tick <= until; tick += 100) {
            now = tick;
            TIMER_Update();
            collect_recorded_tones();
        }
        now = until;
    }
    // The tones so far as "EVENT@MS".
    static Events events() {
        Events out;
        for (const RecordedTone &t : recorded_tones())
            out.push_back(event_of(t.frequency) + "@" + std::to_string(t.start_ms));
        return out;
    }
};

TEST(TimerText, FormatsMinutesHoursAndSign) {
    const struct {
        int32_t ms;
        const char *text;
    } cases[] = {
        {0, "00:00"},
        {-500, "-00:00"},
        {59999, "00:59"},
        {-61000, "-01:01"},
        {3599999, "59:59"},
        {3723000, "01:02:03"},
        {-3723999, "-01:02:03"},
        {359999899, "99:59:59"},
        {INT32_MAX, "596:31:23"},
        {INT32_MIN, "-596:31:23"},
    };
    for (const auto &c : cases) {
        char buffer[12];
        EXPECT_STREQ(TIMER_SetString(buffer, c.ms), c.text) << c.ms;
    }
    char name[12];
    EXPECT_STREQ(TIMER_Name(name, 3), "Timer4");
}

// Countdowns started at START_MS (by the key, or at the reset for a proportional one), run to a
// time: the tones and the value at the end.
TEST_F(Timers, CountdownTonesFallOnTheirExactInstants) {
    const struct {
        const char *what;
        TimerType type;
        uint16_t seconds;
        unsigned index;
        CountDownTimerSettings settings;
        int32_t control; // the proportional rate's control (source THR); 0 = no control
        uint32_t until;
        Events tones;
        int32_t value;
    } cases[] = {
        {"60 s: pre-alerts at 30, 20 and 10 s left, the alarm below zero and every 10 s after",
         TIMER_COUNTDOWN,
         60,
         0,
         {30000, 10000, 10000},
         0,
         85000,
         {"warning@31000", "warning@41000", "warning@51000", "alarm1@61100", "alarm1@71000", "alarm1@81000"},
         -24000},
        {"10 s: no pre-alert at the start value",
         TIMER_COUNTDOWN,
         10,
         1,
         {30000, 10000, 10000},
         0,
         22000,
         {"alarm2@11100", "alarm2@21000"},
         -11000},
        {"pre-alert window of 15 s in 5 s steps",
         TIMER_COUNTDOWN,
         20,
         2,
         {15000, 5000, 10000},
         0,
         21200,
         {"warning@6000", "warning@11000", "warning@16000", "alarm3@21100"},
         -200},
        {"no pre-alert interval: no pre-alerts",
         TIMER_COUNTDOWN,
         20,
         3,
         {30000, 0, 10000},
         0,
         32000,
         {"alarm4@21100", "alarm4@31000"},
         -11000},
        {"no time-up interval: only the alarm at zero",
         TIMER_COUNTDOWN,
         5,
         0,
         {0, 10000, 0},
         0,
         30000,
         {"alarm1@6100"},
         -24000},
        {"a countdown of 0 s sounds at its first step, then at each interval",
         TIMER_COUNTDOWN,
         0,
         0,
         {30000, 10000, 10000},
         0,
         21000,
         {"alarm1@1100", "alarm1@11000", "alarm1@21000"},
         -20000},
        {"cntdn-prop at half rate: twice the time",
         TIMER_COUNTDOWN_PROP,
         20,
         0,
         {30000, 10000, 10000},
         5000,
         42000,
         {"warning@21000", "alarm1@41100"},
         -500},
        {"cntdn-prop whose control is at rest never moves nor sounds",
         TIMER_COUNTDOWN_PROP,
         5,
         0,
         {30000, 10000, 10000},
         50,
         60000,
         {},
         5000},
    };
    for (const auto &c : cases) {
        SetUp();
        Transmitter.countdowntimer = c.settings;
        timer(c.index).type = c.type;
        timer(c.index).time = c.seconds;
        if (c.control) {
            timer(c.index).src = SOURCE_THR;
            set_control(SOURCE_THR, c.control);
        }
        TIMER_Init();
        if (c.type == TIMER_COUNTDOWN) TIMER_StartStop(c.index);
        run_until(c.until);
        EXPECT_EQ(events(), c.tones) << c.what;
        EXPECT_EQ(TIMER_GetValue(c.index), c.value) << c.what;
    }
}

TEST_F(Timers, ProportionalRateFollowsTheControlMagnitude) {
    const struct {
        uint8_t src;
        int32_t control;
        int32_t per_10s; // ms counted in 10 s
    } cases[] = {
        {SOURCE_THR, 10000, 10000},
        {SOURCE_THR, -10000, 10000}, // full travel either way
        {SOURCE_THR, 5000, 5000},
        {SOURCE_THR, -2500, 2500},
        {SOURCE_THR, 199, 100}, // whole percent only
        {SOURCE_THR, 99, 0},
        {SOURCE_THR, 0, 0},
        {SOURCE_THR, 15000, 10000}, // capped at 100 %
        {SOURCE_THR | SOURCE_INVERTED, 7000, 7000},
        {0, 0, 10000}, // no control: full rate
    };
    for (const auto &c : cases) {
        SetUp();
        timer(0).type = TIMER_STOPWATCH_PROP;
        timer(0).src = c.src;
        timer(1).type = TIMER_COUNTDOWN_PROP;
        timer(1).src = c.src;
        timer(1).time = 60;
        set_control(SOURCE_THR, c.control);
        TIMER_Init();
        TIMER_StartStop(0); // ignored by proportional timers
        TIMER_StartStop(1);
        run_until(START_MS + 10000);
        EXPECT_EQ(TIMER_GetValue(0), c.per_10s) << c.control;
        EXPECT_EQ(TIMER_GetValue(1), 60000 - c.per_10s) << c.control;
    }
}

TEST_F(Timers, KeyToggleCountsOnlyWhileRunning) {
    timer(0).type = TIMER_STOPWATCH;
    timer(1).type = TIMER_COUNTDOWN;
    timer(1).time = 100;
    timer(2).type = TIMER_PERMANENT;
    timer(2).val = 7000;
    TIMER_Init();
    run_until(2000);
    EXPECT_EQ(TIMER_GetValue(0), 0); // no control: stopped until toggled
    EXPECT_EQ(TIMER_GetValue(1), 100000);
    EXPECT_EQ(TIMER_GetValue(2), 7000);
    now = 2050; // between two ticks, as a key press arrives
    for (unsigned i = 0; i < 3; i++)
        TIMER_StartStop(i);
    run_until(5000);
    now = 5030;
    for (unsigned i = 0; i < 3; i++)
        TIMER_StartStop(i); // the 30 ms since the last tick are not counted
    run_until(8000);
    EXPECT_EQ(TIMER_GetValue(0), 2950);
    EXPECT_EQ(TIMER_GetValue(1), 100000 - 2950);
    EXPECT_EQ(TIMER_GetValue(2), 7000 + 2950);
    EXPECT_EQ(timer(2).val, 7000 + 2950); // the permanent value is stored in the model as it counts

    TIMER_Reset(0);
    TIMER_Reset(1);
    TIMER_Reset(2);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(TIMER_GetValue(1), 100000);
    EXPECT_EQ(TIMER_GetValue(2), 7000 + 2950); // back to the stored value, which is the count
    run_until(9000);
    EXPECT_EQ(TIMER_GetValue(0), 0); // a reset stops them
}

TEST_F(Timers, ControlStartsAndStopsAndAKeyToggleLastsUntilItChanges) {
    timer(0).type = TIMER_STOPWATCH;
    timer(0).src = SOURCE_THR;
    set_control(SOURCE_THR, -10000);
    TIMER_Init();
    run_until(2000);
    EXPECT_EQ(TIMER_GetValue(0), 0);
    set_control(SOURCE_THR, -8999); // on just above -9000
    run_until(4000);
    EXPECT_EQ(TIMER_GetValue(0), 1900); // started at the tick of 2100, counted from there
    TIMER_StartStop(0);                 // the key stops it although the control is on
    run_until(6000);
    EXPECT_EQ(TIMER_GetValue(0), 1900);
    set_control(SOURCE_THR, -9000); // off: the timer was stopped already
    run_until(7000);
    set_control(SOURCE_THR, 10000); // on again: runs
    run_until(8000);
    EXPECT_EQ(TIMER_GetValue(0), 1900 + 900);
}

TEST_F(Timers, ChannelControlReadsTheOutputWithItsSafetyOverride) {
    timer(0).type = TIMER_STOPWATCH;
    timer(0).src = SOURCE_FIRST_CHANNEL; // Ch1
    Limit limit;
    MIXER_GetLimit(0, &limit);
    MIXER_SetDefaultLimit(&limit);
    limit.safetysw = 5; // input 5 forces Ch1 to -100 % while on
    limit.safetyval = -100;
    MIXER_SetLimit(0, &limit);
    MIXER_GetInputs()[SOURCE_FIRST_CHANNEL] = 10000;
    set_control(5, -10000);
    TIMER_Init();
    run_until(2000);
    EXPECT_EQ(TIMER_GetValue(0), 900);
    set_control(5, 10000); // the safety holds Ch1 at -100 %: the timer stops
    run_until(3000);
    EXPECT_EQ(TIMER_GetValue(0), 900);
}

TEST_F(Timers, HeldResetControlKeepsTheStartValue) {
    timer(0).type = TIMER_COUNTDOWN;
    timer(0).time = 30;
    timer(0).src = SOURCE_THR;
    timer(0).resetsrc = 5;
    set_control(SOURCE_THR, 10000);
    set_control(5, 10000);
    TIMER_Init();
    run_until(5000);
    EXPECT_EQ(TIMER_GetValue(0), 30000);
    set_control(5, -10000);
    run_until(6000);
    // Released at 5000: the reset of that tick stopped the timer, the control restarts it at 5100.
    EXPECT_EQ(TIMER_GetValue(0), 30000 - 900);
    EXPECT_EQ(events(), Events{});
}

TEST_F(Timers, NothingRunsWhileTheProtocolWaitsForItsSafetyCheck) {
    timer(0).type = TIMER_COUNTDOWN;
    timer(0).time = 5;
    Transmitter.power_alarm = 1;
    Model.protocol = PROTOCOL_NONE;
    Model.safety[1] = SAFE_ZERO; // the aileron stick must be centred
    set_stick_positions();
    gui.analog[SLOT_RIGHT_H] = 10;
    PROTOCOL_Init(false);
    ASSERT_TRUE(PROTOCOL_WaitingForSafe());
    TIMER_Init();
    TIMER_StartStop(0);
    run_until(70000); // past the countdown's end and the inactivity time
    EXPECT_EQ(TIMER_GetValue(0), 5000);
    EXPECT_EQ(events(), Events{});
    PROTOCOL_Init(true);
    run_until(70100); // the whole wait is caught up at once
    EXPECT_EQ(TIMER_GetValue(0), 5000 - 69100);
    EXPECT_EQ(events(), (Events{"alarm1@70100"}));
}

TEST_F(Timers, PermanentTimerWrapsAndIgnoresStoredValuesOutOfRange) {
    const struct {
        int32_t stored;
        int32_t after_1s;
    } cases[] = {
        {TIMER_PERMANENT_MAX_MS - 1000, TIMER_PERMANENT_MAX_MS}, // reaches the last value
        {TIMER_PERMANENT_MAX_MS - 999, 0},                       // passes it: from 0
        {TIMER_PERMANENT_MAX_MS + 1, 1000},                      // stored beyond it: from 0
        {INT32_MAX, 1000},
        {-5000, 1000},
    };
    for (const auto &c : cases) {
        SetUp();
        timer(0).type = TIMER_PERMANENT;
        timer(0).val = c.stored;
        TIMER_Init();
        TIMER_StartStop(0);
        run_until(START_MS + 1000);
        EXPECT_EQ(TIMER_GetValue(0), c.after_1s) << c.stored;
        EXPECT_EQ(timer(0).val, c.after_1s) << c.stored;
    }
}

TEST_F(Timers, SetValueOnlyForAPermanentTimer) {
    timer(0).type = TIMER_PERMANENT;
    timer(1).type = TIMER_COUNTDOWN;
    timer(1).time = 10;
    TIMER_Init();
    TIMER_SetValue(0, 123000);
    TIMER_SetValue(1, 123000);
    EXPECT_EQ(TIMER_GetValue(0), 123000);
    EXPECT_EQ(TIMER_GetValue(1), 10000);
}

TEST_F(Timers, CountsHoldAtTheEndsOfTheirRange) {
    timer(0).type = TIMER_STOPWATCH;
    timer(1).type = TIMER_COUNTDOWN;
    TIMER_Init();
    TIMER_StartStop(0);
    TIMER_StartStop(1);
    run_until(START_MS + 100);
    clear_recorded_tones();
    // A step of 30 days (the clock ran on while nothing stepped the timers) saturates the values.
    now += 30u * 24 * 3600 * 1000;
    TIMER_Update();
    EXPECT_EQ(TIMER_GetValue(0), INT32_MAX);
    EXPECT_EQ(TIMER_GetValue(1), INT32_MIN);
    run_until(now + 30000);
    EXPECT_EQ(TIMER_GetValue(1), INT32_MIN);
    EXPECT_EQ(events().size(), 1u); // the interval passed on the way down; none once held
}

TEST_F(Timers, PermanentValueSurvivesTheModelFile) {
    FileTree::write("models/model1.ini", "name=Perm\n[timer2]\ntype=permanent\nsrc=THR\nval=3600000\n");
    ASSERT_EQ(CONFIG_ReadModel(1), 1);
    EXPECT_EQ(TIMER_GetValue(1), 3600000);
    set_control(SOURCE_THR, 10000);
    run_until(START_MS + 5000); // the control starts it at the first tick
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    EXPECT_NE(FileTree::read("models/model1.ini").find("val=3604900\n"), std::string::npos);
    clear_model(1);
    TIMER_Init();
    EXPECT_EQ(TIMER_GetValue(1), 0);
    ASSERT_EQ(CONFIG_ReadModel(1), 1);
    EXPECT_EQ(TIMER_GetValue(1), 3604900); // a new power cycle resumes from the stored value
}

// The inactivity alarm with one minute: armed at the first step (1100), it sounds at the deadline
// and every 2 s while the transmitter stays untouched; any stick or button restarts the minute.
TEST_F(Timers, InactivityAlarmSoundsAfterTheIdleTimeUntilTouched) {
    const struct {
        const char *what;
        uint8_t minutes;
        void (*touch)(); // at 64000, undone at 64500
        void (*untouch)();
        Events tones;
    } cases[] = {
        {"off", 0, nullptr, nullptr, {}},
        {"untouched",
         1,
         nullptr,
         nullptr,
         {"shutdown@61100", "shutdown@63100", "shutdown@65100", "shutdown@67100", "shutdown@69100"}},
        {"aileron moved",
         1,
         [] { gui.analog[SLOT_RIGHT_H] = 6; },
         [] { gui.analog[SLOT_RIGHT_H] = 5; },
         {"shutdown@61100", "shutdown@63100"}},
        {"throttle moved",
         1,
         [] { gui.analog[SLOT_LEFT_V] = 1; },
         nullptr,
         {"shutdown@61100", "shutdown@63100"}},
        {"a button held",
         1,
         [] { gui.buttons = 1; },
         [] { gui.buttons = 0; },
         {"shutdown@61100", "shutdown@63100"}},
        {"rudder moved",
         1,
         [] { gui.analog[SLOT_LEFT_H] = 4; },
         nullptr,
         {"shutdown@61100", "shutdown@63100"}},
    };
    for (const auto &c : cases) {
        SetUp();
        Transmitter.power_alarm = c.minutes;
        set_stick_positions(); // throttle low, the other sticks centred
        run_until(64000);
        if (c.touch) c.touch();
        run_until(64500);
        if (c.untouch) c.untouch();
        run_until(70000);
        EXPECT_EQ(events(), c.tones) << c.what;
    }
}

} // namespace
