// One Skyartec packet as the protocol timer runs it: the packet step (build the data packet, set
// the id's address registers, write it to the CC2500) and the idle step after it, averaged over
// the twelve-step cycle whose first packet is a bind packet, with the RF capture off and on.
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

void BM_SkyartecPacket(benchmark::State &state) {
    prepare(MODULE_CC2500, 1 << 14, PROTOCOL_SKYARTEC);
    Model.num_channels = 7;
    spread_channels(7, 3000);
    begin(static_cast<Capture>(state.range(0)));
    run(state, 2);
}
BENCHMARK(BM_SkyartecPacket)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
