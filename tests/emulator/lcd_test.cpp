// The emulated LCD controller: the write window and its self-advancing cursor, clipping at the
// screen edges, the repaint flag, and the doubled picture the window shows.
#include <gtest/gtest.h>

#include <utility>

#include <cstring>

#include "emulator/channels.h"
#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "emulator/lcd.h"
#include "firmware/target.h"
#include "tests/firmware/lcd/lcd_frame.h"

namespace {

using lcdtest::area;
using lcdtest::lit_count;

int repaints, polls;
HostFrontEnd counting;

class Lcd : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr);
        counting = HOST();
        counting.lcd_repaint = [] { repaints++; };
        counting.poll = [] { polls++; };
        HOST_Install(&counting);
        repaints = polls = 0;
        LCD_Clear(0);
    }
    static void pixels(unsigned n, unsigned color = 1) {
        while (n--)
            LCD_DrawPixel(color);
    }
};

TEST_F(Lcd, ThreeWideWindowWrapsIntoTheNextRows) {
    LCD_DrawStart(10, 20, 12, 30, 0);
    pixels(7);
    EXPECT_EQ(area(9, 19, 5, 5), ".....\n.###.\n.###.\n.#...\n.....\n");
    EXPECT_EQ(lit_count(), 7u);
}

TEST_F(Lcd, DirectionOneFillsFromTheBottomRowUp) {
    LCD_DrawStart(0, 10, 9, 19, 1);
    pixels(1);
    EXPECT_TRUE(LCD_PixelLit(0, 19));
    pixels(10);
    EXPECT_EQ(area(0, 17, 11, 3), "...........\n#..........\n##########.\n");
}

TEST_F(Lcd, AnyOtherDirectionKeepsTheCursorRowAndStep) {
    LCD_DrawStart(0, 10, 9, 19, 1); // row 19, step -1
    LCD_DrawStart(40, 0, 41, 63, 7);
    pixels(3);
    EXPECT_EQ(area(40, 17, 2, 3), "..\n#.\n##\n");
}

TEST_F(Lcd, PixelsOffTheScreenAreSkippedButAdvanceTheCursor) {
    LCD_DrawPixelXY(static_cast<uint16_t>(-1), 5, 1);
    LCD_DrawPixelXY(5, static_cast<uint16_t>(-1), 1);
    LCD_DrawPixelXY(128, 5, 1);
    LCD_DrawPixelXY(5, 64, 1);
    EXPECT_EQ(lit_count(), 0u);
    // A window crossing the right edge: the pixels beyond it are skipped, the wrap still happens.
    LCD_DrawStart(126, 0, 129, 1, 0);
    pixels(8);
    EXPECT_EQ(area(124, 0, 4, 3), "..##\n..##\n....\n");
    EXPECT_EQ(lit_count(), 4u);
}

TEST_F(Lcd, WindowStartingLeftOfTheScreenShowsItsVisiblePart) {
    // Columns -2..1: counted from the left edge, the wrap comes after 4 pixels, not after one.
    LCD_DrawStart(static_cast<uint16_t>(-2), 0, 1, 2, 0);
    pixels(12);
    EXPECT_EQ(area(0, 0, 3, 4), "##.\n##.\n##.\n...\n");
    EXPECT_EQ(lit_count(), 6u);
}

TEST_F(Lcd, PositionedPixelMovesTheLeftEdgeOfTheWindow) {
    LCD_DrawStart(0, 0, 9, 9, 0);
    LCD_DrawPixelXY(7, 3, 1);
    pixels(4);
    EXPECT_EQ(area(6, 3, 5, 2), ".###.\n.##..\n");
}

// A run of pixels written at once leaves the frame and the cursor exactly as the same number of
// single pixels does, over a screen that is half lit so that background pixels show too.
TEST_F(Lcd, ARunOfPixelsEqualsThatManySinglePixels) {
    struct Case {
        const char *what;
        unsigned x0, y0, x1, y1;
        int dir;
        int place_x, place_y; // a positioned pixel first (-1: none)
        unsigned color, count;
    };
    const Case cases[] = {
        {"part of a row", 10, 5, 20, 8, 0, -1, -1, 1, 7},
        {"whole rows", 10, 5, 20, 8, 0, -1, -1, 1, 44},
        {"past the window's bottom", 10, 5, 20, 8, 0, -1, -1, 0, 100},
        {"across the right edge", 120, 0, 135, 3, 0, -1, -1, 1, 50},
        {"left of the screen", 0xFFFE, 0, 1, 2, 0, -1, -1, 1, 13},
        {"bottom row up", 0, 10, 9, 19, 1, -1, -1, 0, 35},
        {"one column", 40, 0, 40, 63, 0, -1, -1, 1, 70},
        {"below the screen", 0, 62, 127, 66, 0, -1, -1, 1, 128 * 5},
        {"after a positioned pixel", 0, 0, 9, 9, 0, 7, 3, 1, 30},
        {"a window 65536 wide", 5, 2, 4, 3, 0, -1, -1, 1, 70000},
    };
    auto setup = [](const Case &c) {
        for (unsigned y = 0; y < LCD_HEIGHT; y++)
            for (unsigned x = 0; x < LCD_WIDTH; x++)
                if ((x + y) % 2)
                    LCD_DrawPixelXY(x, y, 1);
                else
                    LCD_DrawPixelXY(x, y, 0);
        LCD_DrawStart(c.x0, c.y0, c.x1, c.y1, c.dir);
        if (c.place_x >= 0) LCD_DrawPixelXY(c.place_x, c.place_y, c.color);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setup(c);
        pixels(c.count, c.color);
        const LcdState one_by_one = gui.lcd;
        setup(c);
        LCD_DrawPixels(c.color, c.count);
        EXPECT_EQ(memcmp(gui.lcd.frame, one_by_one.frame, sizeof one_by_one.frame), 0);
        EXPECT_EQ(gui.lcd.x, one_by_one.x);
        EXPECT_EQ(gui.lcd.y, one_by_one.y);
        EXPECT_EQ(gui.lcd.xstart, one_by_one.xstart);
    }
}

TEST_F(Lcd, ColourZeroDrawsBackgroundAndTheFrameHoldsTheTwoGreys) {
    LCD_DrawStart(0, 0, 2, 0, 0);
    LCD_DrawPixel(0x0001);
    LCD_DrawPixel(0xFFFF);
    LCD_DrawPixel(0x8000);
    EXPECT_EQ(area(0, 0, 4, 1), "###.\n");
    LCD_DrawPixelXY(1, 0, 0);
    EXPECT_EQ(area(0, 0, 4, 1), "#.#.\n");
    const uint8_t lit[3] = {0, 0, 0}, dark[3] = {0xAA, 0xAA, 0xAA};
    EXPECT_EQ(memcmp(&gui.lcd.frame[0], lit, 3), 0);
    EXPECT_EQ(memcmp(&gui.lcd.frame[3], dark, 3), 0);
}

TEST_F(Lcd, DrawingIsShownOnlyAfterStopAndForceUpdate) {
    LCD_DrawStart(0, 0, 0, 0, 0);
    EXPECT_EQ(polls, 1); // drawing keeps the window responsive
    LCD_DrawPixel(1);
    LCD_ForceUpdate();
    EXPECT_EQ(repaints, 0);
    LCD_Clear(0); // clearing does not ask for a repaint either
    LCD_ForceUpdate();
    EXPECT_EQ(repaints, 0);
    LCD_DrawStop();
    EXPECT_EQ(repaints, 0);
    LCD_ForceUpdate();
    EXPECT_EQ(repaints, 1);
    LCD_ForceUpdate();
    EXPECT_EQ(repaints, 1);
}

TEST_F(Lcd, TheScaledPictureDoublesEveryPixel) {
    LCD_DrawPixelXY(3, 2, 1);
    LCD_DrawPixelXY(127, 63, 1);
    const uint8_t *s = LCD_ScaleFrame();
    auto at = [&](unsigned x, unsigned y) { return s[(y * 256 + x) * 3]; };
    for (unsigned y = 3; y <= 6; y++)
        for (unsigned x = 5; x <= 8; x++)
            EXPECT_EQ(at(x, y), (x == 6 || x == 7) && (y == 4 || y == 5) ? LCD_LIT_RGB : LCD_DARK_RGB)
                << x << "," << y;
    EXPECT_EQ(at(254, 126), LCD_LIT_RGB);
    EXPECT_EQ(at(255, 127), LCD_LIT_RGB);
    EXPECT_EQ(at(253, 127), LCD_DARK_RGB);
}

// The contrast setting changes the picture at once, without a redraw by the firmware: the shipped
// 5 keeps the frame's levels, lower settings fade lit pixels, higher ones darken the background;
// the frame itself (what the text dumps show) stays as drawn.
TEST_F(Lcd, ContrastChangesThePictureAtOnce) {
    LCD_DrawPixelXY(0, 0, 1);
    auto levels = [] {
        const uint8_t *s = LCD_ScaleFrame();
        return std::pair<int, int>(s[0], s[(0 * 256 + 2) * 3]); // a lit and a background pixel
    };
    struct Case {
        unsigned contrast;
        int lit, dark;
    } cases[] = {{5, LCD_LIT_RGB, LCD_DARK_RGB},
                 {0, 0x80, LCD_DARK_RGB},
                 {3, 0x33, LCD_DARK_RGB},
                 {10, LCD_LIT_RGB, LCD_DARK_RGB - 0x40},
                 {99, LCD_LIT_RGB, LCD_DARK_RGB - 0x40}};
    for (const Case &c : cases) {
        const int before = repaints;
        LCD_Contrast(c.contrast);
        EXPECT_EQ(repaints, before + 1) << c.contrast;
        EXPECT_EQ(levels(), std::make_pair(c.lit, c.dark)) << c.contrast;
        EXPECT_TRUE(LCD_PixelLit(0, 0));
        EXPECT_FALSE(LCD_PixelLit(1, 0));
    }
    LCD_Contrast(5);
}

} // namespace
