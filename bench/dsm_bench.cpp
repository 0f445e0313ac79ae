// DSMX's frame as the protocol timer runs it: every callback of one frame (build and send, check
// and re-tune, send again, finish or listen, read telemetry), with the RF capture off and
// decoding every transaction (its data line included). Seven channels with telemetry on, and
// twelve channels (two packets per frame) with it off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "emulator/radio.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/protocol/protocol.h"
#include "firmware/target.h"

namespace {

enum Capture { CAPTURE_OFF, CAPTURE_ON };

// Runs the protocol callback now, as the timer would when it is due.
void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

void start(Capture capture, unsigned channels, bool telemetry) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[0] = {1, 1 << 12};
    clear_model(1);
    Model.protocol = PROTOCOL_DSMX;
    Model.num_channels = static_cast<uint8_t>(channels);
    Model.proto_opts[0] = telemetry;
    for (int i = 0; i < 12; i++)
        Channels[i] = i * 1500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(true);
    callback(); // the data set-up
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink; // decoded at once and written, as with --rf-log
        RADIO_CaptureStart(o);
    }
}

// One frame per iteration; the counter gives the rate of callbacks.
void frame(benchmark::State &state, unsigned channels, bool telemetry, int callbacks) {
    start(static_cast<Capture>(state.range(0)), channels, telemetry);
    unsigned calls = 0;
    for (auto _ : state) {
        for (int i = 0; i < callbacks; i++)
            callback();
        calls += callbacks;
    }
    state.counters["callbacks"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    RADIO_CaptureStop();
}

void BM_DsmxFrame7Telemetry(benchmark::State &state) { frame(state, 7, true, 6); }
void BM_DsmxFrame12(benchmark::State &state) { frame(state, 12, false, 8); }
BENCHMARK(BM_DsmxFrame7Telemetry)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);
BENCHMARK(BM_DsmxFrame12)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
