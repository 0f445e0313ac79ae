// Test helpers of the widget tests: a screen with the tree's fonts and a known display style,
// buttons pressed on the emulated clock, and golden frames in tests/fixtures/gui/.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "emulator/channels.h"
#include "emulator/headless/headless.h"
#include "emulator/lcd.h"
#include "emulator/headless/png.h"
#include "firmware/buttons.h"
#include "firmware/config/display.h"
#include "firmware/gui/gui.h"
#include "firmware/lcd/lcd.h"
#include "firmware/target.h"
#include "firmware/lcd/lcd_frame.h"

namespace guitest {

using lcdtest::area;
using lcdtest::frame_text;
using lcdtest::source_dir;

inline unsigned lit_in(unsigned x, unsigned y, unsigned w, unsigned h) {
    unsigned n = 0;
    for (unsigned r = 0; r < h; r++)
        for (unsigned c = 0; c < w; c++)
            n += LCD_PixelLit(x + c, y + r);
    return n;
}

// Compares the frame with tests/fixtures/gui/NAME.frame (REBASELINE=1 rewrites it). With
// GUI_PNG_DIR set, the frame is also written there as NAME.png for a look at it.
inline void expect_frame(const std::string &name) {
    if (const char *dir = getenv("GUI_PNG_DIR"))
        PNG_WriteRGB((std::string(dir) + "/" + name + ".png").c_str(), LCD_ScaleFrame(), 2 * LCD_WIDTH,
                     2 * LCD_HEIGHT);
    lcdtest::expect_golden(source_dir() + "/tests/fixtures/gui/" + name + ".frame");
}

// A cleared screen over the bundled tree (for its fonts) with a display style set here, so that
// the tests do not depend on the shipped media/config.ini; the GUI's key handler registered.
class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr);
        ASSERT_EQ(chdir((source_dir() + "/filesystem/voza7d-256").c_str()), 0);
        LCD_Clear(0);
        memset(&Display, 0, sizeof(Display));
        normal = FONT_GetFromString("normal");
        small = FONT_GetFromString("small");
        bold = FONT_GetFromString("bold");
        for (auto &f : Display.font) {
            f.font = normal;
            f.font_color = 0xFFFF;
        }
        Display.font[DIALOGBODY_FONT].font = small;
        Display.listbox.font = small;
        Display.bargraph.outline_color = 0xFFFF;
        Display.trim.outline_color = 0xFFFF;
        gui.buttons = 0;
        GUI_HandleButtons(1);
        run(100);
    }
    // No clean-up of the object list: the objects live on the test body's stack, which is gone by
    // now, and every test case runs in a process of its own.

    // Lets `ms` milliseconds pass with a button scan every 5 ms, as the event loop does.
    static void run(uint32_t ms) {
        for (uint32_t i = 0; i < ms; i++) {
            HEADLESS_Tick();
            if (CLOCK_getms() % 5 == 0) BUTTON_Handler();
        }
    }
    // Presses a button for `hold` ms and releases it.
    static void press(Button b, uint32_t hold = 50) {
        gui.buttons |= CHAN_ButtonMask(b);
        run(hold);
        gui.buttons &= ~CHAN_ButtonMask(b);
        run(20);
    }
    static LabelDesc style(LabelStyle s, uint8_t font = 0, uint16_t fill = 0) {
        LabelDesc d{};
        d.font = font;
        d.style = s;
        d.font_color = 0xFFFF;
        d.fill_color = fill;
        d.outline_color = 0xFFFF;
        return d;
    }

    uint8_t normal = 0, small = 0, bold = 0;
};

} // namespace guitest
