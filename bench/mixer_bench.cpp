// One channel computation pass on a model that fills every rule slot (bench/mixer_model.h).
#include <benchmark/benchmark.h>

#include "bench/mixer_model.h"

namespace {

using mixer_model::full_model;
using mixer_model::silent;

void BM_MixerPass(benchmark::State &state) {
    HOST_Install(&silent);
    full_model();
    int64_t checksum = 0;
    for (auto _ : state) {
        MIXER_CalcChannels();
        checksum += Channels[0];
    }
    benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_MixerPass);

// The same pass while every stick and knob moves a step each pass, so that no rule on an input
// sees the input of its last pass.
void BM_MixerPassMoving(benchmark::State &state) {
    HOST_Install(&silent);
    full_model();
    int64_t checksum = 0;
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 10;
        for (int i = 0; i < NUM_ANALOG_SLOTS; i++)
            gui.analog[i] = step + i % 2;
        MIXER_CalcChannels();
        checksum += Channels[0];
    }
    benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_MixerPassMoving);

} // namespace
