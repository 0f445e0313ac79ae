// One 100 ms step of the four timers, all running: a countdown started by a key, a proportional
// countdown and a stopwatch on the throttle, and a permanent timer on an output channel (the dearest
// control to read), with the inactivity alarm on. The tone checks run on every step; with the intervals off
// only the alarm at zero can sound, once per run.
#include <benchmark/benchmark.h>

#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/target.h"
#include "firmware/timer.h"

namespace {

uint32_t now;
uint32_t bench_now() { return now; }
const HostFrontEnd clock_only = {.now_ms = bench_now};

void BM_TimerUpdate(benchmark::State &state) {
    HOST_Install(&clock_only);
    now = 1000;
    Transmitter = {};
    Transmitter.mode = MODE_2;
    Transmitter.power_alarm = 5;
    Transmitter.countdowntimer = {0, 0, 0};
    clear_model(1);
    MIXER_Init();
    Model.timers[0] = {.src = 0, .resetsrc = 0, .time = 65535, .val = 0, .type = TIMER_COUNTDOWN};
    Model.timers[1] = {
        .src = SOURCE_THR, .resetsrc = 5, .time = 65535, .val = 0, .type = TIMER_COUNTDOWN_PROP};
    Model.timers[2] = {.src = SOURCE_THR, .resetsrc = 0, .time = 0, .val = 0, .type = TIMER_STOPWATCH};
    Model.timers[3] = {
        .src = SOURCE_FIRST_CHANNEL, .resetsrc = 0, .time = 0, .val = 0, .type = TIMER_PERMANENT};
    MIXER_GetInputs()[SOURCE_THR] = 5000;
    MIXER_GetInputs()[5] = -10000;
    MIXER_GetInputs()[SOURCE_FIRST_CHANNEL] = 10000;
    TIMER_Init();
    TIMER_StartStop(0);
    now += 100;
    TIMER_Update(); // the controls start their timers
    for (auto _ : state) {
        now += 100;
        TIMER_Update();
        benchmark::DoNotOptimize(TIMER_GetValue(3));
    }
    if (TIMER_GetValue(0) >= 65535000 || TIMER_GetValue(2) == 0)
        state.SkipWithError("the timers did not run");
}
BENCHMARK(BM_TimerUpdate);

} // namespace
