// The D/R & Exp page of the standard mixer: rate and expo of the aileron, elevator or rudder rule of
// each position of its switch, over a graph of the rule selected.
#include <cstring>

#include "curves.h"
#include "inputs.h"
#include "standard.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "lcd/lcd.h"

namespace {

// The page edits the model in place: PAGE_DrExpInit points mp.mixer_set at the model's own rules,
// and the rate and expo selectors write straight into them. Each selector then calls follow, which
// picks the rule that curve_cb and curpos_cb draw. Changing the function runs the init again,
// because another channel and another switch then apply. PAGE_DrExpCurvesEvent moves the cursor as
// the inputs change.
StandardPageState &mp = pagemem.stdmix;
StdCurvesObjs &obj = gui_objs.stdcurves;

int32_t drexp_type;       // 0 aileron, 1 elevator, 2 rudder
// Kept between visits, so graph_rule checks it before indexing and the init resets it when the
// list is shorter.
int32_t current_pit_mode; // the switch position whose rule the graph shows
unsigned positions;       // rows of the list
bool graph_shown;
// Rate text goes in slot 0 and expo text in slot 1, so neither callback overwrites the string the
// other returned.
char value_text[2][12];

// A little above the 12500 to which curpos_cb limits y, so a cursor at full deflection stays
// inside the graph.
constexpr int32_t GRAPH_MAX = 12510;

const Mixer *graph_rule() {
    return current_pit_mode >= 0 && current_pit_mode < STDMIX_MAX_RULES ? mp.mixer_set[current_pit_mode]
                                                                        : nullptr;
}

// The graph follows the row being edited or selected.
void follow(guiObject *o, unsigned r, bool changed) {
    // Redraws only on an edit or when the selection reaches another row. The index is set first
    // because the graph callbacks read it.
    if (changed || (o == GUI_GetSelected() && static_cast<int32_t>(r) != current_pit_mode)) {
        current_pit_mode = static_cast<int32_t>(r);
        _GUI_Redraw(&obj.graph.header);
    }
}

const char *type_cb(guiObject *, int dir, void *) {
    int changed = 0;
    const int t = GUI_TextSelectHelper(drexp_type, 0, 2, dir, 1, 1, &changed);
    if (changed) {
        drexp_type = t;
        // drexp_type has to be set by now, since the init takes the channel and switch from it.
        PAGE_DrExpInit(0); // the rows follow the new function's switch
    }
    static constexpr const char *NAMES[3] = {_tr_noop("AIL"), _tr_noop("ELE"), _tr_noop("RUD")};
    return _tr(NAMES[drexp_type]);
}

const char *rate_cb(guiObject *o, int dir, void *data) {
    const unsigned r = STANDARD_DataValue(data);
    Mixer *m = r < STDMIX_MAX_RULES ? mp.mixer_set[r] : nullptr;
    if (!m) return "";
    int changed = 0;
    m->scalar = static_cast<int8_t>(GUI_TextSelectHelper(m->scalar, 0, 125, dir, 1, 5, &changed));
    follow(o, r, changed);
    tfp_snprintf(value_text[0], sizeof value_text[0], "%d%%", m->scalar);
    return value_text[0];
}

const char *expo_cb(guiObject *o, int dir, void *data) {
    const unsigned r = STANDARD_DataValue(data);
    Mixer *m = r < STDMIX_MAX_RULES ? mp.mixer_set[r] : nullptr;
    if (!m) return "";
    int changed = 0;
    m->curve.points[0] =
        static_cast<int8_t>(GUI_TextSelectHelper(m->curve.points[0], -100, 100, dir, 1, 5, &changed));
    // Has to come before follow, which sets current_pit_mode to r and would make the second
    // condition false.
    if (changed || (o == GUI_GetSelected() && static_cast<int32_t>(r) != current_pit_mode))
        m->curve.points[1] = m->curve.points[0]; // both sides alike
    follow(o, r, changed);
    if (m->curve.points[0] == 0) return _tr("LIN");
    tfp_snprintf(value_text[1], sizeof value_text[1], "%d%%", m->curve.points[0]);
    return value_text[1];
}

// relrow is the slot on screen and absrow the rule, so the selectors carry absrow and still edit
// the right rule after scrolling. The name takes one line and the two selectors the next, hence
// the double row height in PAGE_DrExpInit.
int row_cb(int absrow, int relrow, int y, void *) {
    if (relrow < 0 || relrow >= STDMIX_MAX_RULES) return 0;
    const uint16_t top = static_cast<uint16_t>(y), s = Display.metrics.line_space;
    const unsigned r = static_cast<unsigned>(absrow);
    GUI_CreateLabelBox(&obj.rate_label[relrow], 0, top, 67, PAGE_LineHeight(), &labelDesc, nullptr, nullptr,
                       STDMIX_ModeName(r));
    LabelDesc tiny = labelDesc;
    tiny.font = Display.font[TINY_FONT].font;
    tiny.style = LABEL_CENTER;
    GUI_CreateTextSelectPlate(&obj.rate[relrow], 0, static_cast<uint16_t>(top + s), 30, PAGE_LineHeight(),
                              &tiny, nullptr, rate_cb, STANDARD_Data(r));
    GUI_CreateTextSelectPlate(&obj.expo[relrow], 31, static_cast<uint16_t>(top + s), 36, PAGE_LineHeight(),
                              &tiny, nullptr, expo_cb, STANDARD_Data(r));
    return 2;
}

guiObject *getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= STDMIX_MAX_RULES) return nullptr;
    return col == 0 ? &obj.rate[relrow].header : &obj.expo[relrow].header;
}

int32_t curve_cb(int32_t x, void *) {
    const Mixer *m = graph_rule();
    // Multiplies before dividing to keep precision: a curve value of 5000 at rate 50 gives 2500.
    return m ? CURVE_Evaluate(x, m->curve) * m->scalar / 100 : 0;
}

uint8_t curpos_cb(int16_t *x, int16_t *y, uint8_t pos, void *) {
    const Mixer *m = graph_rule();
    if (pos != 0 || !m) return 0;
    // Strips the flag bits so that the source can index mp.raw; a source that is no input puts the
    // cursor at 0.
    const unsigned src = MIXER_SRC(m->src);
    int32_t v = src >= 1 && src <= NUM_INPUTS ? mp.raw[src] : 0;
    v = v > CHAN_FULL_SCALE ? CHAN_FULL_SCALE : v < -CHAN_FULL_SCALE ? -CHAN_FULL_SCALE : v;
    *x = static_cast<int16_t>(v);
    *y = static_cast<int16_t>(STDMIX_EvalMixerCb(v, m, 12500, -12500));
    return 1;
}

} // namespace

void PAGE_DrExpInit(int8_t) {
    STANDARD_StartPage(STANDARD_DefaultAction);
    memset(&mp, 0, sizeof mp);
    // Cleared before the early return below, so the event handler leaves the graph alone while the
    // invalid message shows.
    graph_shown = false;
    if (drexp_type < 0 || drexp_type > 2) drexp_type = 0;
    const StdChannels &r = mapped_std_channels;
    const uint8_t dest[3] = {r.aileron, r.elevator, r.rudder};
    const unsigned count = STDMIX_GetMixers(mp.mixer_set, dest[drexp_type], STDMIX_MAX_RULES);
    const int pos = INPUT_NumSwitchPos(r.switches[SWITCHFUNC_DREXP_AIL + drexp_type]);
    // Rules are matched to switch positions by index, so the counts must agree: two rules on a
    // three-position switch are refused.
    if (static_cast<int>(count) != pos) {
        STANDARD_ShowInvalid();
        return;
    }
    positions = count;
    if (current_pit_mode >= static_cast<int32_t>(positions)) current_pit_mode = 0;
    PAGE_ShowHeader("");
    LabelDesc centre = labelDesc;
    centre.style = LABEL_CENTER;
    GUI_CreateTextSelectPlate(&obj.mode, 0, 0, 60, Display.metrics.header_widget_height, &centre, nullptr,
                              type_cb, nullptr);
    const uint16_t h = PAGE_HeaderHeight();
    GUI_CreateScrollable(&obj.scrollable, 0, h, 76, static_cast<uint16_t>(LCD_HEIGHT - h),
                         static_cast<uint8_t>(2 * Display.metrics.line_space),
                         static_cast<uint8_t>(positions), row_cb, getobj_cb, nullptr, nullptr);
    GUI_CreateXYGraph(&obj.graph, 77, h, 50, 50, -CHAN_FULL_SCALE, -GRAPH_MAX, CHAN_FULL_SCALE, GRAPH_MAX, 0,
                      0, curve_cb, curpos_cb, nullptr, nullptr);
    graph_shown = true;
    GUI_Select1stSelectableObj();
}

void PAGE_DrExpCurvesEvent() {
    if (!graph_shown) return;
    // Redraws only when the call reports a change in mp.raw, the values curpos_cb reads.
    if (MIXER_GetCachedInputs(mp.raw, 100)) _GUI_Redraw(&obj.graph.header);
}
