// One Skyartec packet as the protocol timer runs it: the packet step (build the data packet, set
// the id's address registers, write it to the CC2500) and the idle step after it, averaged over
// the twelve-step cycle whose first packet is a bind packet, with the RF capture off and on.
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
    Model.protocol = PROTOCOL_SKYARTEC;
    Model.num_channels = 7;
    for (int i = 0; i < 7; i++)
        Channels[i] = i * 3000 - 9000;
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

void BM_SkyartecPacket(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    for (auto _ : state) {
        callback();
        callback();
    }
    RADIO_CaptureStop();
}
BENCHMARK(BM_SkyartecPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
