// Screen refresh costs on a busy page (a title, eight rows of names and value selectors in a
// scrollable list with its scroll bar, four bar graphs, two buttons): a full redraw, and the
// incremental refresh after one value changed, which redraws only that selector. The incremental
// refresh of one value should cost under a tenth of the full redraw.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "emulator/headless/headless.h"
#include "emulator/lcd.h"
#include "gui/gui.h"
#include "lcd/lcd.h"
#include "target.h"
#include "bench/bench_tree.h"

namespace {

// The list has 12 rows but widgets for only 6, so a widget slot can stand for different rows as
// the list scrolls.
enum { ROWS = 12, SHOWN = 6 };

// Static storage, because the widgets are handed pointers to the descriptors, texts and values in
// here and use them after build_page returns.
struct Page {
    guiLabel title;
    guiScrollable list;
    guiLabel name[SHOWN];
    guiTextSelect value[SHOWN];
    guiBarGraph bars[4];
    guiButton ok, cancel;
    int32_t values[ROWS];
    char text[SHOWN][12];
    LabelDesc plain, centre, inverted;
} page;

const char *const NAMES[ROWS] = {"Aileron", "Elevator", "Throttle", "Rudder", "Gear",  "Pitch",
                                 "Gyro",    "Aux 1",    "Aux 2",    "Aux 3",  "Flaps", "Mix"};

// Two indexes are in play: data carries the absolute row, which picks the number, while the
// widget's position in page.value gives the slot, which picks the text buffer. Row 7 shown in slot
// 2 changes values[7] and writes text[2]. So obj must be the header of an element of page.value. A
// dir of 1 or -1 steps the value within -100 to 100.
const char *value_cb(guiObject *obj, int dir, void *data) {
    const int row = static_cast<int>(reinterpret_cast<intptr_t>(data));
    int changed;
    page.values[row] = GUI_TextSelectHelper(page.values[row], -100, 100, dir, 1, 10, &changed);
    const int rel = static_cast<int>(reinterpret_cast<guiTextSelect *>(obj) - page.value);
    snprintf(page.text[rel], sizeof(page.text[rel]), "%d%%", static_cast<int>(page.values[row]));
    return page.text[rel];
}

int row_cb(int absrow, int relrow, int y, void *) {
    GUI_CreateLabelBox(&page.name[relrow], 0, y, 56, 8, &page.plain, nullptr, nullptr, NAMES[absrow]);
    // The slot may still hold the state of the row it showed before, so it is cleared before being
    // created again.
    memset(&page.value[relrow], 0, sizeof(page.value[relrow]));
    GUI_CreateTextSelectPlate(&page.value[relrow], 58, y, 50, 8, &page.centre, nullptr, value_cb,
                              reinterpret_cast<void *>(static_cast<intptr_t>(absrow)));
    return 1;
}

guiObject *getobj_cb(int relrow, int col, void *) {
    return col ? &page.value[relrow].header : &page.name[relrow].header;
}

int32_t bar_value(void *data) { return *static_cast<int32_t *>(data); }

// Both benchmarks share one page, built by whichever runs first. The guard also matters for the
// directory: with a relative tree path, a second enter_bundled_tree would look for the tree inside
// itself and exit. Entering comes before the font lookup, as the fonts are read from the tree.
void build_page() {
    static bool built;
    if (built) return;
    built = true;
    enter_bundled_tree();
    const uint8_t font = FONT_GetFromString("small");
    for (auto &f : Display.font) {
        f.font = font;
        f.font_color = 0xFFFF;
    }
    Display.bargraph.outline_color = Display.trim.outline_color = 0xFFFF;
    page.plain = {font, {}, LABEL_NO_BOX, 0xFFFF, 0, 0, 0};
    page.centre = {font, {}, LABEL_CENTER, 0xFFFF, 0, 0, 0};
    page.inverted = {font, {}, LABEL_INVERTED, 0xFFFF, 0, 0, 0};
    // Values run from -40 in row 0 to 37 in row 11, all inside the selectors' and bars' range.
    for (int i = 0; i < ROWS; i++)
        page.values[i] = i * 7 - 40;
    GUI_CreateLabelBox(&page.title, 0, 0, 128, 8, &page.inverted, nullptr, nullptr, "Busy page");
    GUI_CreateScrollable(&page.list, 0, 9, 112, SHOWN * 8, 8, ROWS, row_cb, getobj_cb, nullptr, nullptr);
    // A two by two grid right of the list, showing rows 0 to 3. Bar 3 lands at x = 121, y = 33.
    for (int i = 0; i < 4; i++)
        GUI_CreateBarGraph(&page.bars[i], 114 + (i % 2) * 7, 9 + (i / 2) * 24, 6, 22, -100, 100, BAR_VERTICAL,
                           bar_value, &page.values[i]);
    GUI_CreateButton(&page.ok, 20, 49, BUTTON_PLATE, nullptr, nullptr, "Ok");
    GUI_CreateButton(&page.cancel, 70, 49, BUTTON_PLATE, nullptr, nullptr, "Cancel");
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&page.list, 0));
    GUI_DrawScreen();
}

void BM_FullRedraw(benchmark::State &state) {
    build_page();
    for (auto _ : state) {
        GUI_DrawScreen();
        benchmark::DoNotOptimize(LCD_PixelLit(60, 12));
    }
}
BENCHMARK(BM_FullRedraw);

void BM_OneValueIncremental(benchmark::State &state) {
    build_page();
    // Draws whatever is still pending from earlier, so the first timed refresh has just the one
    // selector to do.
    GUI_RefreshScreen();
    // Slot 2 shows row 2 because the list was built at its top and is not scrolled here; the row
    // passed to value_cb below relies on that.
    guiObject *obj = &page.value[2].header;
    int dir = 1;
    for (auto _ : state) {
        value_cb(obj, dir, reinterpret_cast<void *>(static_cast<intptr_t>(2)));
        // Going up and then down keeps the value near its start, away from the limits, where a
        // step would change nothing.
        dir = -dir;
        _GUI_Redraw(obj);
        GUI_RefreshScreen();
        benchmark::DoNotOptimize(LCD_PixelLit(60, 12));
    }
}
BENCHMARK(BM_OneValueIncremental);

} // namespace
