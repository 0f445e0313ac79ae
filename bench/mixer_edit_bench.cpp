// Editing the rule list and the trims: an editor's save into a full list of 104 rules, the trim
// button handler on a press up and one down (with their tones), and reading the bundled display
// file (started from the repository root).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

#include "emulator/headless/headless.h"
#include "firmware/buttons.h"
#include "firmware/config/display.h"
#include "firmware/config/model.h"
#include "firmware/mixer.h"

namespace {

// 104 rules spread over all 26 destinations, four each.
void fill_list() {
    clear_model(1);
    for (unsigned c = 0; c < NUM_CHANNELS; c++)
        Model.templates[c] = TEMPLATE_EXPO_DR;
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        Mixer &m = Model.mixers[i];
        m.src = SOURCE_AIL;
        m.dest = static_cast<uint8_t>(i % NUM_CHANNELS);
        m.scalar = 100;
        m.curve.type = CURVE_EXPO;
    }
    MIXER_SetMixers(nullptr, 0);
}

void BM_SetMixersFullList(benchmark::State &state) {
    fill_list();
    Mixer edit[4];
    MIXER_GetMixers(7, edit, 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MIXER_SetMixers(edit, 4));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetMixersFullList);

void BM_TrimPress(benchmark::State &state) {
    HEADLESS_Install(nullptr, nullptr); // the clock and the tone recorder
    clear_model(1);
    Model.trims[0] = {SOURCE_AIL, BUT_TRIM_LH_POS, BUT_TRIM_LH_NEG, 10, 0, {}};
    const uint32_t up = CHAN_ButtonMask(BUT_TRIM_LH_POS), down = CHAN_ButtonMask(BUT_TRIM_LH_NEG);
    for (auto _ : state) {
        MIXER_UpdateTrim(up, BUTTON_PRESS, nullptr);
        MIXER_UpdateTrim(down, BUTTON_PRESS, nullptr);
        benchmark::DoNotOptimize(Model.trims[0].value[0]);
    }
}
BENCHMARK(BM_TrimPress);

void BM_ReadDisplayFile(benchmark::State &state) {
    char home[4096];
    if (!getcwd(home, sizeof home) || chdir("filesystem/voza7d-256") != 0) abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(CONFIG_ReadDisplay());
    if (chdir(home) != 0) abort();
}
BENCHMARK(BM_ReadDisplayFile);

} // namespace
