// One FrSky X frame as the protocol timer runs it: the data callback that builds the frame, tunes
// to the hop channel with its saved calibration and writes it to the CC2500, and the three
// receive-window callbacks after it (the reply check included), with the RF capture off and on.
#include "bench/protocol_bench.h"

namespace {

using namespace protocol_bench;

// A frame is four callbacks: the data frame, receive mode, the receive window and the reply. The
// time per frame bounds the time of the data callback.
void BM_FrskyxFrame(benchmark::State &state) {
    prepare(MODULE_CC2500, 1 << 14, PROTOCOL_FRSKYX);
    Model.fixed_id = 123456;
    Model.num_channels = 16;
    spread_channels(16, 1200);
    begin(static_cast<Capture>(state.range(0))); // calibrates at the start; the first callback sends data
    run(state, 4);
}
BENCHMARK(BM_FrskyxFrame)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

} // namespace
