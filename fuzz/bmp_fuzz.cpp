// Fuzzes the BMP reader: arbitrary file contents are measured, tested for transparency and drawn
// whole and through windows at several offsets and positions, including off the screen. Nothing may
// fault or read outside its buffers; the frame must hold only the two pixel values.
#include <cstddef>
#include <cstdint>

#include "emulator/channels.h"
#include "emulator/headless/headless.h"
#include "emulator/lcd.h"
#include "fuzz_tree.h"
#include "lcd/lcd.h"
#include "target.h"

namespace {
const char *const path = "media/fz.bmp";
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    HEADLESS_Install(nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree;
    FuzzTree::store(path, data, size);

    LCD_Clear(0);
    uint16_t w = 0, h = 0;
    const bool found = LCD_ImageDimensions(path, &w, &h);
    const bool transparent = LCD_ImageIsTransparent(path);
    fuzz_check(found || !transparent);
    LCD_DrawWindowedImageFromFile(0, 0, path, -1, -1, 0, 0);
    LCD_DrawWindowedImageFromFile(10, 5, path, 16, 11, 0, 0);
    LCD_DrawWindowedImageFromFile(static_cast<uint16_t>(-7), 60, path, 20, 9, 3, 2);
    if (found && w && h)
        LCD_DrawWindowedImageFromFile(100, 40, path, static_cast<int16_t>(w / 2 ? w / 2 : 1),
                                      static_cast<int16_t>(h / 2 ? h / 2 : 1), w / 3, h / 3);
    for (unsigned i = 0; i < LCD_WIDTH * LCD_HEIGHT * 3; i++)
        fuzz_check(gui.lcd.frame[i] == LCD_LIT_RGB || gui.lcd.frame[i] == LCD_DARK_RGB);
    return 0;
}
