// The model setup page opened in full (the objects built and the whole screen drawn) on the
// bundled trainer aeroplane, and the model list chooser over 100 model files (counted, listed
// and drawn) in a copy of the bundled tree. Bars: under 3 ms and under 20 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/pages.h"
#include "bench/bench_tree.h"

namespace {

void start_firmware() {
    CONFIG_LoadTx();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(1);
    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
}

// Google Benchmark calls a benchmark several times: each tree is entered and read once.
void BM_OpenModelPage(benchmark::State &state) {
    static const bool started = (enter_bundled_tree(), start_firmware(), true);
    (void)started;
    for (auto _ : state) {
        PAGE_ChangeByID(PAGEID_MODELCFG, 0);
        GUI_DrawScreen();
    }
}
BENCHMARK(BM_OpenModelPage)->Unit(benchmark::kMicrosecond);

// A copy of the bundled tree whose models folder holds model1.ini .. model100.ini.
void enter_tree_with_100_models() {
    enter_bundled_tree();
    static char dir[] = "/tmp/qv_bench_models_XXXXXX";
    if (!mkdtemp(dir)) exit(1);
    const std::string copy = "cp -r . " + std::string(dir) + " && cd " + dir +
                             " && for i in $(seq 9 100); do cp models/model1.ini models/model$i.ini; done";
    if (system(copy.c_str()) != 0 || chdir(dir) != 0) exit(1);
    atexit([] {
        if (chdir("/") == 0 && system(("rm -rf " + std::string(dir)).c_str()) != 0)
            fprintf(stderr, "%s stays\n", dir);
    });
}

void BM_LoadListOver100Models(benchmark::State &state) {
    static const bool started = (enter_tree_with_100_models(), start_firmware(), true);
    (void)started;
    PAGE_SetModal(0);
    PAGE_ChangeByID(PAGEID_MODELCFG, 0);
    Transmitter.current_model = 50; // the list opens in its middle
    for (auto _ : state) {
        MODELPage_ShowLoadSave(LOAD_MODEL, PAGE_ModelInit);
        GUI_DrawScreen();
    }
    state.counters["entries"] = gui_objs.loadsave.list.item_count;
}
BENCHMARK(BM_LoadListOver100Models)->Unit(benchmark::kMicrosecond);

} // namespace
