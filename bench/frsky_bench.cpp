// One FrSky D8 data packet as the protocol timer runs it (hop, frequency check, build the 18-byte
// packet, write it to the CC2500), averaged over the five-step cycle whose receive window parses a
// recorded reply through the hub decoder, with the RF capture off and on; and one V8 data packet.
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

void start(uint8_t protocol, Capture capture) {
    prepare(MODULE_CC2500, 1 << 14, protocol);
    Model.fixed_id = 0x12345678;
    Model.num_channels = 8;
    spread_channels(8, 3000);
    begin(capture);
}

// A D8 cycle is five callbacks: three packets, the move to receive and the listen.
void BM_FrskyCycle(benchmark::State &state) {
    start(PROTOCOL_FRSKY, static_cast<Capture>(state.range(0)));
    run(state, 5);
}
BENCHMARK(BM_FrskyCycle)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

void BM_FrskyV8Packet(benchmark::State &state) {
    start(PROTOCOL_FRSKY_V8, static_cast<Capture>(state.range(0)));
    run(state, 1);
}
BENCHMARK(BM_FrskyV8Packet)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
