// One SymaX data packet as the protocol timer runs it (read the sticks, build the packet and its
// checksum, set the channel, write it to the NRF24L01), in both forms, with the RF capture off
// and on.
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

// Runs the protocol callback now, as the timer would when it is due.
void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

void start(Capture capture, bool x5c) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[MODULE_NRF24L01] = {1, 1 << 15};
    clear_model(1);
    Model.protocol = PROTOCOL_SYMAX;
    Model.num_channels = 9;
    Model.fixed_id = 0x12345678;
    Model.proto_opts[0] = x5c ? 1 : 0;
    for (int i = 0; i < 9; i++)
        Channels[i] = i * 2500 - 10000;
    RADIO_CaptureStop();
    PROTOCOL_Init(true);
    for (int i = 0; i < 7; i++) // set-up, binding and the switch to the data channels
        callback();
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink; // decoded at once and written, as with --rf-log
        RADIO_CaptureStart(o);
    }
}

void BM_SymaxPacket(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        callback();
    RADIO_CaptureStop();
}
BENCHMARK(BM_SymaxPacket)->ArgsProduct({{CAPTURE_OFF, CAPTURE_ON}, {0, 1}})->ArgNames({"capture", "x5c"});

} // namespace
