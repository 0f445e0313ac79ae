// The model's four flight timers and the inactivity alarm. Values are milliseconds of the emulated
// clock; all arithmetic on them is 64-bit, so no catch-up after a long pause and no stored value can
// overflow, and a stopwatch or countdown that reaches the 32-bit range holds at its end.
#include "timer.h"

#include <cstdint>

#include "mixer.h"
#include "music.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"

namespace {

struct TimerState {
    int32_t value;    // ms; negative once a countdown has passed zero
    uint32_t last_ms; // clock at the last step (or the start)
    bool running;
    bool control_on; // the start/stop control's state at the last step (off after a reset)
};

TimerState state[NUM_TIMERS];

// The inactivity alarm.
bool power_armed;
uint32_t power_deadline;
int32_t last_throttle;

constexpr int32_t CONTROL_ON = -9000;      // a control is on above this
constexpr int32_t ACTIVITY = 1000;         // a stick moved this far counts as activity
constexpr uint32_t POWER_REPEAT_MS = 2000; // the inactivity alarm's repeat
constexpr uint32_t MS_PER_MINUTE = 60000;

bool is_proportional(TimerType t) { return t == TIMER_STOPWATCH_PROP || t == TIMER_COUNTDOWN_PROP; }
bool is_countdown(TimerType t) { return t == TIMER_COUNTDOWN || t == TIMER_COUNTDOWN_PROP; }

// A start/stop or reset control: an input 1..30, otherwise an output or virtual channel with the
// safety override applied; bit 7 inverts it.
int32_t read_control(uint8_t src) {
    const unsigned s = MIXER_SRC(src);
    const int32_t v = s < SOURCE_FIRST_CHANNEL ? MIXER_GetInputs()[s]
                                               : MIXER_GetChannel(s - SOURCE_FIRST_CHANNEL, APPLY_SAFETY);
    return MIXER_SRC_IS_INV(src) ? -v : v;
}

int32_t clamp32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// A stored permanent value outside 0..the wrap point (a hand-edited or damaged file) restarts from 0,
// as the count itself does at the wrap point.
int32_t permanent_start(int32_t val) { return val < 0 || val > TIMER_PERMANENT_MAX_MS ? 0 : val; }

// The countdown tones for a step of `delta` ms from `value` (the value before the step).
void countdown_tones(unsigned i, int64_t value, int64_t delta) {
    const CountDownTimerSettings &cd = Transmitter.countdowntimer;
    const int64_t pre_time = cd.prealerttime, pre_int = cd.prealertinterval, up_int = cd.timeupinterval;
    if (pre_time && pre_int && value > pre_int && value < pre_time + 1000) {
        const int64_t t = pre_int * (value / pre_int);
        if (t < value && value - delta <= t) MUSIC_Play(MUSIC_TIMER_WARNING);
    }
    const Music alarm = static_cast<Music>(MUSIC_ALARM1 + i);
    if (value < 0 && up_int) {
        const int64_t t = up_int * ((value - up_int) / up_int); // the next multiple below the value
        if (t < value && value - delta <= t) MUSIC_Play(alarm);
    }
    if (value >= 0 && value < delta) MUSIC_Play(alarm);
}

void step(unsigned i, uint32_t now) {
    const Timer &cfg = Model.timers[i];
    TimerState &s = state[i];
    const TimerType type = cfg.type;
    // A proportional timer without a control runs at full rate.
    int64_t rate = 100;
    if (cfg.src) {
        const int32_t v = read_control(cfg.src);
        if (is_proportional(type)) {
            const int64_t magnitude = v < 0 ? -int64_t{v} : v;
            rate = magnitude / 100 > 100 ? 100 : magnitude / 100;
        } else if ((v > CONTROL_ON) != s.control_on) {
            // The control starts and stops the timer when it changes state, so that a key toggle
            // holds until the control next moves.
            s.control_on = !s.control_on;
            if (s.control_on && !s.running) s.last_ms = now;
            s.running = s.control_on;
        }
    }
    if (s.running) {
        int64_t delta = static_cast<uint32_t>(now - s.last_ms);
        if (is_proportional(type)) delta = delta * rate / 100;
        const int64_t value = s.value;
        if (type == TIMER_PERMANENT) {
            const int64_t next = value + delta;
            s.value = next > TIMER_PERMANENT_MAX_MS ? 0 : static_cast<int32_t>(next);
            Model.timers[i].val = s.value;
        } else if (is_countdown(type)) {
            s.value = clamp32(value - delta);
            countdown_tones(i, value, value - s.value); // a countdown held at its end sounds no more
        } else {
            s.value = clamp32(value + delta);
        }
        s.last_ms = now;
    }
    if (cfg.resetsrc && read_control(cfg.resetsrc) > CONTROL_ON) TIMER_Reset(i);
}

} // namespace

void TIMER_Init() {
    power_armed = false; // a model was loaded: the idle time counts from the next step
    for (unsigned i = 0; i < NUM_TIMERS; i++)
        TIMER_Reset(i);
}

void TIMER_Reset(unsigned i) {
    if (i >= NUM_TIMERS) return;
    const Timer &cfg = Model.timers[i];
    TimerState &s = state[i];
    s.running = is_proportional(cfg.type);
    s.control_on = false;
    if (s.running) s.last_ms = CLOCK_getms();
    switch (cfg.type) {
    case TIMER_COUNTDOWN:
    case TIMER_COUNTDOWN_PROP:
        s.value = cfg.time * 1000;
        break;
    case TIMER_PERMANENT:
        s.value = permanent_start(cfg.val);
        break;
    default:
        s.value = 0;
    }
}

void TIMER_StartStop(unsigned i) {
    if (i >= NUM_TIMERS || is_proportional(Model.timers[i].type)) return;
    TimerState &s = state[i];
    s.running = !s.running;
    if (s.running) s.last_ms = CLOCK_getms();
}

int32_t TIMER_GetValue(unsigned i) { return i < NUM_TIMERS ? state[i].value : 0; }

void TIMER_SetValue(unsigned i, int32_t value) {
    if (i < NUM_TIMERS && Model.timers[i].type == TIMER_PERMANENT) state[i].value = value;
}

void TIMER_Update() {
    if (PROTOCOL_WaitingForSafe()) return;
    if (Transmitter.power_alarm) TIMER_Power();
    const uint32_t now = CLOCK_getms();
    for (unsigned i = 0; i < NUM_TIMERS; i++)
        step(i, now);
}

void TIMER_Power() {
    const uint32_t now = CLOCK_getms();
    const uint32_t idle_ms = Transmitter.power_alarm * MS_PER_MINUTE;
    if (!power_armed) {
        power_armed = true;
        power_deadline = now + idle_ms;
    }
    // Throttle and the other vertical stick by stick mode; inputs 1 and 4 are the horizontal axes.
    const bool throttle_left = Transmitter.mode == MODE_2 || Transmitter.mode == MODE_4;
    const int32_t throttle = CHAN_ReadInput(throttle_left ? 2 : 3);
    const int32_t other = CHAN_ReadInput(throttle_left ? 3 : 2);
    const auto still = [](int64_t v) { return (v < 0 ? -v : v) < ACTIVITY; };
    const bool idle = still(other) && still(CHAN_ReadInput(1)) && still(CHAN_ReadInput(4)) &&
                      still(int64_t{throttle} - last_throttle) && !ScanButtons();
    if (!idle) {
        power_deadline = now + idle_ms;
    } else if (static_cast<int32_t>(now - power_deadline) >= 0) {
        power_deadline = now + POWER_REPEAT_MS;
        MUSIC_Play(MUSIC_SHUTDOWN);
    }
    // The signed reading: a throttle resting at its low end is as still as one at the centre.
    last_throttle = throttle;
}

const char *TIMER_SetString(char *buffer, int32_t ms) {
    const char *sign = ms < 0 ? "-" : "";
    const uint32_t s = static_cast<uint32_t>(ms < 0 ? -(ms / 1000) : ms / 1000);
    if (s >= 3600)
        tfp_snprintf(buffer, 12, "%s%02d:%02d:%02d", sign, static_cast<int>(s / 3600),
                     static_cast<int>(s % 3600 / 60), static_cast<int>(s % 60));
    else
        tfp_snprintf(buffer, 12, "%s%02d:%02d", sign, static_cast<int>(s / 60), static_cast<int>(s % 60));
    return buffer;
}

char *TIMER_Name(char *buffer, unsigned index) {
    tfp_snprintf(buffer, 12, "%s%d", _tr("Timer"), static_cast<int>(index + 1));
    return buffer;
}
