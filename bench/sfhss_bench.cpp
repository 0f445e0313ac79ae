// One S-FHSS data packet as the protocol timer runs it: the callback that builds the packet, moves
// to its hop channel with the saved calibration and writes it to the CC2500, with the RF capture
// off and decoding every transaction.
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
constexpr unsigned PROTOCOL_SFHSS = 18;
constexpr unsigned CALIBRATION_CALLBACKS = 31; // start, then one per hop channel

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
    Model.protocol = PROTOCOL_SFHSS;
    Model.fixed_id = 123456;
    Model.num_channels = 8;
    for (int i = 0; i < 8; i++)
        Channels[i] = i * 2500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(true);
    for (unsigned i = 0; i < CALIBRATION_CALLBACKS; i++)
        callback();
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink; // decoded at once and written, as with --rf-log
        RADIO_CaptureStart(o);
    }
}

// One hop is three callbacks: the first packet, the second packet and the hop, then the option
// and power check. The time per hop bounds the time of one data-packet callback.
void BM_SfhssHop(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    for (auto _ : state) {
        callback();
        callback();
        callback();
    }
    RADIO_CaptureStop();
}
BENCHMARK(BM_SfhssHop)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
