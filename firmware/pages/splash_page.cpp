// The start-up page "Welcome": the splash picture and the firmware version for the configured time,
// then the main page.
#include "misc.h"
#include "pages.h"
#include "target.h"
#include "lcd/lcd.h"
#include "config/tx.h"

namespace {

constexpr const char *SPLASH_FILE = "media/splash.bmp";
uint32_t deadline; // 0 until the first event tick of the splash page

unsigned splash_action_cb(uint32_t, uint8_t, void *) {
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}

} // namespace

void PAGE_SplashInit(int8_t) {
    // A delay of 0 skips the splash; the return keeps its objects from being built over the main
    // page.
    if (Transmitter.splash_delay == 0) {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        return;
    }
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(splash_action_cb);
    SplashObjs &obj = gui_objs.splash;
    const unsigned line = PAGE_LineHeight();
    uint16_t w, h;
    // A picture that is missing or too large is left out, and the version label is still shown.
    if (LCD_ImageDimensions(SPLASH_FILE, &w, &h) && w <= 126 && h + line < 61)
        GUI_CreateImageOffset(&obj.image, static_cast<uint16_t>((LCD_WIDTH - w) / 2),
                              static_cast<uint16_t>((LCD_HEIGHT - h - line) / 2), w, h, 0, 0, SPLASH_FILE,
                              nullptr, nullptr);
    GUI_CreateLabelBox(&obj.version, 0, static_cast<uint16_t>(63 - line), LCD_WIDTH,
                       static_cast<uint16_t>(line), &Display.font[MICRO_FONT], nullptr, nullptr,
                       QuorvantaVersion);
}

void PAGE_SplashEvent() {
    // While a dialog is up the deadline is neither set nor checked, but one already set keeps
    // running.
    if (GUI_IsModal()) return;
    if (deadline == 0) {
        deadline = CLOCK_getms() + Transmitter.splash_delay * 100u;
        // 0 stands for "not set yet", so a sum that wraps to exactly 0 becomes 1.
        if (deadline == 0) deadline = 1;
    }
    // The signed difference stays right when the millisecond counter wraps: now 0xFFFFFFF0 and
    // deadline 0x10 give -32, not yet due.
    if (static_cast<int32_t>(CLOCK_getms() - deadline) > 0) PAGE_ChangeByID(PAGEID_MAIN, 0);
}

void PAGE_SplashExit() {}
