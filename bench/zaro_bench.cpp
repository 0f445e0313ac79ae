// One ZARO packet as the protocol timer runs it: the data-packet callback (build, scramble, write to
// the CYRF6936) and the phase after it (transmit check, hop every fourth packet, or the telemetry
// receive window with its reply parsed), with the RF capture off and decoding every transaction.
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
#include "firmware/target.h"

namespace {

enum Capture { CAPTURE_OFF, CAPTURE_ON };

void start(bool telemetry, Capture capture) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[0] = {1, 1 << 12};
    clear_model(1);
    Model.protocol = PROTOCOL_ZARO;
    Model.fixed_id = 123456;
    Model.num_channels = 12;
    Model.proto_opts[0] = telemetry ? 0 : 2;
    for (int i = 0; i < 12; i++)
        Channels[i] = i * 1500 - 9000;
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

// Telemetry off: one packet, that is the data-packet callback (build, scramble, send) and the
// transmit check after it (with the hop every fourth packet).
void BM_ZaroDataPacket(benchmark::State &state) {
    start(false, static_cast<Capture>(state.range(0)));
    for (auto _ : state) {
        callback();
        callback();
    }
    RADIO_CaptureStop();
}
BENCHMARK(BM_ZaroDataPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

// Telemetry on: one callback, averaged over the cycle of send, check and receive window (three of
// four packets have a window, whose made-up desktop reply is parsed).
void BM_ZaroTelemetryCallback(benchmark::State &state) {
    start(true, static_cast<Capture>(state.range(0)));
    unsigned calls = 0;
    for (auto _ : state) {
        callback();
        calls++;
    }
    state.counters["callbacks"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    RADIO_CaptureStop();
}
BENCHMARK(BM_ZaroTelemetryCallback)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
