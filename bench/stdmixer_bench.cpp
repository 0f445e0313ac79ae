// The standard mixer's whole rule rewrite after a switch assignment change: the bundled helicopter
// template, and the same helicopter in a list filled up to its 104 rules. Each pass moves the flight
// mode between a two- and a three-position switch, so every pass rewrites the rule sets.
#include <benchmark/benchmark.h>

#include "bench_tree.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/stdmixer.h"

namespace {

void load_heli(bool fill) {
    enter_bundled_tree();
    Transmitter = {}; // every switch fitted
    clear_model(1);
    if (!CONFIG_ReadTemplate("heli_std.ini")) abort();
    if (!fill) return;
    for (unsigned c = 8; c < NUM_OUT_CHANNELS; c++)
        Model.templates[c] = TEMPLATE_COMPLEX;
    unsigned used = 0;
    while (used < NUM_MIXERS && Model.mixers[used].src)
        used++;
    // Room for the one rule a three-position flight mode adds to throttle and pitch each.
    for (unsigned i = used; i + 2 < NUM_MIXERS; i++) {
        Mixer &m = Model.mixers[i];
        m.src = SOURCE_AIL;
        m.dest = static_cast<uint8_t>(8 + i % 8);
        m.scalar = 100;
        m.curve.type = CURVE_EXPO;
    }
    MIXER_SetMixers(nullptr, 0);
}

void rewrite(benchmark::State &state) {
    constexpr uint8_t FMODE0 = 9, SWA0 = 11;
    bool three = false;
    for (auto _ : state) {
        three = !three;
        mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = three ? SWA0 : FMODE0;
        STDMIXER_SaveSwitches();
        benchmark::ClobberMemory();
    }
}

void BM_StdSaveSwitchesHeli(benchmark::State &state) {
    load_heli(false);
    rewrite(state);
}
BENCHMARK(BM_StdSaveSwitchesHeli);

void BM_StdSaveSwitchesFullList(benchmark::State &state) {
    load_heli(true);
    rewrite(state);
}
BENCHMARK(BM_StdSaveSwitchesFullList);

} // namespace
