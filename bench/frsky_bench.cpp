// One FrSky D8 data packet as the protocol timer runs it (hop, frequency check, build the 18-byte
// packet, write it to the CC2500), averaged over the five-step cycle whose receive window parses a
// recorded reply through the hub decoder, with the RF capture off and on; and one V8 data packet.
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

void start(uint8_t protocol, Capture capture) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 14};
    clear_model(1);
    Model.protocol = protocol;
    Model.fixed_id = 0x12345678;
    Model.num_channels = 8;
    for (int i = 0; i < 8; i++)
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

// A D8 cycle is five callbacks: three packets, the move to receive and the listen.
void BM_FrskyCycle(benchmark::State &state) {
    start(PROTOCOL_FRSKY, static_cast<Capture>(state.range(0)));
    for (auto _ : state)
        for (int i = 0; i < 5; i++)
            callback();
    RADIO_CaptureStop();
}
BENCHMARK(BM_FrskyCycle)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

void BM_FrskyV8Packet(benchmark::State &state) {
    start(PROTOCOL_FRSKY_V8, static_cast<Capture>(state.range(0)));
    for (auto _ : state)
        callback();
    RADIO_CaptureStop();
}
BENCHMARK(BM_FrskyV8Packet)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
