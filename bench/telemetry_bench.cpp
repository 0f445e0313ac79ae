// The telemetry alarm step of every 100 ms pass with six alarms watching fresh values, and the
// display text of a value as a main-page box draws it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/telemetry.h"
#include "tests/sound_front_end.h"

namespace {

uint32_t clock_ms;
uint32_t bench_ms() { return clock_ms; }
const HostFrontEnd front_end = front_end_with(bench_ms, nullptr);

void BM_AlarmPass(benchmark::State &state) {
    HOST_Install(&front_end);
    memset(&Model, 0, sizeof Model);
    memset(&Telemetry, 0, sizeof Telemetry);
    TELEMETRY_SetType(2); // DSM
    for (unsigned a = 0; a < NUM_TELEM_ALARMS; a++) {
        Model.telem_alarm[a] = static_cast<uint8_t>(TELEM_DSM_VOLT1 + a);
        Model.telem_alarm_val[a] = 1000; // above every value: the alarms stay quiet, no tune is read
        Model.telem_alarm_above |= static_cast<uint8_t>(a & 1u) << a;
        Telemetry.value[TELEM_DSM_VOLT1 + a] = 1000 + static_cast<int32_t>(a & 1u);
    }
    for (auto _ : state) {
        clock_ms += 100;
        for (unsigned a = 0; a < NUM_TELEM_ALARMS; a++)
            TELEMETRY_SetUpdated(TELEM_DSM_VOLT1 + a);
        TELEMETRY_Alarm();
        benchmark::DoNotOptimize(Telemetry.updated);
    }
}
BENCHMARK(BM_AlarmPass);

void BM_ValueText(benchmark::State &state) {
    memset(&Telemetry, 0, sizeof Telemetry);
    TELEMETRY_SetType(2);
    Telemetry.value[TELEM_DSM_VOLT2] = 1234;
    char buf[TELEM_STR_LEN];
    for (auto _ : state) {
        TELEMETRY_GetValueStr(buf, TELEM_DSM_VOLT2);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_ValueText);

} // namespace
