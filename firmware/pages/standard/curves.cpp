// The throttle and pitch curve pages of the standard mixer: one curve of nine points per flight
// mode (and, for pitch, the throttle-hold curve). Points set by hand are anchors; the points between
// two anchors are generated on a straight line.
#include <cstring>

#include "curves.h"
#include "inputs.h"
#include "standard.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "lcd/lcd.h"

namespace {

StandardPageState &mp = pagemem.stdmix;
StdCurvesObjs &obj = gui_objs.stdcurves;

int32_t pit_mode;              // flight mode edited: 0..2, 3 throttle hold
int32_t curve_mode;            // 1 throttle curves, 0 pitch curves
uint8_t pit_hold_state;        // the pitch rules have a hold rule
uint8_t selectable_bitmaps[8]; // per pit_mode + 4 * curve_mode: bit k - 1 when point k is set by hand
bool graph_shown;              // the graph is on screen (the event refreshes it)
char value_text[8];

constexpr unsigned MODE_HOLD = 3;
constexpr unsigned LAST_POINT = STDMIX_CURVE_POINTS - 1;

uint8_t &bitmap() { return selectable_bitmaps[(pit_mode & 3) + 4 * (curve_mode & 1)]; }

unsigned flight_positions() {
    const int n = INPUT_NumSwitchPos(mapped_std_channels.switches[SWITCHFUNC_FLYMODE]);
    return n < 1 ? 1 : static_cast<unsigned>(n);
}
unsigned rule_count() {
    unsigned n = 0;
    while (n < STDMIX_MAX_RULES && mp.mixer_set[n])
        n++;
    return n;
}

void set_cur_mixer() {
    unsigned idx = static_cast<unsigned>(pit_mode);
    if (pit_mode == MODE_HOLD) // the hold rule comes after one rule per position
        idx = mp.mixer_set[1] ? static_cast<unsigned>(INPUT_NumSwitchPos(mp.mixer_set[1]->sw))
                              : STDMIX_MAX_RULES;
    mp.cur_mixer = idx < STDMIX_MAX_RULES ? mp.mixer_set[idx] : nullptr;
}

void get_hold_state() {
    pit_hold_state = 0;
    const Mixer *candidate = mp.mixer_set[3] ? mp.mixer_set[3] : mp.mixer_set[2];
    if (!candidate) return;
    if (MIXER_SRC(candidate->sw) ==
        MIXER_SRC(INPUT_GetFirstSwitch(mapped_std_channels.switches[SWITCHFUNC_HOLD])))
        pit_hold_state = 1;
}

// The x position of point i on the input scale.
int32_t point_x(unsigned i) { return -CHAN_FULL_SCALE + static_cast<int32_t>(i) * 2 * CHAN_FULL_SCALE / 8; }

// The value point i shows: the curve's own point when it is a nine-point curve, else the curve's
// value at that point's place.
int point_value(unsigned i) {
    const Curve &c = mp.cur_mixer->curve;
    if (c.type == CURVE_9POINT) return c.points[i];
    return CURVE_Evaluate(point_x(i), c) / 100;
}

// Editing a point makes the rule's curve a nine-point curve through the values shown.
void make_nine_points() {
    Curve &c = mp.cur_mixer->curve;
    if (c.type == CURVE_9POINT) return;
    int8_t p[STDMIX_CURVE_POINTS];
    for (unsigned i = 0; i < STDMIX_CURVE_POINTS; i++)
        p[i] = static_cast<int8_t>(point_value(i));
    c.type = CURVE_9POINT;
    memcpy(c.points, p, sizeof p);
}

void redraw_points_and_graph() {
    for (guiTextSelect &s : obj.value)
        _GUI_Redraw(&s.header);
    _GUI_Redraw(&obj.graph.header);
}

void auto_generate() {
    if (!mp.cur_mixer) return;
    make_nine_points();
    int8_t *p = mp.cur_mixer->curve.points;
    unsigned c = 0;
    for (unsigned i = 1; i <= LAST_POINT; i++) {
        if (i != LAST_POINT && !(bitmap() & (1u << (i - 1)))) continue;
        for (unsigned j = c + 1; j < i; j++) {
            p[j] =
                static_cast<int8_t>(p[c] + (p[i] - p[c]) * static_cast<int>(j - c) / static_cast<int>(i - c));
            _GUI_Redraw(&obj.value[j].header);
        }
        c = i;
    }
    _GUI_Redraw(&obj.graph.header);
}

void update_textsel_state() {
    const bool hidden = pit_mode == MODE_HOLD && pit_hold_state == 0;
    for (unsigned i = 0; i < STDMIX_CURVE_POINTS; i++) {
        GUI_SetHidden(&obj.label[i].header, hidden);
        GUI_SetHidden(&obj.value[i].header, hidden);
        if (!hidden && i >= 1 && i < LAST_POINT) {
            GUI_TextSelectEnablePress(&obj.value[i], true);
            GUI_TextSelectEnable(&obj.value[i], (bitmap() >> (i - 1)) & 1);
        }
    }
    GUI_SetHidden(&obj.graph.header, hidden);
}

const char *pointval_cb(guiObject *, int dir, void *data) {
    const unsigned i = STANDARD_DataValue(data);
    if (!mp.cur_mixer || i > LAST_POINT) return "";
    if (dir && GUI_IsTextSelectEnabled(&obj.value[i])) {
        int changed = 0;
        const int v = GUI_TextSelectHelper(point_value(i), -100, 100, dir, 1, 5, &changed);
        if (changed) {
            make_nine_points();
            mp.cur_mixer->curve.points[i] = static_cast<int8_t>(v);
            auto_generate();
        }
    }
    tfp_snprintf(value_text, sizeof value_text, "%d", point_value(i));
    return value_text;
}

void point_press_cb(guiObject *, void *data) {
    const unsigned i = STANDARD_DataValue(data);
    if (i < 1 || i >= LAST_POINT) return;
    const uint8_t bit = static_cast<uint8_t>(1u << (i - 1));
    if (bitmap() & bit) {
        GUI_TextSelectEnable(&obj.value[i], false);
        bitmap() &= static_cast<uint8_t>(~bit);
        auto_generate();
    } else {
        GUI_TextSelectEnable(&obj.value[i], true);
        bitmap() |= bit;
    }
}

// Adds (on) or drops (off) the pitch rule that applies while the hold switch is away from its first
// position, and fetches the rules again.
void set_hold_state(bool on) {
    const unsigned count = rule_count();
    if (!count || !mp.mixer_set[1]) return;
    Mixer work[STDMIX_MAX_RULES + 1];
    for (unsigned i = 0; i < count; i++)
        work[i] = *mp.mixer_set[i];
    const unsigned k = static_cast<unsigned>(INPUT_NumSwitchPos(work[1].sw));
    if (k < 1 || k >= STDMIX_MAX_RULES || count < k) return; // no room for a hold rule
    unsigned n = k;
    if (on) {
        if (count == k) work[k] = work[0];
        work[k].sw = static_cast<uint8_t>(
            INPUT_GetFirstSwitch(mapped_std_channels.switches[SWITCHFUNC_HOLD]) | SOURCE_INVERTED);
        n = k + 1;
    }
    const unsigned dest = work[0].dest;
    MIXER_SetMixers(work, n);
    STDMIX_GetMixers(mp.mixer_set, dest, STDMIX_MAX_RULES);
    set_cur_mixer();
    redraw_points_and_graph();
}

const char *set_mode_cb(guiObject *, int dir, void *) {
    const int p = static_cast<int>(flight_positions()) - 1;
    const int max = curve_mode ? p : static_cast<int>(MODE_HOLD);
    int changed = 0;
    int mode = GUI_TextSelectHelper(pit_mode, 0, max, dir, 1, 1, &changed);
    if (changed && mode > p && mode != static_cast<int>(MODE_HOLD)) // a two-position switch has no Idle Up 2
        mode = dir > 0 ? static_cast<int>(MODE_HOLD) : p;
    if (changed && mode != pit_mode) {
        pit_mode = mode;
        set_cur_mixer();
        GUI_SetHidden(&obj.hold.header, pit_mode != MODE_HOLD);
        update_textsel_state();
        FullRedraw = 1; // hiding the hold selector clears the header line beneath it
    }
    return STDMIX_ModeName(static_cast<unsigned>(pit_mode));
}

const char *set_holdstate_cb(guiObject *, int dir, void *) {
    int changed = 0;
    const int state = GUI_TextSelectHelper(pit_hold_state, 0, 1, dir, 1, 1, &changed);
    if (changed) {
        pit_hold_state = static_cast<uint8_t>(state);
        set_hold_state(state != 0);
        update_textsel_state();
    }
    if (pit_mode != MODE_HOLD) return "";
    return pit_hold_state ? _tr("On") : _tr("Off");
}

int32_t curve_cb(int32_t x, void *) { return mp.cur_mixer ? CURVE_Evaluate(x, mp.cur_mixer->curve) : 0; }

uint8_t curpos_cb(int16_t *x, int16_t *y, uint8_t pos, void *) {
    if (pos != 0 || !mp.cur_mixer) return 0;
    const unsigned src = MIXER_SRC(mp.cur_mixer->src);
    int32_t v = src >= 1 && src <= NUM_INPUTS ? mp.raw[src] : 0;
    v = v > CHAN_FULL_SCALE ? CHAN_FULL_SCALE : v < -CHAN_FULL_SCALE ? -CHAN_FULL_SCALE : v;
    *x = static_cast<int16_t>(v);
    *y = static_cast<int16_t>(STDMIX_EvalMixerCb(v, mp.cur_mixer, CHAN_FULL_SCALE, -CHAN_FULL_SCALE));
    return 1;
}

void show_page(int32_t mode) {
    STANDARD_StartPage(STANDARD_DefaultAction);
    memset(&mp, 0, sizeof mp);
    graph_shown = false;
    curve_mode = mode;
    const StdChannels &r = mapped_std_channels;
    unsigned count;
    if (curve_mode) {
        count = STDMIX_GetMixers(mp.mixer_set, r.throttle, STDMIX_MAX_RULES);
        pit_hold_state = 0;
    } else {
        count = STDMIX_GetMixers(mp.mixer_set, r.collective, STDMIX_MAX_RULES);
        get_hold_state();
    }
    const int positions = INPUT_NumSwitchPos(r.switches[SWITCHFUNC_FLYMODE]);
    if (static_cast<int>(count) != positions + pit_hold_state) {
        STANDARD_ShowInvalid();
        return;
    }
    // A mode the page does not offer (left by the other curves page or another switch) becomes
    // the last one it does.
    const int p = static_cast<int>(flight_positions()) - 1;
    if (pit_mode > p && (curve_mode || pit_mode != static_cast<int>(MODE_HOLD))) pit_mode = p;
    set_cur_mixer();

    PAGE_ShowHeader(_tr("Mode"));
    LabelDesc centre = labelDesc;
    centre.style = LABEL_CENTER;
    const uint16_t w = Display.metrics.header_widget_height;
    GUI_CreateTextSelectPlate(&obj.mode, 35, 0, 55, w, &centre, nullptr, set_mode_cb, nullptr);
    GUI_CreateTextSelectPlate(&obj.hold, 92, 0, 36, w, &centre, nullptr, set_holdstate_cb, nullptr);
    GUI_SetHidden(&obj.hold.header, pit_mode != MODE_HOLD);
    STANDARD_DrawCurvePoints(pointval_cb, point_press_cb);
    GUI_CreateXYGraph(&obj.graph, 77, PAGE_HeaderHeight(), 50, 50, -CHAN_FULL_SCALE, -CHAN_FULL_SCALE,
                      CHAN_FULL_SCALE, CHAN_FULL_SCALE, 0, 0, curve_cb, curpos_cb, nullptr, nullptr);
    graph_shown = true;
    update_textsel_state();
    GUI_Select1stSelectableObj();
}

} // namespace

void STANDARD_DrawCurvePoints(const char *(*value_cb)(guiObject *, int, void *),
                              void (*press_cb)(guiObject *, void *)) {
    struct Place {
        uint8_t point, x, dy;
        const char *label;
    };
    // In screen order: L and H, M, then the pairs below.
    static constexpr Place PLACES[STDMIX_CURVE_POINTS] = {
        {0, 0, 0, "L"},  {8, 40, 0, "H"},  {4, 20, 10, "M"}, {1, 0, 20, "2"},  {2, 40, 20, "3"},
        {3, 0, 30, "4"}, {5, 40, 30, "6"}, {6, 0, 40, "7"},  {7, 40, 40, "8"},
    };
    LabelDesc tiny = labelDesc;
    tiny.font = Display.font[TINY_FONT].font;
    LabelDesc tiny_centre = tiny;
    tiny_centre.style = LABEL_CENTER;
    const unsigned y0 = Display.metrics.line_space;
    for (const Place &pl : PLACES) {
        const uint16_t y = static_cast<uint16_t>(y0 + pl.dy);
        void *data = STANDARD_Data(pl.point);
        GUI_CreateLabelBox(&obj.label[pl.point], pl.x, y, 6, 9, &tiny, nullptr, nullptr, pl.label);
        const bool inner = pl.point != 0 && pl.point != LAST_POINT;
        GUI_CreateTextSelectPlate(&obj.value[pl.point], static_cast<uint16_t>(pl.x + 6), y, 32, 9,
                                  &tiny_centre, inner ? press_cb : nullptr, value_cb, data);
    }
}

void PAGE_ThroCurvesInit(int8_t) { show_page(1); }
void PAGE_PitCurvesInit(int8_t) { show_page(0); }

void PAGE_CurvesEvent() {
    if (!graph_shown) return;
    if (MIXER_GetCachedInputs(mp.raw, 100)) _GUI_Redraw(&obj.graph.header);
}
