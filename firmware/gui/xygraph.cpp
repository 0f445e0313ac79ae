// The XY graph: a response curve plotted over its input range on a grid with axes, with marker
// squares at the points the page supplies (the stick position, a curve's points).
#include <cstring>

#include "gui_class.h"
#include "target.h"
#include "lcd/lcd.h"

namespace {

guiXYGraph *as_graph(guiObject *obj) { return reinterpret_cast<guiXYGraph *>(obj); }

// The span of a range counted with both its ends (the mappings of values to pixels use it).
int32_t span(int16_t min, int16_t max) { return static_cast<int32_t>(max) + 1 - min; }

void draw_marker(const guiXYGraph *graph, int32_t vx, int32_t vy) {
    const guiBox &b = graph->header.box;
    // The value max_x maps to one pixel past the box. For a box over columns 10 to 109, sx is 110,
    // and the cut leaves a marker two pixels wide at 108 and 109.
    const int sx = GUI_XYGraphColumn(graph, vx), sy = GUI_XYGraphRow(graph, vy);
    // The 5 x 5 square is cut at the box's edges; a point off the box draws nothing.
    const int left = sx - 2 < b.x ? b.x : sx - 2;
    const int top = sy - 2 < b.y ? b.y : sy - 2;
    const int right = sx + 2 >= b.x + b.width ? b.x + b.width - 1 : sx + 2;
    const int bottom = sy + 2 >= b.y + b.height ? b.y + b.height - 1 : sy + 2;
    // When the point is far enough outside, the cut edges cross; the sizes below would not be
    // positive.
    if (right < left || bottom < top) return;
    LCD_FillRect(left, top, right - left + 1, bottom - top + 1, Display.xygraph.point_color);
}

void draw_xygraph(guiObject *obj) { GUI_DrawXYGraph(as_graph(obj)); }

int touch_xygraph(guiObject *obj, const guiPoint *point, int long_press) {
    // A graph without a touch callback answers -1 and does not become the touched object.
    if (!as_graph(obj)->touch_cb) return -1;
    objTOUCHED = obj;
    return GUI_TouchXYGraph(as_graph(obj), point, long_press) ? 1 : 0;
}

} // namespace

const GuiClass GUI_XYGRAPH_CLASS = {draw_xygraph, touch_xygraph, nullptr, nullptr};

guiObject *GUI_CreateXYGraph(guiXYGraph *graph, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                             int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y, uint16_t gridx,
                             uint16_t gridy, int32_t (*curve_cb)(int32_t xval, void *data),
                             uint8_t (*point_cb)(int16_t *x, int16_t *y, uint8_t pos, void *data),
                             uint8_t (*touch_cb)(int16_t x, int16_t y, void *data), void *data) {
    memset(graph, 0, sizeof(*graph));
    graph->min_x = min_x;
    graph->min_y = min_y;
    graph->max_x = max_x;
    graph->max_y = max_y;
    graph->grid_x = gridx;
    graph->grid_y = gridy;
    graph->curve_cb = curve_cb;
    graph->point_cb = point_cb;
    graph->touch_cb = touch_cb;
    graph->cb_data = data;
    // The header is linked only after the range and callbacks are filled in, so the object is
    // complete once it is in the list.
    GUI_LinkObject(&graph->header, GUIType::XYGraph, x, y, width, height);
    return &graph->header;
}

int GUI_XYGraphColumn(const guiXYGraph *graph, int32_t value) {
    const guiBox &b = graph->header.box;
    const int32_t s = span(graph->min_x, graph->max_x);
    // The product is 64-bit because a value far outside the range would overflow 32 bits. For -100
    // to 99 over 100 pixels, value 0 gives 101 * 100 / 200 = 50. A reversed range has no positive
    // span and gives the left edge.
    return s > 0 ? b.x + static_cast<int>((value - graph->min_x + 1) * int64_t{b.width} / s) : b.x;
}

int GUI_XYGraphRow(const guiXYGraph *graph, int32_t value) {
    const guiBox &b = graph->header.box;
    const int32_t s = span(graph->min_y, graph->max_y);
    // Rows grow downward while values grow upward, so the offset is taken from the bottom: max_y
    // lands on the top row of the box.
    return s > 0 ? b.y + b.height - static_cast<int>((value - graph->min_y + 1) * int64_t{b.height} / s)
                 : b.y + b.height;
}

void GUI_DrawXYGraph(guiXYGraph *graph) {
    const guiBox &b = graph->header.box;
    const DisplayXYGraph &set = Display.xygraph;
    if (!b.width || !b.height) return;
    LCD_FillRect(b.x, b.y, b.width, b.height, set.bg_color);

    // A grid step of 0 means no lines, and without this test the loop would never advance. Value 0
    // is skipped because the axis goes there: -100 to 100 with step 50 draws lines at -50 and 50.
    if (graph->grid_x)
        for (int32_t v = graph->min_x + graph->grid_x; v < graph->max_x; v += graph->grid_x)
            if (v) LCD_DrawFastVLine(GUI_XYGraphColumn(graph, v), b.y, b.height, set.grid_color);
    if (graph->grid_y)
        for (int32_t v = graph->min_y + graph->grid_y; v < graph->max_y; v += graph->grid_y)
            if (v) LCD_DrawFastHLine(b.x, GUI_XYGraphRow(graph, v), b.width, set.grid_color);

    // The axes sit where the value 0 falls on the range without its far end counted.
    if (graph->min_x < 0 && graph->max_x > 0)
        LCD_DrawFastVLine(b.x + static_cast<int32_t>(-graph->min_x) * b.width / (graph->max_x - graph->min_x),
                          b.y, b.height, set.axis_color);
    // Drawn only when 0 lies strictly inside the range, which also keeps the divisor above zero.
    if (graph->min_y < 0 && graph->max_y > 0)
        LCD_DrawFastHLine(b.x,
                          b.y + b.height -
                              static_cast<int32_t>(-graph->min_y) * b.height / (graph->max_y - graph->min_y),
                          b.width, set.axis_color);

    if (graph->curve_cb) {
        const int32_t sx = span(graph->min_x, graph->max_x), sy = span(graph->min_y, graph->max_y);
        // Opens the box as the drawing area for the curve; LCD_DrawStop below must close it before
        // the markers are drawn.
        LCD_DrawStart(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1, 0);
        // Each column's value is joined to the previous column's; values off the range are not
        // limited (the screen clips what leaves it).
        int last_x = b.x, last_y = b.y + b.height - 1;
        for (unsigned i = 0; i < b.width && sx > 0 && sy > 0; i++) {
            // The unsigned product is needed for wide ranges: a span of 65536 times a large column
            // number does not fit a signed 32-bit integer. For -100 to 100 over 100 columns, the
            // last column asks for -100 + 201 * 99 / 100 = 98, so max_x itself is not sampled.
            const int32_t xv = graph->min_x + static_cast<int32_t>(static_cast<uint32_t>(sx) * i / b.width);
            const int32_t yv = graph->curve_cb(xv, graph->cb_data);
            // Unlike GUI_XYGraphRow, this keeps both ends of the range inside the box: min_y falls
            // on the bottom row and, for -100 to 100 over 100 rows, max_y on the top one.
            const int py =
                b.y + b.height - static_cast<int>((yv - int64_t{graph->min_y}) * b.height / sy) - 1;
            const int px = b.x + static_cast<int>(i);
            // The first column has no earlier point to join, so it only sets the start of the next
            // line.
            if (i) LCD_DrawLine(last_x, last_y, px, py, set.fg_color);
            last_x = px;
            last_y = py;
        }
        LCD_DrawStop();
    }

    if (graph->point_cb) {
        int16_t px, py;
        // The callback ends the list by returning 0. The index passed to it is 8 bits wide, so the
        // loop stops at 256 rather than starting again from 0.
        for (unsigned i = 0; i < 256 && graph->point_cb(&px, &py, static_cast<uint8_t>(i), graph->cb_data);
             i++)
            draw_marker(graph, px, py);
    }

    // Drawn last so that the curve, grid and markers do not cover the frame.
    if (set.outline_color != set.bg_color) LCD_DrawRect(b.x, b.y, b.width, b.height, set.outline_color);
}

bool GUI_TouchXYGraph(guiXYGraph *graph, const guiPoint *point, int) {
    if (!graph->touch_cb) return false;
    const guiBox &b = graph->header.box;
    if (!b.width || !b.height) return false;
    // Goes from pixel to value: for -100 to 99 over 100 pixels, offset 50 gives -100 + 50 * 200 /
    // 100 = 0. The point is not limited here, so it is expected to lie inside the box.
    const int32_t vx = graph->min_x + (point->x - b.x) * span(graph->min_x, graph->max_x) / b.width;
    const int32_t vy =
        (b.y + b.height - point->y - 1) * span(graph->min_y, graph->max_y) / b.height + graph->min_y;
    // A nonzero answer means the graph has to be redrawn at once. The touch counts as handled
    // whatever the callback answers.
    if (graph->touch_cb(static_cast<int16_t>(vx), static_cast<int16_t>(vy), graph->cb_data))
        _GUI_Redraw(&graph->header);
    return true;
}
