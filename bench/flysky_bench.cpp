// One Flysky data packet as the protocol timer runs it: build the 21 bytes from the channels, write
// them to the A7105 on the next hop channel and check for a power or tuning change, with the RF
// capture off and decoding every transaction (data line included).
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

// Arg 0: the capture; arg 1: "WLToys ext." (0 Off, 2 V6x6, the layout with the most flags).
void BM_FlyskyDataPacket(benchmark::State &state) {
    const auto capture = static_cast<Capture>(state.range(0));
    prepare(MODULE_A7105, 1 << 13, PROTOCOL_FLYSKY);
    Model.fixed_id = 123456;
    Model.num_channels = 12;
    Model.proto_opts[0] = static_cast<int16_t>(state.range(1));
    spread_channels(12, 1500);
    begin(capture);
    if (capture == CAPTURE_ON)
        RADIO_SetProtocolSource([]() -> uint8_t { return static_cast<uint8_t>(Model.protocol); });
    run(state, 1);
}
BENCHMARK(BM_FlyskyDataPacket)->Args({CAPTURE_OFF, 0})->Args({CAPTURE_OFF, 2})->Args({CAPTURE_ON, 0});

} // namespace
