// DSMX's frame as the protocol timer runs it: every callback of one frame (build and send, check
// and re-tune, send again, finish or listen, read telemetry), with the RF capture off and
// decoding every transaction (its data line included). Seven channels with telemetry on, and
// twelve channels (two packets per frame) with it off.
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

// One frame per iteration; the counter gives the rate of callbacks.
void frame(benchmark::State &state, unsigned channels, bool telemetry, unsigned callbacks) {
    prepare(0, 1 << 12, PROTOCOL_DSMX);
    Model.num_channels = static_cast<uint8_t>(channels);
    Model.proto_opts[0] = telemetry;
    spread_channels(12, 1500);
    begin(static_cast<Capture>(state.range(0)), 1); // the data set-up
    run(state, callbacks, true);
}

void BM_DsmxFrame7Telemetry(benchmark::State &state) { frame(state, 7, true, 6); }
void BM_DsmxFrame12(benchmark::State &state) { frame(state, 12, false, 8); }
BENCHMARK(BM_DsmxFrame7Telemetry)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);
BENCHMARK(BM_DsmxFrame12)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
