// Bayang in its data phase as the protocol timer runs it: the callback that builds the 15-byte
// packet from the channels and writes its XN297 frame to the NRF24L01, with the RF capture off.
#include <benchmark/benchmark.h>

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

constexpr unsigned BIND_STEPS = 14; // the start step, the bind steps and two data steps: a packet next

void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

// Telemetry off: every second callback sends a data packet; the other one is untimed.
void BM_BayangDataPacket(benchmark::State &state) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[MODULE_NRF24L01] = {1, 1 << 14};
    clear_model(1);
    Model.protocol = 38; // Bayang
    Model.num_channels = 14;
    for (int i = 0; i < 14; i++)
        Channels[i] = i * 1500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(false);
    for (unsigned i = 0; i < BIND_STEPS; i++)
        callback();
    for (auto _ : state) {
        callback();
        state.PauseTiming();
        callback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BayangDataPacket);

} // namespace
