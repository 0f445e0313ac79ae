// One FrSky X frame as the protocol timer runs it: the data callback that builds the frame, tunes
// to the hop channel with its saved calibration and writes it to the CC2500, and the three
// receive-window callbacks after it (the reply check included), with the RF capture off and on.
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
constexpr unsigned PROTOCOL_FRSKYX_ID = 16;

// Runs the protocol callback now, as the timer would when it is due.
void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

void start(Capture capture) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 14};
    clear_model(1);
    Model.protocol = PROTOCOL_FRSKYX_ID;
    Model.fixed_id = 123456;
    Model.num_channels = 16;
    for (int i = 0; i < 16; i++)
        Channels[i] = i * 1200 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(true); // calibrates at the start; the first callback sends data
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink; // decoded at once and written, as with --rf-log
        RADIO_CaptureStart(o);
    }
}

// A frame is four callbacks: the data frame, receive mode, the receive window and the reply. The
// time per frame bounds the time of the data callback.
void BM_FrskyxFrame(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    for (auto _ : state) {
        callback();
        callback();
        callback();
        callback();
    }
    RADIO_CaptureStop();
}
BENCHMARK(BM_FrskyxFrame)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
