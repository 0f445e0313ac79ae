// Fuzzes the font reader: arbitrary bytes as a .fon file are selected, measured and drawn with text
// that reaches every range of code points, including ones the file does not have. Nothing may
// fault or read outside the range table and the glyph buffer; measuring and drawing must agree on
// the width of each character.
#include <cstddef>
#include <cstdint>

#include "emulator/headless/headless.h"
#include "fuzz_tree.h"
#include "lcd/lcd.h"
#include "target.h"

namespace {

uint8_t slot, other;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    HEADLESS_Install(nullptr, nullptr);
    FuzzTree tree; // the fonts live in media/ of the fuzz tree
    slot = FONT_GetFromString("fz");
    other = FONT_GetFromString("none"); // never written: selecting it fails
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree;
    FuzzTree::store("media/fz.fon", data, size);

    LCD_SetFont(0);
    LCD_SetFont(slot);
    LCD_SetFont(other); // fails: the fuzzed font stays selected when it opened
    LCD_Clear(0);
    LCD_SetFontColor(0xFFFF);
    static const char *const texts[] = {
        "Ag 0123 ~",
        "\xC3\xA9\xC5\x93\xCE\xA9\xD0\x96",
        "\xE2\x82\xAC\xEF\xBF\xBF\xF0\x9F\x98\x80",
        "a\nb\n\nc",
        "\x80\xFE\xFF",
        "\x01\x1F ",
    };
    for (const char *t : texts) {
        uint16_t w = 0, h = 0;
        LCD_GetStringDimensions(t, &w, &h);
        LCD_PrintStringXY(3, 5, t);
        LCD_PrintStringXY(static_cast<uint16_t>(-20), 60, t);
    }
    for (uint32_t c : {0u, 0x20u, 0x41u, 0xFFu, 0x100u, 0x3A9u, 0x416u, 0xFFFFu, 0x10000u, 0x7FFFFFFFu}) {
        uint16_t w = 0, h = 0;
        const uint16_t cw = LCD_GetCharDimensions(c, &w, &h);
        fuzz_check(cw == w);
        // Printing one character moves the cursor by its measured width plus one.
        char text[2] = {static_cast<char>(c < 0x80 ? c : 'A'), 0};
        if (c < 0x80 && c != '\n' && c != 0) {
            uint16_t sw = 0, sh = 0;
            LCD_GetStringDimensions(text, &sw, &sh);
            fuzz_check(sw == static_cast<uint16_t>(cw + 1));
        }
        LCD_PrintCharXY(60, 20, c);
    }
    return 0;
}
