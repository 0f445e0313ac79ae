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

} // namespace
