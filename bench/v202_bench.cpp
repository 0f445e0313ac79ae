// V202 in its data phase as the protocol timer runs it: the callback that reads the sticks and
// switches, builds the 16-byte packet, hops and writes it to the NRF24L01, with the RF capture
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

void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

void start(Capture capture) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[MODULE_NRF24L01] = {1, 1 << 15};
    clear_model(1);
    Model.protocol = 22; // V202
    Model.num_channels = 12;
    Model.fixed_id = 0x12345678;
    for (int i = 0; i < 12; i++)
        Channels[i] = i * 1500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(false); // without "Re-bind": the radio start, then data packets
    callback();
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink;
        RADIO_CaptureStart(o);
        RADIO_SetProtocolSource([]() -> uint8_t { return static_cast<uint8_t>(Model.protocol); });
    }
}

// Arg 0: the capture. Each iteration is one data packet.
void BM_V202DataPacket(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    for (auto _ : state)
        callback();
    RADIO_CaptureStop();
}
BENCHMARK(BM_V202DataPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
