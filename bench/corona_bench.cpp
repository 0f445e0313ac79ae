// One Corona channel packet as the protocol timer runs it (V1 without binding: every callback
// sets the power and hop channel, builds the 18-byte packet and writes it to the CC2500), with the
// RF capture off and on.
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
#include "firmware/protocol/spi/spi.h"
#include "firmware/target.h"

namespace {

enum Capture { CAPTURE_OFF, CAPTURE_ON };

void start(Capture capture) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 14};
    clear_model(1);
    Model.protocol = PROTOCOL_CORONA;
    Model.num_channels = 8;
    for (int i = 0; i < 8; i++)
        Channels[i] = i * 2500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(true);
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink; // decoded at once and written, as with --rf-log
        RADIO_CaptureStart(o);
    }
}

// Runs the protocol callback now, as the timer would when it is due.
void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

void BM_CoronaDataPacket(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    for (auto _ : state)
        callback();
    RADIO_CaptureStop();
}
BENCHMARK(BM_CoronaDataPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
