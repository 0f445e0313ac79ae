// The XY graph: value-to-pixel scaling, the axes, the grid, the sampled curve, marker squares cut at
// the box, touches turned back into values, and incremental redraws of a moving marker. Golden
// frames: tests/fixtures/gui/gallery_xygraph*.frame.
#include <string>
#include <vector>

#include "firmware/gui/gui_class.h"
#include "gui_screen.h"

namespace {

using guitest::expect_frame;
using guitest::frame_text;
using guitest::lit_in;

struct Plot {
    std::vector<int32_t> asked; // the x values curve_cb was asked for
    std::vector<std::pair<int16_t, int16_t>> points;
    int32_t (*shape)(int32_t) = nullptr;
};

int32_t curve(int32_t x, void *data) {
    auto *p = static_cast<Plot *>(data);
    p->asked.push_back(x);
    return p->shape ? p->shape(x) : x;
}
uint8_t points(int16_t *x, int16_t *y, uint8_t pos, void *data) {
    auto *p = static_cast<Plot *>(data);
    if (pos >= p->points.size()) return 0;
    *x = p->points[pos].first;
    *y = p->points[pos].second;
    return 1;
}
// A cubic expo: the bundled curves' slope at the centre is a third of the linear one.
int32_t expo(int32_t x) { return x / 3 + static_cast<int32_t>(int64_t{x} * x / 10000 * x / 10000) * 2 / 3; }
int32_t off_the_top(int32_t) { return 30000; }

std::vector<std::pair<int16_t, int16_t>> touched;
uint8_t touch_answer = 1;
uint8_t on_touch(int16_t x, int16_t y, void *) {
    touched.emplace_back(x, y);
    return touch_answer;
}

class XYGraph : public guitest::Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        Display.xygraph = {.bg_color = 0,
                           .fg_color = 0xFFFF,
                           .grid_color = 0xFFFF,
                           .axis_color = 0xFFFF,
                           .point_color = 0xFFFF,
                           .outline_color = 0xFFFF};
        touched.clear();
        touch_answer = 1;
    }
    // The pages' graph: 50 x 50 at x 77 over the full value scale, no grid.
    guiObject *page_graph(guiXYGraph *g, Plot *p, bool with_points = true, uint16_t grid = 0) {
        return GUI_CreateXYGraph(g, 77, 7, 50, 50, -10000, -10000, 10000, 10000, grid, grid, curve,
                                 with_points ? points : nullptr, nullptr, p);
    }
    static bool lit(int x, int y) { return LCD_PixelLit(x, y); }
};

TEST_F(XYGraph, ValuesMapToColumnsAndRows) {
    guiXYGraph g;
    Plot p;
    page_graph(&g, &p);
    const struct {
        int32_t value;
        int column, row;
    } cases[] = {
        {-10000, 77, 57}, // the left and bottom edges (the bottom row lies just under the box)
        {0, 102, 32},     // the centre
        {10000, 127, 7},  // the right edge falls just past the box, the top on its first row
        {-9600, 78, 56},  // one column's worth of values
        {5000, 114, 20},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GUI_XYGraphColumn(&g, c.value), c.column) << c.value;
        EXPECT_EQ(GUI_XYGraphRow(&g, c.value), c.row) << c.value;
    }
    // A narrow range of small values: 0..99 over 10 pixels.
    guiXYGraph small;
    GUI_CreateXYGraph(&small, 0, 0, 10, 10, 0, 0, 99, 99, 0, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GUI_XYGraphColumn(&small, 0), 0);
    EXPECT_EQ(GUI_XYGraphColumn(&small, 9), 1);
    EXPECT_EQ(GUI_XYGraphRow(&small, 99), 0);
}

TEST_F(XYGraph, CurveIsSampledOncePerColumnAndJoined) {
    guiXYGraph g;
    Plot p;
    page_graph(&g, &p, false);
    Display.xygraph.axis_color = 0; // axes drawn dark, so only the curve and the frame light
    GUI_RefreshScreen();
    ASSERT_EQ(p.asked.size(), 50u);
    EXPECT_EQ(p.asked[0], -10000);
    EXPECT_EQ(p.asked[1], -9600);
    EXPECT_EQ(p.asked[2], -9200);
    EXPECT_EQ(p.asked[49], -10000 + 20001 * 49 / 50);
    // y = x climbs one row per column from the bottom-left corner to the top-right one.
    for (int i = 1; i < 50; i++)
        EXPECT_TRUE(lit(77 + i, 57 - i)) << i;
    EXPECT_TRUE(lit(77, 56));
    // Inside the frame nothing else is lit: one pixel in each of the columns 2..48 (column 1 lies
    // on the bottom frame row, column 49 on the right frame column).
    EXPECT_EQ(lit_in(78, 8, 48, 48), 47u);
}

TEST_F(XYGraph, CurveOffTheRangeIsNotLimited) {
    guiXYGraph g;
    Plot p;
    p.shape = off_the_top;
    page_graph(&g, &p, false);
    Display.xygraph.axis_color = 0;
    Display.xygraph.outline_color = 0;
    GUI_RefreshScreen();
    // The curve is not held at the top row: it runs off the screen, leaving the box empty.
    EXPECT_EQ(p.asked.size(), 50u);
    EXPECT_EQ(lcdtest::lit_count(), 0u);
}

TEST_F(XYGraph, AxesAtZeroAndNoFrameWhenOutlineIsBackground) {
    guiXYGraph g;
    GUI_CreateXYGraph(&g, 77, 7, 50, 50, -10000, -10000, 10000, 10000, 0, 0, nullptr, nullptr, nullptr,
                      nullptr);
    Display.xygraph.outline_color = Display.xygraph.bg_color;
    GUI_RefreshScreen();
    EXPECT_EQ(lit_in(102, 7, 1, 50), 50u); // the vertical axis at x + 25
    EXPECT_EQ(lit_in(77, 32, 50, 1), 50u); // the horizontal one at y + h - 25
    EXPECT_EQ(lcdtest::lit_count(), 99u);  // and nothing else: no frame
    // A range that does not cross 0 has no axes; the frame is drawn in its own colour.
    GUI_RemoveObj(&g.header);
    GUI_RefreshScreen();
    GUI_CreateXYGraph(&g, 10, 10, 40, 30, 0, 0, 1000, 1000, 0, 0, nullptr, nullptr, nullptr, nullptr);
    Display.xygraph.outline_color = 0xFFFF;
    GUI_RefreshScreen();
    EXPECT_EQ(lcdtest::lit_count(), 2u * 40 + 2 * 28);
    EXPECT_EQ(lit_in(11, 11, 38, 28), 0u);
}

TEST_F(XYGraph, GridLinesAtEverySpacingWithTheAxes) {
    guiXYGraph g;
    Plot p;
    GUI_CreateXYGraph(&g, 77, 7, 50, 50, -10000, -10000, 10000, 10000, 5000, 2500, nullptr, nullptr, nullptr,
                      &p);
    Display.xygraph.outline_color = 0;
    GUI_RefreshScreen();
    // Columns of -5000 and 5000 and the axis at 0 (-10000 and 10000 are the edges).
    std::vector<int> columns;
    for (int x = 77; x < 127; x++)
        if (lit_in(x, 7, 1, 50) == 50) columns.push_back(x);
    EXPECT_EQ(columns, (std::vector<int>{89, 102, 114}));
    std::vector<int> rows;
    for (int y = 7; y < 57; y++)
        if (lit_in(77, y, 50, 1) == 50) rows.push_back(y);
    // -7500, -5000, -2500, the axis, 2500, 5000, 7500 from the bottom up.
    EXPECT_EQ(rows, (std::vector<int>{14, 20, 26, 32, 39, 45, 51}));
}

TEST_F(XYGraph, MarkersAreCutAtTheBox) {
    guiXYGraph g;
    Plot p;
    page_graph(&g, &p);
    g.curve_cb = nullptr;
    Display.xygraph.axis_color = 0;
    Display.xygraph.outline_color = 0;
    const struct {
        int16_t x, y;
        int left, top, w, h; // the lit square
    } cases[] = {
        {-10000, -10000, 77, 55, 3, 2}, // bottom-left corner: 3 wide, 2 high
        {10000, 10000, 125, 7, 2, 3},   // top-right corner: past the right edge, on the top row
        {5000, 5000, 112, 18, 5, 5},    // inside: the whole square
        {-9900, 0, 77, 30, 3, 5},       // closer than 2 to the left edge
        {0, 30000, 0, 0, 0, 0},         // off the box: nothing
    };
    for (const auto &c : cases) {
        p.points = {{c.x, c.y}};
        LCD_Clear(0);
        _GUI_Redraw(&g.header);
        GUI_RefreshScreen();
        EXPECT_EQ(lcdtest::lit_count(), static_cast<unsigned>(c.w * c.h)) << c.x << "," << c.y;
        if (c.w) EXPECT_EQ(lit_in(c.left, c.top, c.w, c.h), static_cast<unsigned>(c.w * c.h)) << c.x;
    }
    // Every point the callback gives is drawn, until it answers 0.
    p.points = {{-5000, -5000}, {0, 5000}, {5000, -5000}};
    LCD_Clear(0);
    _GUI_Redraw(&g.header);
    GUI_RefreshScreen();
    EXPECT_EQ(lcdtest::lit_count(), 75u);
}

TEST_F(XYGraph, TouchGivesValuesOnlyWithACallback) {
    guiXYGraph g, plain;
    GUI_CreateXYGraph(&plain, 0, 0, 50, 50, -10000, -10000, 10000, 10000, 0, 0, nullptr, nullptr, nullptr,
                      nullptr);
    GUI_CreateXYGraph(&g, 77, 7, 50, 50, -10000, -10000, 10000, 10000, 0, 0, nullptr, nullptr, on_touch,
                      nullptr);
    EXPECT_FALSE(GUI_IsSelectable(&g.header));
    GUI_RefreshScreen();
    guiPoint pt = {10, 10};
    EXPECT_FALSE(GUI_CheckTouch(&pt, 0)); // no touch callback: not taken
    const struct {
        uint16_t x, y;
        int16_t vx, vy;
    } cases[] = {{77, 56, -10000, -10000}, {102, 31, 0, 0}, {126, 7, 9600, 9600}};
    for (const auto &c : cases) {
        pt = {c.x, c.y};
        EXPECT_TRUE(GUI_CheckTouch(&pt, 0));
        EXPECT_TRUE(GUI_ObjectNeedsRedraw(&g.header)); // the callback answered nonzero
        GUI_TouchRelease();
        GUI_RefreshScreen();
        ASSERT_FALSE(touched.empty());
        EXPECT_EQ(touched.back(), std::make_pair(c.vx, c.vy)) << c.x << "," << c.y;
    }
    touch_answer = 0;
    EXPECT_TRUE(GUI_CheckTouch(&pt, 0));
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&g.header));
}

// The gallery: a response curve with the stick marker, and a curve with its points on a grid;
// the marker moves with an incremental redraw of its graph only.
TEST_F(XYGraph, GalleryWithMovingMarker) {
    guiLabel title;
    guiXYGraph stick, points_graph;
    Plot expo_plot, point_plot;
    expo_plot.shape = expo;
    expo_plot.points = {{-6000, expo(-6000)}};
    point_plot.points = {{-10000, -10000}, {-5000, -2000}, {0, 0}, {5000, 2000}, {10000, 10000}};
    const LabelDesc d = style(LABEL_NO_BOX);
    GUI_CreateLabelBox(&title, 0, 0, 70, 9, &d, nullptr, nullptr, "Expo");
    GUI_CreateXYGraph(&points_graph, 10, 12, 48, 48, -10000, -12510, 10000, 12510, 2500, 2500, curve, points,
                      nullptr, &point_plot);
    page_graph(&stick, &expo_plot);
    Display.xygraph.grid_color = 0xFFFF;
    GUI_DrawScreen();
    expect_frame("gallery_xygraph");

    const std::string before = frame_text();
    expo_plot.points = {{7000, expo(7000)}};
    expo_plot.asked.clear();
    point_plot.asked.clear();
    _GUI_Redraw(&stick.header);
    GUI_RefreshScreen();
    expect_frame("gallery_xygraph_moved");
    EXPECT_EQ(expo_plot.asked.size(), 50u);
    EXPECT_TRUE(point_plot.asked.empty()); // the other graph is not redrawn
    // Only the moved graph's box changed.
    const std::string after = frame_text();
    for (int y = 0; y < LCD_HEIGHT; y++)
        for (int x = 0; x < LCD_WIDTH; x++) {
            const bool inside = x >= 77 && x < 127 && y >= 7 && y < 57;
            if (!inside) ASSERT_EQ(before[y * 129 + x], after[y * 129 + x]) << x << "," << y;
        }
    EXPECT_NE(before, after);
}

} // namespace
