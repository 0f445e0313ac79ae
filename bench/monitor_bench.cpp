// The monitor pages' screen work with the bundled display file: the channel monitor's event-tick
// refresh when all 26 output and virtual channels changed (the bars on screen redrawn, the others
// stored), which should stay under 1 ms, and one scanner sweep of its 80 channel columns, which
// should draw in under 5 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include "emulator/lcd.h"
#include "config/display.h"
#include "config/model.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/pages.h"
#include "bench/bench_tree.h"

namespace {

void enter_page(unsigned page) {
    static bool ready;
    if (!ready) {
        ready = true;
        enter_bundled_tree();
        CONFIG_ReadDisplay();
        memset(&Model, 0, sizeof Model);
        for (auto &t : Model.templates)
            t = TEMPLATE_SIMPLE;
        PAGE_Init();
    }
    PAGE_ChangeByID(page, 0);
    GUI_DrawScreen();
}

void BM_ChanmonRefreshAll26Bars(benchmark::State &state) {
    enter_page(PAGEID_CHANMON);
    int32_t *raw = MIXER_GetInputs();
    int32_t v = 0;
    for (auto _ : state) {
        v = v == 5000 ? -5000 : 5000;
        for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++)
            Channels[c] = v + static_cast<int32_t>(c) * 100;
        for (unsigned c = 0; c < NUM_VIRT_CHANNELS; c++)
            raw[SOURCE_FIRST_VIRT + c] = v - static_cast<int32_t>(c) * 100;
        PAGE_ChantestEvent();
        GUI_RefreshScreen();
        benchmark::DoNotOptimize(LCD_PixelLit(30, 20));
    }
}
BENCHMARK(BM_ChanmonRefreshAll26Bars)->Unit(benchmark::kMicrosecond);

void BM_ScannerSweepOf80Channels(benchmark::State &state) {
    enter_page(PAGEID_SCANNER);
    ScannerState &sp = pagemem.scanner;
    sp.enabled = 1; // the columns alone: no protocol is stopped or started here
    uint8_t level = 0;
    for (auto _ : state) {
        level = static_cast<uint8_t>((level + 7) % 32);
        for (unsigned c = 0; c < SCANNER_CHANNELS; c++) {
            sp.level[sp.channel] = static_cast<uint8_t>((level + c) % 32);
            PAGE_ScannerEvent();
        }
        benchmark::DoNotOptimize(LCD_PixelLit(60, 50));
    }
}
BENCHMARK(BM_ScannerSweepOf80Channels)->Unit(benchmark::kMicrosecond);

} // namespace
