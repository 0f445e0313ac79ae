// Fuzzes the display file reader: any media/config.ini leaves label styles among the seven box
// types, font numbers among the registry's slots, only the three defined flag bits, and a result
// that is a line of the file (or 0).
#include "fuzz_tree.h"
#include "config/display.h"
#include "lcd/lcd.h"

namespace {
volatile uint32_t sink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree;
    FuzzTree::store("media/config.ini", data, size);
    const int result = CONFIG_ReadDisplay();
    size_t lines = 1;
    for (size_t i = 0; i < size; i++)
        lines += data[i] == '\n';
    // The parser also splits lines longer than its buffer.
    fuzz_check(result >= 0 && static_cast<size_t>(result) <= lines + size / 199);
    uint32_t sum = 0;
    for (const LabelDesc &d : Display.font) {
        fuzz_check(d.style <= LABEL_INVERTED);
        fuzz_check(d.font <= NUM_FONT_SLOTS);
        fuzz_check(d.pad_[0] == 0 && d.pad_[1] == 0 && d.pad_[2] == 0 && d.pad2_ == 0);
        sum += d.font + d.font_color + d.fill_color + d.outline_color;
    }
    fuzz_check(Display.keyboard.font <= NUM_FONT_SLOTS && Display.listbox.font <= NUM_FONT_SLOTS);
    fuzz_check((Display.flags & ~(BAR_TRANSPARENT | TRIM_TRANSPARENT | SHOW_BAT_ICON)) == 0);
    sink = sum + Display.metrics.line_height + Display.xygraph.fg_color + Display.trim.bg_color;
    return 0;
}
