// Bar graphs (a bar filling from the left or the bottom) and trim indicators (a mark on a scale
// with ticks at the centre and, for extended ranges, at +-100).
#include <cstring>

#include "gui_class.h"
#include "lcd/lcd.h"

namespace {

constexpr uint16_t LIT = 0xFFFF;

// The cast holds because the header is the graph's first member: GUI_CreateBarGraph hands out
// &graph->header and this turns it back.
guiBarGraph *as_graph(guiObject *obj) { return reinterpret_cast<guiBarGraph *>(obj); }

// Offset of value on a span of `span` pixels for the range min..max.
int scale(int32_t value, int32_t min, int32_t max, int span) {
    // The product is taken in 64 bits so that a wide range cannot overflow it, and the division
    // truncates: value 25 in -100..100 on a span of 100 gives 100 * 125 / 200 = 62. max must
    // differ from min, which draw_bargraph makes sure of before any call.
    return static_cast<int>(static_cast<int64_t>(span) * (value - min) / (max - min));
}

// The rest of a bar's inner box: cleared when the set is transparent, else its background.
void bar_rest(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    if (!w || !h) return;
    if (Display.flags & BAR_TRANSPARENT)
        GUI_DrawBackground(x, y, w, h);
    else
        LCD_FillRect(x, y, w, h, Display.bargraph.bg_color);
}

void draw_trim_horizontal(const guiBox &b, int32_t value, int32_t min, int32_t max, bool mirrored) {
    const int f = b.width - 1;
    auto column = [&](int offset) { return mirrored ? b.x + f - offset : b.x + offset; };
    // A tick is two pixels long and straddles the edge of the box, so it reaches one pixel outside
    // it at the top and at the bottom.
    auto ticks = [&](int col) {
        LCD_DrawFastVLine(col, b.y - 1, 2, LIT);
        LCD_DrawFastVLine(col, b.y + b.height - 1, 2, LIT);
    };
    GUI_DrawBackground(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
    ticks(b.x + f / 2);
    // Symmetric ranges beyond +-100 get two more ticks. With f = 100 and a range of +-150 they
    // land at offsets 100 * 250 / 300 = 83 and 100 * 50 / 300 = 16.
    if (max > 100 && max <= 200 && -min == max) {
        ticks(column(scale(100, min, max, f)));
        ticks(column(scale(-100, min, max, f)));
    }
    const int col = column(scale(value, min, max, f));
    if (value == (max + min) / 2)
        LCD_FillRect(col - 1, b.y, 3, b.height, LIT);
    else
        LCD_DrawFastVLine(col, b.y, b.height, LIT);
}

void draw_trim_vertical(const guiBox &b, int32_t value, int32_t min, int32_t max) {
    const int g = b.height - 1;
    auto ticks = [&](int row) {
        LCD_DrawFastHLine(b.x - 1, row, 2, LIT);
        LCD_DrawFastHLine(b.x + b.width - 1, row, 2, LIT);
    };
    GUI_DrawBackground(b.x + 1, b.y + 1, b.width - 2, b.height - 2);
    ticks(b.y + g / 2);
    if (max > 100 && max <= 200 && -min == max) {
        ticks(b.y + g - scale(100, min, max, g));
        ticks(b.y + g - scale(-100, min, max, g));
    }
    // Rows count downwards, so the offset is taken off the bottom row: min lies on the bottom edge
    // and max on the top one.
    const int row = b.y + g - scale(value, min, max, g);
    if (value == (max + min) / 2)
        LCD_FillRect(b.x, row - 1, b.width, 3, LIT);
    else
        LCD_DrawFastHLine(b.x, row, b.width, LIT);
}

void draw_bargraph(guiObject *obj) {
    guiBarGraph *graph = as_graph(obj);
    const guiBox &b = obj->box;
    // This relies on the order of the direction values: the trim directions come after the bar
    // directions.
    const bool trim = graph->direction >= TRIM_HORIZONTAL;
    const DisplayBargraph &set = trim ? Display.trim : Display.bargraph;
    LCD_DrawRect(b.x, b.y, b.width, b.height, set.outline_color);
    const int32_t min = graph->min, max = graph->max;
    if (max <= min) return; // an empty range has nothing to show
    // Without a callback the value is 0, which the clamping below still moves into the range: a
    // graph of 10..20 then shows 10.
    int32_t value = graph->CallBack ? graph->CallBack(graph->cb_data) : 0;
    if (value < min) value = min;
    if (value > max) value = max;
    const uint16_t ix = b.x + 1, iy = b.y + 1, iw = b.width - 2, ih = b.height - 2;
    switch (graph->direction) {
    case BAR_HORIZONTAL: {
        // The lit part and the rest add up to the inner width, so no old pixels stay behind: 30 in
        // 0..100 on 50 pixels lights 15 and leaves 35 to bar_rest.
        const uint16_t len = scale(value, min, max, iw);
        LCD_FillRect(ix, iy, len, ih, LIT);
        bar_rest(ix + len, iy, iw - len, ih);
        break;
    }
    case BAR_VERTICAL: {
        const uint16_t len = scale(value, min, max, ih);
        LCD_FillRect(ix, iy + ih - len, iw, len, LIT);
        bar_rest(ix, iy, iw, ih - len);
        break;
    }
    case TRIM_HORIZONTAL:
    case TRIM_INVHORIZONTAL:
        draw_trim_horizontal(b, value, min, max, graph->direction == TRIM_INVHORIZONTAL);
        break;
    case TRIM_VERTICAL:
        draw_trim_vertical(b, value, min, max);
        break;
    default:
        break;
    }
}

} // namespace

// With no touch function the touch search passes over a graph and goes on to the objects after it.
const GuiClass GUI_BARGRAPH_CLASS = {draw_bargraph, nullptr, nullptr, nullptr};

guiObject *GUI_CreateBarGraph(guiBarGraph *graph, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                              int16_t min, int16_t max, uint8_t direction, int32_t (*Callback)(void *data),
                              void *cb_data) {
    memset(graph, 0, sizeof(*graph));
    graph->min = min;
    graph->max = max;
    graph->direction = direction;
    graph->CallBack = Callback;
    graph->cb_data = cb_data;
    GUI_LinkObject(&graph->header, GUIType::BarGraph, x, y, width, height);
    return &graph->header;
}
