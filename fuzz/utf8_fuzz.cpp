// Fuzzes UTF-8 decoding: arbitrary bytes, terminated, are walked with the decoder (skipping what it
// refuses) and printed and measured as text. The walk must never step past the terminator, and a
// plain ASCII byte must decode to itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "emulator/headless/headless.h"
#include "fuzz_tree.h"
#include "lcd/lcd.h"
#include "misc.h"
#include "target.h"

namespace {

// A font with the ASCII range and a few wider ones, so that printing reaches real glyphs.
void write_font() {
    std::vector<uint8_t> f = {5};
    const uint16_t ranges[][2] = {{0x20, 0x7E}, {0xA0, 0x17F}, {0x391, 0x3C9}, {0x400, 0x45F}};
    unsigned count = 0;
    for (auto &r : ranges) {
        for (uint16_t v : r) {
            f.push_back(v & 0xFF);
            f.push_back(v >> 8);
        }
        count += r[1] - r[0] + 1;
    }
    f.insert(f.end(), {0, 0, 0, 0});
    uint32_t off = f.size() + 3 * (count + 1);
    for (unsigned i = 0; i <= count; i++) {
        f.push_back(off & 0xFF);
        f.push_back((off >> 8) & 0xFF);
        f.push_back(off >> 16);
        if (i < count) off += 1 + i % 4;
    }
    for (unsigned i = 0; i < count; i++)
        for (unsigned c = 0; c < 1 + i % 4; c++)
            f.push_back(static_cast<uint8_t>(0x11 << (c % 4)));
    FuzzTree::store("media/u8.fon", f.data(), f.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    HEADLESS_Install(nullptr, nullptr);
    FuzzTree tree; // the font lives in media/ of the fuzz tree
    write_font();
    LCD_SetFont(FONT_GetFromString("u8"));
    LCD_SetFontColor(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree;
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const char *end = text.data() + strlen(text.data());
    for (const char *p = text.data(); p < end;) {
        uint32_t code = 0xDEADBEEF;
        const char *next = utf8_to_u32(p, &code);
        if (!next) {
            const auto lead = static_cast<uint8_t>(*p);
            fuzz_check((lead & 0xC0) == 0x80 || lead >= 0xFE);
            p++;
            continue;
        }
        fuzz_check(next > p && next <= end);
        if (static_cast<uint8_t>(*p) < 0x80) fuzz_check(code == static_cast<uint8_t>(*p) && next == p + 1);
        fuzz_check(code <= 0x7FFFFFFF);
        p = next;
    }
    LCD_Clear(0);
    uint16_t w = 0, h = 0;
    LCD_GetStringDimensions(text.data(), &w, &h);
    LCD_PrintStringXY(0, 0, text.data());
    return 0;
}
