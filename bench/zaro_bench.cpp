// One ZARO packet as the protocol timer runs it: the data-packet callback (build, scramble, write to
// the CYRF6936) and the phase after it (transmit check, hop every fourth packet, or the telemetry
// receive window with its reply parsed), with the RF capture off and decoding every transaction.
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

void start(bool telemetry, Capture capture) {
    prepare(0, 1 << 12, PROTOCOL_ZARO);
    Model.fixed_id = 123456;
    Model.num_channels = 12;
    Model.proto_opts[0] = telemetry ? 0 : 2;
    spread_channels(12, 1500);
    begin(capture);
}

// Telemetry off: one packet, that is the data-packet callback (build, scramble, send) and the
// transmit check after it (with the hop every fourth packet).
void BM_ZaroDataPacket(benchmark::State &state) {
    start(false, static_cast<Capture>(state.range(0)));
    run(state, 2);
}
BENCHMARK(BM_ZaroDataPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

// Telemetry on: one callback, averaged over the cycle of send, check and receive window (three of
// four packets have a window, whose made-up desktop reply is parsed).
void BM_ZaroTelemetryCallback(benchmark::State &state) {
    start(true, static_cast<Capture>(state.range(0)));
    run(state, 1, true);
}
BENCHMARK(BM_ZaroTelemetryCallback)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
