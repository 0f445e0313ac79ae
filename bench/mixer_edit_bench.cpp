// Editing the rule list and the trims: an editor's save into a full list of 104 rules, the trim
// button handler on a press up and one down (with their tones), and reading the bundled display
// file (started from the repository root). Then the setup editor's screen over the bundled tree:
// a full redraw of the Complex editor of the helicopter's throttle (three rules, the graph of the
// current rule and the channel bar), the refresh after one value of it changed (the value, the
// bar and, when the rule's response changed, the graph), and the curve editor's graph redrawn over
// a 13-point smooth curve.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "emulator/headless/headless.h"
#include "emulator/lcd.h"
#include "firmware/buttons.h"
#include "firmware/config/display.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/gui/gui.h"
#include "firmware/lcd/lcd.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"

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

// The screens below draw with the fonts of the bundled tree, which are read while drawing: they
// run inside it and go back to where they started.
class InTree {
    char home[4096];

  public:
    InTree() {
        const char *src = getenv("QV_SOURCE_DIR");
        const std::string tree = std::string(src ? src : ".") + "/filesystem/voza7d-256";
        if (!getcwd(home, sizeof home) || chdir(tree.c_str()) != 0) abort();
    }
    ~InTree() {
        if (chdir(home) != 0) abort();
    }
};

// The start-up steps the pages need, with the bundled helicopter (model 2) as the current model.
void start_pages() {
    static bool started;
    if (started) return;
    started = true;
    HEADLESS_Install(nullptr, nullptr);
    CONFIG_LoadTx();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(2);
    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    PAGE_ChangeByID(PAGEID_MIXER, 0);
}

// The setup editor of the helicopter's Ch1, on the Complex template.
void open_complex_editor() {
    start_pages();
    templateselect_cb(nullptr, nullptr); // channel 0
    if (pagemem.mixer.tmpl != TEMPLATE_COMPLEX || pagemem.mixer.num_mixers != 3) abort();
    MIXER_GetInputs()[SOURCE_THR] = 2000; // the marker and the bar off their ends
    MIXPAGE_RefreshInputs();
    GUI_DrawScreen();
}

void BM_ComplexEditorFullRedraw(benchmark::State &state) {
    InTree in_tree;
    open_complex_editor();
    for (auto _ : state) {
        GUI_DrawScreen();
        benchmark::DoNotOptimize(LCD_PixelLit(100, 40));
    }
}
BENCHMARK(BM_ComplexEditorFullRedraw);

// One field of the current rule stepped up and down, each step refreshed as the event loop does:
// "Scale" (6) changes the rule's response, so the graph is redrawn with the value and the bar;
// "Mux" (3) leaves the graph alone.
void BM_ComplexEditorOneValue(benchmark::State &state) {
    const unsigned field = static_cast<unsigned>(state.range(0));
    InTree in_tree;
    open_complex_editor();
    MixerSetupObjs &o = gui_objs.mixsetup;
    guiTextSelect *value = nullptr;
    while (!value) {
        for (int r = 0; r < o.list.visible_rows && r < MIXSET_ROWS; r++)
            if (o.row_field[r] == field && (o.value[r].header.flags & OBJ_USED)) value = &o.value[r];
        if (!value) GUI_SetSelected(GUI_GetNextSelectable(GUI_GetSelected())); // scroll it into view
    }
    GUI_SetSelected(&value->header);
    GUI_RefreshScreen();
    int dir = 1;
    for (auto _ : state) {
        value->ValueCB(&value->header, dir, value->cb_data);
        dir = -dir;
        _GUI_Redraw(&value->header);
        GUI_RefreshScreen();
        benchmark::DoNotOptimize(LCD_PixelLit(100, 40));
    }
}
BENCHMARK(BM_ComplexEditorOneValue)->Arg(6)->Arg(3);

// The curve editor over a 13-point smooth curve: its 50 x 50 graph redrawn alone.
void BM_CurveGraph13PointSmooth(benchmark::State &state) {
    InTree in_tree;
    open_complex_editor();
    static Mixer rule;
    rule = pagemem.mixer.mixer[0];
    rule.curve.type = CURVE_13POINT;
    rule.curve.smooth = 1;
    const int8_t points[13] = {-100, -90, -70, -45, -20, -5, 0, 10, 30, 55, 75, 90, 100};
    memcpy(rule.curve.points, points, sizeof points);
    MIXPAGE_EditCurves(&rule, [] {});
    GUI_DrawScreen();
    guiObject *graph = &gui_objs.curves.graph.header;
    for (auto _ : state) {
        _GUI_Redraw(graph);
        GUI_RefreshScreen();
        benchmark::DoNotOptimize(LCD_PixelLit(100, 40));
    }
}
BENCHMARK(BM_CurveGraph13PointSmooth);

} // namespace
