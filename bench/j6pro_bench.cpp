// J6Pro's data phase as the protocol timer runs it: one cycle is four data-packet callbacks (the
// first sets the power and builds the packet, each sends it on the next hop channel), with the RF
// capture off and decoding every transaction (its data line included).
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

void start(Capture capture) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[0] = {1, 1 << 12};
    clear_model(1);
    Model.protocol = PROTOCOL_J6PRO;
    Model.num_channels = 8;
    for (int i = 0; i < 12; i++)
        Channels[i] = i * 1500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(true);
    callback(); // the data set-up with its noise scan
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink; // decoded at once and written, as with --rf-log
        RADIO_CaptureStart(o);
    }
}

// One data cycle: the four data-packet callbacks; the counter gives the rate of callbacks.
void BM_J6ProDataCycle(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    unsigned calls = 0;
    for (auto _ : state) {
        for (int i = 0; i < 4; i++)
            callback();
        calls += 4;
    }
    state.counters["callbacks"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    RADIO_CaptureStop();
}
BENCHMARK(BM_J6ProDataCycle)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
