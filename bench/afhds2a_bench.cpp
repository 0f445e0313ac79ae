// One AFHDS-2A data packet as the protocol timer runs it: build the 38 bytes from the channels, write
// them to the A7105 on the next hop channel, check for a power change and a reply, with the RF
// capture off and decoding every transaction (data line included).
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
    Transmitter.module_enable[MODULE_A7105] = {1, 1 << 13};
    clear_model(1);
    Model.protocol = 10; // AFHDS-2A
    Model.fixed_id = 123456;
    Model.num_channels = 12;
    for (int i = 0; i < 12; i++)
        Channels[i] = i * 1500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(true);
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink; // decoded at once and written, as with --rf-log
        RADIO_CaptureStart(o);
        RADIO_SetProtocolSource([]() -> uint8_t { return static_cast<uint8_t>(Model.protocol); });
    }
}

// Runs the protocol callback now, as the timer would when it is due.
void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

// Arg 0: the capture. Each iteration is one packet and its listening window (two callbacks).
void BM_Afhds2aDataPacket(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    for (auto _ : state) {
        callback();
        callback();
    }
    RADIO_CaptureStop();
}
BENCHMARK(BM_Afhds2aDataPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
