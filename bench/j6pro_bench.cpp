// J6Pro's data phase as the protocol timer runs it: one cycle is four data-packet callbacks (the
// first sets the power and builds the packet, each sends it on the next hop channel), with the RF
// capture off and decoding every transaction (its data line included).
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

// One data cycle: the four data-packet callbacks; the counter gives the rate of callbacks.
void BM_J6ProDataCycle(benchmark::State &state) {
    prepare(0, 1 << 12, PROTOCOL_J6PRO);
    Model.num_channels = 8;
    spread_channels(12, 1500);
    begin(static_cast<Capture>(state.range(0)), 1); // the data set-up with its noise scan
    run(state, 4, true);
}
BENCHMARK(BM_J6ProDataCycle)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
