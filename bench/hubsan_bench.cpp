// Hubsan4 in its data phase as the protocol timer runs it: the callback that builds the 16-byte
// packet from the channels and writes it to the A7105, and a whole 10000-unit period (that callback
// and the seven listening steps), with the RF capture off and decoding every transaction.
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
constexpr unsigned STEPS = 8; // callbacks in one data period; the first sends the packet

void start(Capture capture) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[MODULE_A7105] = {1, 1 << 13};
    clear_model(1);
    Model.protocol = 11; // Hubsan4
    Model.num_channels = 13;
    Model.proto_opts[0] = 1; // "H301": the data phase at once, without a receiver
    for (int i = 0; i < 13; i++)
        Channels[i] = i * 1500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(false);
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink;
        RADIO_CaptureStart(o);
        RADIO_SetProtocolSource([]() -> uint8_t { return static_cast<uint8_t>(Model.protocol); });
    }
}

void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

// Arg 0: the capture. Each iteration is one period; the packet callback is timed alone.
void BM_HubsanDataPacket(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    for (auto _ : state) {
        callback();
        state.PauseTiming();
        for (unsigned i = 1; i < STEPS; i++)
            callback();
        state.ResumeTiming();
    }
    RADIO_CaptureStop();
}
BENCHMARK(BM_HubsanDataPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

// Arg 0: the capture; arg 1: "Telemetry" (0 On, 1 Off).
void BM_HubsanDataPeriod(benchmark::State &state) {
    start(static_cast<Capture>(state.range(0)));
    Model.proto_opts[2] = static_cast<int16_t>(state.range(1));
    for (auto _ : state)
        for (unsigned i = 0; i < STEPS; i++)
            callback();
    RADIO_CaptureStop();
}
BENCHMARK(BM_HubsanDataPeriod)->Args({CAPTURE_OFF, 0})->Args({CAPTURE_OFF, 1})->Args({CAPTURE_ON, 0});

} // namespace
