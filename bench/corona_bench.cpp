// One Corona channel packet as the protocol timer runs it (V1 without binding: every callback
// sets the power and hop channel, builds the 18-byte packet and writes it to the CC2500), with the
// RF capture off and on.
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

void BM_CoronaDataPacket(benchmark::State &state) {
    prepare(MODULE_CC2500, 1 << 14, PROTOCOL_CORONA);
    Model.num_channels = 8;
    spread_channels(8, 2500);
    begin(static_cast<Capture>(state.range(0)));
    run(state, 1);
}
BENCHMARK(BM_CoronaDataPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
