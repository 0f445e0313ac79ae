// Fuzzes the font reader: arbitrary bytes as a .fon file are selected, measured and drawn with text
// that reaches every range of code points, including ones the file does not have. Nothing may
// fault or read outside the range table and the glyph buffer; measuring and drawing must agree on
// the width of each character.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "emulator/headless/headless.h"
#include "lcd/lcd.h"
#include "target.h"

namespace {

int home = -1, work = -1;

uint8_t slot, other;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    HEADLESS_Install(nullptr, nullptr);
    char tmpl[] = "/tmp/qv_font_fuzz_XXXXXX";
    // The fonts live in media/ of a private directory, entered only while an input runs (libFuzzer
    // takes its corpus paths relative to the directory it was started in).
    if (!mkdtemp(tmpl) || (home = open(".", O_RDONLY | O_DIRECTORY)) < 0 || chdir(tmpl) != 0 ||
        system("mkdir -p media") != 0 || (work = open(".", O_RDONLY | O_DIRECTORY)) < 0)
        abort();
    static std::string dir;
    dir = tmpl;
    atexit([] { (void)!system(("rm -rf " + dir).c_str()); });
    slot = FONT_GetFromString("fz");
    other = FONT_GetFromString("none"); // never written: selecting it fails
    if (fchdir(home) != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fchdir(work) != 0) abort();
    FILE *f = fopen("media/fz.fon", "wb");
    if (!f) return fchdir(home);
    fwrite(data, 1, size, f);
    fclose(f);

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
        check(cw == w);
        // Printing one character moves the cursor by its measured width plus one.
        char text[2] = {static_cast<char>(c < 0x80 ? c : 'A'), 0};
        if (c < 0x80 && c != '\n' && c != 0) {
            uint16_t sw = 0, sh = 0;
            LCD_GetStringDimensions(text, &sw, &sh);
            check(sw == static_cast<uint16_t>(cw + 1));
        }
        LCD_PrintCharXY(60, 20, c);
    }
    return fchdir(home);
}
