// The emulated LCD controller: a write window with a self-advancing cursor over a 128x64 colour
// frame, and the doubled picture the window shows.
#include "lcd.h"

#include <cstring>

#include "channels.h"
#include "firmware/target.h"
#include "host.h"

namespace {
bool repaint_pending;
// The contrast setting 0..10; the shipped 5 shows the frame's own grey levels.
constexpr unsigned CONTRAST_NEUTRAL = 5;
unsigned contrast = CONTRAST_NEUTRAL;

// The grey level a frame pixel is shown with: below the neutral setting lit pixels fade toward the
// background, above it the background darkens toward the lit pixels, as on a real panel.
uint8_t shown_level(uint8_t level) {
    if (level == LCD_LIT_RGB && contrast < CONTRAST_NEUTRAL)
        return static_cast<uint8_t>(LCD_LIT_RGB + (CONTRAST_NEUTRAL - contrast) * 0x80 / CONTRAST_NEUTRAL);
    if (level == LCD_DARK_RGB && contrast > CONTRAST_NEUTRAL)
        return static_cast<uint8_t>(LCD_DARK_RGB - (contrast - CONTRAST_NEUTRAL) * 0x40 / CONTRAST_NEUTRAL);
    return level;
}

void put(unsigned x, unsigned y, bool lit) {
    uint8_t *p = &gui.lcd.frame[(y * LCD_FRAME_W + x) * 3];
    const uint8_t v = lit ? LCD_LIT_RGB : LCD_DARK_RGB;
    p[0] = p[1] = p[2] = v;
}
} // namespace

void LCD_Init() {
    CHAN_ClearState();
    repaint_pending = false;
    HOST().build_window();
}

void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, int direction) {
    LcdState &l = gui.lcd;
    l.xstart = x0;
    l.xend = x1;
    l.ystart = y0;
    l.yend = y1;
    l.x = x0;
    if (direction == 0) {
        l.y = y0;
        l.dir = 1;
    } else if (direction == 1) {
        l.y = y1;
        l.dir = -1;
    }
    HOST().poll();
}

// The window's columns are counted from its left edge modulo 2^16, so that a window that starts
// left of the screen (a negative x as a 16-bit number) and ends on it still wraps at its right edge
// and shows its visible part.
void LCD_DrawPixel(unsigned color) {
    LcdState &l = gui.lcd;
    if (l.x < LCD_FRAME_W && l.y < LCD_FRAME_H) put(l.x, l.y, color != 0);
    l.x++;
    if (static_cast<uint16_t>(l.x - l.xstart) > static_cast<uint16_t>(l.xend - l.xstart)) {
        l.x = l.xstart;
        l.y += l.dir;
    }
}

// Runs along the window's rows: each stretch up to the window's right edge (where the cursor wraps
// to the next row) is written as one block, its columns counted modulo 2^16 as above.
void LCD_DrawPixels(unsigned color, unsigned count) {
    LcdState &l = gui.lcd;
    const uint8_t v = color ? LCD_LIT_RGB : LCD_DARK_RGB;
    const uint16_t last = static_cast<uint16_t>(l.xend - l.xstart);
    if (last == 0 && l.x == l.xstart) { // one column: every pixel wraps to the next row
        for (; count; count--) {
            if (l.x < LCD_FRAME_W && l.y < LCD_FRAME_H) put(l.x, l.y, color != 0);
            l.y = static_cast<uint16_t>(l.y + l.dir);
        }
        return;
    }
    while (count) {
        const uint16_t col = static_cast<uint16_t>(l.x - l.xstart);
        if (col > last) { // a cursor placed outside its window: one pixel at a time
            LCD_DrawPixel(color);
            count--;
            continue;
        }
        // A window 65536 columns wide never wraps.
        const uint32_t to_edge = last == 0xFFFF ? count : uint32_t{last} - col + 1;
        const uint32_t n = count < to_edge ? count : to_edge;
        uint32_t x = l.x;
        for (uint32_t left = n; left;) {
            const uint32_t seg = left < 0x10000 - x ? left : 0x10000 - x;
            if (l.y < LCD_FRAME_H && x < LCD_FRAME_W) {
                const uint32_t k = seg < LCD_FRAME_W - x ? seg : LCD_FRAME_W - x;
                uint8_t *p = &gui.lcd.frame[(l.y * LCD_FRAME_W + x) * 3];
                if (k <= 8) // short runs: cheaper than a call
                    for (uint32_t b = 0; b < 3 * k; b++)
                        p[b] = v;
                else
                    memset(p, v, 3 * k);
            }
            left -= seg;
            x = (x + seg) & 0xFFFF;
        }
        count -= n;
        if (n == to_edge && last != 0xFFFF) {
            l.x = l.xstart;
            l.y = static_cast<uint16_t>(l.y + l.dir);
        } else {
            l.x = static_cast<uint16_t>(x);
        }
    }
}

void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color) {
    gui.lcd.xstart = x;
    gui.lcd.x = x;
    gui.lcd.y = y;
    LCD_DrawPixel(color);
}

void LCD_DrawStop() { repaint_pending = true; }

void LCD_ForceUpdate() {
    if (!repaint_pending) return;
    repaint_pending = false;
    HOST().lcd_repaint();
    HOST().poll();
}

void LCD_Clear(unsigned) {
    for (unsigned y = 0; y < LCD_FRAME_H; y++)
        for (unsigned x = 0; x < LCD_FRAME_W; x++)
            put(x, y, false);
}

// Takes effect on the picture at once: the whole frame is shown again.
void LCD_Contrast(unsigned value) {
    contrast = value > 10 ? 10 : value;
    repaint_pending = true;
    LCD_ForceUpdate();
}

const uint8_t *LCD_ScaleFrame() {
    const uint8_t *src = gui.lcd.frame;
    uint8_t *dst = gui.lcd.scaled;
    constexpr unsigned W2 = LCD_FRAME_W * 2;
    for (unsigned y = 0; y < LCD_FRAME_H; y++)
        for (unsigned x = 0; x < LCD_FRAME_W; x++) {
            const uint8_t *p = &src[(y * LCD_FRAME_W + x) * 3];
            const uint8_t q[3] = {shown_level(p[0]), shown_level(p[1]), shown_level(p[2])};
            for (unsigned dy = 0; dy < 2; dy++)
                for (unsigned dx = 0; dx < 2; dx++)
                    memcpy(&dst[((2 * y + dy) * W2 + 2 * x + dx) * 3], q, 3);
        }
    return dst;
}

bool LCD_PixelLit(unsigned x, unsigned y) {
    return x < LCD_FRAME_W && y < LCD_FRAME_H && gui.lcd.frame[(y * LCD_FRAME_W + x) * 3] == LCD_LIT_RGB;
}
