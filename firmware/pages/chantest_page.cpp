// The channel monitor: a bar and a percentage for every used output and virtual channel (mixer
// output view) or for every present input and the extra PPM-in channels (stick input view); Right
// and Left switch between the two.
#include <cstring>

#include "mixer.h"
#include "misc.h"
#include "pages.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/tx.h"
#include "inputs.h"

namespace {

ChantestState &cp = pagemem.chantest;
ChantestObjs &obj = gui_objs.chantest;

constexpr uint16_t MIXER_ROW_SPACE = 13; // row pitch of the mixer output view
constexpr uint16_t MIXER_TEXT_H = 8;     // text height of the mixer output view
constexpr uint16_t STICK_ROW_EXTRA = 5;  // the stick input view's pitch over the line height
constexpr uint16_t LEFT_X = 1, RIGHT_X = 64;
constexpr uint16_t VALUE_DX = 40, VALUE_W = 18;
constexpr uint16_t BAR_W = 59, BAR_H = 4;
constexpr int16_t BAR_MIN = -125, BAR_MAX = 125;

char value_text[8]; // a value label's text while it is drawn

// The PPM-in channels listed first in the stick input view (only in the "Extend" mode).
unsigned ppm_bars() {
    if (Model.ppmin_mode != PPMIN_EXTEND) return 0;
    return Model.num_ppmin < NUM_PPM_INPUTS ? Model.num_ppmin : NUM_PPM_INPUTS;
}

bool input_present(unsigned src) { return !((Transmitter.ignored_inputs >> src) & 1); }

unsigned num_disp_bars() {
    unsigned n = 0;
    if (cp.view == 0) {
        for (unsigned c = 0; c < NUM_CHANNELS; c++)
            n += Model.templates[c] != 0;
        return n;
    }
    n = ppm_bars();
    for (unsigned src = 1; src <= NUM_INPUTS; src++)
        n += input_present(src);
    return n < CHANMON_MAX_BARS ? n : CHANMON_MAX_BARS;
}

// The source the n-th bar of the current view shows (0 past the last bar).
unsigned get_channel_idx(unsigned n) {
    if (cp.view == 0) {
        for (unsigned c = 0; c < NUM_CHANNELS; c++)
            if (Model.templates[c] && n-- == 0) return SOURCE_FIRST_CHANNEL + c;
        return 0;
    }
    const unsigned ppm = ppm_bars();
    if (n < ppm) return SOURCE_FIRST_PPM + n;
    n -= ppm;
    for (unsigned src = 1; src <= NUM_INPUTS; src++)
        if (input_present(src) && n-- == 0) return src;
    return 0;
}

// A bar's value in percent: the final output for Ch1..Ch16, the raw value for the other sources.
int16_t bar_value(unsigned n) {
    const unsigned src = get_channel_idx(n);
    if (!src) return 0;
    const int32_t raw = src >= SOURCE_FIRST_CHANNEL && src < SOURCE_FIRST_VIRT
                            ? Channels[src - SOURCE_FIRST_CHANNEL]
                            : MIXER_GetInputs()[src];
    const int32_t pct = raw / 100;
    return static_cast<int16_t>(pct < INT16_MIN ? INT16_MIN : pct > INT16_MAX ? INT16_MAX : pct);
}

const void *bar_data(unsigned n) { return reinterpret_cast<const void *>(static_cast<uintptr_t>(n)); }
unsigned data_bar(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

const char *value_cb(guiObject *, const void *data) {
    tfp_snprintf(value_text, sizeof value_text, "%d", cp.value[data_bar(data)]);
    return value_text;
}

int32_t bar_cb(void *data) { return cp.value[data_bar(data)]; }

void draw_chan(ChantestBarObjs &o, unsigned n, uint16_t x, uint16_t y) {
    const bool mixer_view = cp.view == 0;
    const uint16_t h = mixer_view ? MIXER_TEXT_H : static_cast<uint16_t>(PAGE_LineHeight());
    labelDesc.font = Display.font[mixer_view ? MICRO_FONT : DEFAULT_FONT].font;
    GUI_CreateLabelBox(&o.name, x, y, 0, h, &labelDesc, nullptr, nullptr,
                       INPUT_SourceName(o.name_text, get_channel_idx(n)));
    labelDesc.font = Display.font[DEFAULT_FONT].font;
    LabelDesc value_desc = Display.font[MICRO_FONT];
    value_desc.style = LABEL_RIGHT;
    GUI_CreateLabelBox(&o.value, static_cast<uint16_t>(x + VALUE_DX), y, VALUE_W, h, &value_desc, value_cb,
                       nullptr, bar_data(n));
    GUI_CreateBarGraph(&o.bar, static_cast<uint16_t>(x - 1), static_cast<uint16_t>(y + h), BAR_W, BAR_H,
                       BAR_MIN, BAR_MAX, TRIM_HORIZONTAL, bar_cb, const_cast<void *>(bar_data(n)));
}

// Row r holds bars 2r and 2r + 1; nothing in it is selectable.
int row_cb(int absrow, int relrow, int y, void *) {
    if (relrow < 0 || relrow >= CHANMON_ROWS) return 0;
    const unsigned first = 2u * static_cast<unsigned>(absrow);
    draw_chan(obj.bar[relrow][0], first, LEFT_X, static_cast<uint16_t>(y));
    if (first + 1 < cp.num_bars) draw_chan(obj.bar[relrow][1], first + 1, RIGHT_X, static_cast<uint16_t>(y));
    return 0;
}

void _show_bar_page(int32_t view);

unsigned chantest_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (!(flags & BUTTON_PRESS) || (flags & BUTTON_LONGPRESS)) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        labelDesc.font = Display.font[DEFAULT_FONT].font;
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    if (buttons & CHAN_ButtonMask(BUT_RIGHT)) {
        if (cp.view == 0) _show_bar_page(1);
        return 1;
    }
    if (buttons & CHAN_ButtonMask(BUT_LEFT)) {
        if (cp.view == 1) _show_bar_page(0);
        return 1;
    }
    return 0; // Up and Down scroll the rows
}

void _show_bar_page(int32_t view) {
    PAGE_SetModal(0);
    PAGE_SetActionCB(chantest_action_cb);
    PAGE_RemoveAllObjects();
    cp.view = view;
    PAGE_ShowHeader(view ? _tr("Stick input") : _tr("Mixer output"));
    cp.num_bars = static_cast<uint8_t>(num_disp_bars());
    memset(cp.value, 0, sizeof cp.value);
    const uint16_t top = static_cast<uint16_t>(PAGE_HeaderHeight());
    const uint16_t space =
        view ? static_cast<uint16_t>(PAGE_LineHeight() + STICK_ROW_EXTRA) : MIXER_ROW_SPACE;
    GUI_CreateScrollable(&obj.scrollable, 0, top, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - top),
                         static_cast<uint8_t>(space), static_cast<uint8_t>((cp.num_bars + 1) / 2), row_cb,
                         nullptr, nullptr, nullptr);
    GUI_CreateLabelBox(&obj.arrow, 118, 0, 10, top, &Display.font[DEFAULT_FONT], nullptr, nullptr,
                       view ? "<-" : "->");
}

} // namespace

void PAGE_ChantestInit(int8_t) { _show_bar_page(0); }

// Every event tick: a bar whose value changed is redrawn when its row is on screen; its value is
// kept either way, so a row scrolled in later shows it.
void PAGE_ChantestEvent() {
    const unsigned first_row = obj.scrollable.cur_row;
    const unsigned rows = obj.scrollable.visible_rows;
    for (unsigned n = 0; n < cp.num_bars; n++) {
        const int16_t v = bar_value(n);
        if (v == cp.value[n]) continue;
        cp.value[n] = v;
        const unsigned row = n / 2;
        if (row < first_row || row >= first_row + rows || row - first_row >= CHANMON_ROWS) continue;
        ChantestBarObjs &o = obj.bar[row - first_row][n % 2];
        _GUI_Redraw(&o.value.header);
        _GUI_Redraw(&o.bar.header);
    }
}

void PAGE_ChantestExit() {}
