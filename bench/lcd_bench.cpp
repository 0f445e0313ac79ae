// Drawing costs: a full screen of text in the tree's normal font (8 lines, every glyph read from
// the font file) and full-screen 128x64 images read from BMP files, opaque and transparent.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "emulator/headless/headless.h"
#include "emulator/lcd.h"
#include "lcd/lcd.h"
#include "target.h"
#include "bench/bench_tree.h"

namespace {

// Runs from the repository root (or QV_SOURCE_DIR) so that the tree's fonts are found.
void enter_tree() {
    static bool entered;
    if (entered) return;
    entered = true;
    enter_bundled_tree();
}

const char *const LINES[8] = {
    "Model: Heli 450 FBL  Ch 8", "Timer 1  04:32   Bat 3.9V", "Throttle hold: ON  Idle 1",
    "AIL  -23%  ELE  +12%  RUD", "Gyro 75%  Pitch +8.5 deg",  "Curve: 5-point smoothed",
    "Protocol: DSMX  TX 100mW",  "Telemetry RSSI 87 dB ok",
};

void BM_FullScreenOfText(benchmark::State &state) {
    enter_tree();
    LCD_SetFont(FONT_GetFromString("normal"));
    LCD_SetFontColor(0xFFFF);
    unsigned glyphs = 0;
    for (const char *l : LINES)
        for (const char *p = l; *p; p++)
            glyphs++;
    for (auto _ : state) {
        LCD_Clear(0);
        for (unsigned i = 0; i < 8; i++)
            LCD_PrintStringXY(0, static_cast<uint16_t>(i * 8), LINES[i]);
        benchmark::DoNotOptimize(LCD_PixelLit(0, 0));
    }
    state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_FullScreenOfText)->Unit(benchmark::kMicrosecond);

// A 128x64 picture file: a checker of 8x8 squares with a diagonal, in either form.
std::string write_image(bool transparent) {
    const std::string path =
        "/tmp/qv_bench_" + std::to_string(getpid()) + (transparent ? "_t.bmp" : "_o.bmp");
    FILE *f = fopen(path.c_str(), "wb");
    auto put16 = [&](uint16_t v) {
        fputc(v & 0xFF, f);
        fputc(v >> 8, f);
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const uint32_t w = 128, h = 64;
    fputs("BM", f);
    put32(70 + w * h * 2);
    put32(0);
    put32(70);
    put32(40);
    put32(w);
    put32(h);
    put16(1);
    put16(16);
    put32(3);
    put32(w * h * 2);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    if (transparent) {
        put32(0x7C00), put32(0x03E0), put32(0x001F), put32(0x8000);
    } else {
        put32(0xF800), put32(0x07E0), put32(0x001F), put32(0);
    }
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; x++) {
            const bool lit = ((x / 8 + y / 8) & 1) || x == 2 * y;
            if (transparent)
                put16(x % 16 == 15 ? 0x0000 : lit ? 0xFFFF : 0x8000); // a clear column every 16
            else
                put16(lit ? 0x0000 : 0xFFFF);
        }
    fclose(f);
    return path;
}

void BM_FullScreenImage(benchmark::State &state) {
    enter_tree();
    const std::string path = write_image(state.range(0) != 0);
    for (auto _ : state) {
        LCD_DrawWindowedImageFromFile(0, 0, path.c_str(), -1, -1, 0, 0);
        benchmark::DoNotOptimize(LCD_PixelLit(0, 0));
    }
    unlink(path.c_str());
}
BENCHMARK(BM_FullScreenImage)->Arg(0)->Arg(1)->ArgName("transparent")->Unit(benchmark::kMicrosecond);

} // namespace
