// One S-FHSS data packet as the protocol timer runs it: the callback that builds the packet, moves
// to its hop channel with the saved calibration and writes it to the CC2500, with the RF capture
// off and decoding every transaction.
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

constexpr unsigned PROTOCOL_SFHSS = 18;
constexpr unsigned CALIBRATION_CALLBACKS = 31; // start, then one per hop channel

// One hop is three callbacks: the first packet, the second packet and the hop, then the option
// and power check. The time per hop bounds the time of one data-packet callback.
void BM_SfhssHop(benchmark::State &state) {
    prepare(MODULE_CC2500, 1 << 14, PROTOCOL_SFHSS);
    Model.fixed_id = 123456;
    Model.num_channels = 8;
    spread_channels(8, 2500);
    begin(static_cast<Capture>(state.range(0)), CALIBRATION_CALLBACKS);
    run(state, 3);
}
BENCHMARK(BM_SfhssHop)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
