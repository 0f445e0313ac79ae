// The standard-mixer pages that edit a few fields each: Throttle hold (the throttle channel's
// safety), Gyro sense (gain per switch position and the gyro's output channel), Swash (type and the
// three mixes) and Switch assignment (which switch drives which function).
#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "music.h"
#include "standard.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "lcd/lcd.h"

namespace {

// Four pages are built here from labels and value selectors whose callbacks both draw and edit.
// Throttle hold, Gyro sense and Swash write each change to the model at once, while Switch
// assignment collects its choices in switch_idx until ENTER stores them. Gyro gains and swash
// mixes are held differently in the model than on screen, so output and swashmix are filled from
// it before the selectors are made. A selector's index is also its callback data, which is how one
// callback serves several fields.
StandardPageState &mp = pagemem.stdmix;
StdFieldsObjs &obj = gui_objs.stdfields;
StdSwitchObjs &sw_obj = gui_objs.stdswitch;

// Shared by the callbacks here, so a returned text holds only until the next one formats its own.
char value_text[16];

constexpr unsigned GYRO_MAX_RULES = 3;
// Also indexes Model.templates and is written to the rules as their dest.
int32_t gyro_output;                 // output channel index of the gyro gain: 4 (Ch5) or 6 (Ch7)
uint8_t output[GYRO_MAX_RULES];      // gain per switch position, percent
int8_t swashmix[3];                  // signed mix: 0 aileron, 1 elevator, 2 collective
uint8_t switch_idx[SWITCHFUNC_LAST]; // the switch chosen per slot, not saved yet

uint16_t L() { return PAGE_LineHeight(); }
uint16_t S() { return Display.metrics.line_space; }

LabelDesc centred() {
    LabelDesc d = labelDesc;
    d.style = LABEL_CENTER;
    return d;
}

const char *number(const char *format, int value) {
    tfp_snprintf(value_text, sizeof value_text, format, value);
    return value_text;
}

// A label at x 0 and a value selector beside it.
void field(unsigned i, uint16_t y, const char *label, uint16_t x, uint16_t w,
           const char *(*value_cb)(guiObject *, int, void *)) {
    GUI_CreateLabelBox(&obj.label[i], 0, y, 0, L(), &labelDesc, nullptr, nullptr, label);
    const LabelDesc c = centred();
    // The index goes along as data, so a callback serving several fields depends on the numbers
    // its page passes to field.
    GUI_CreateTextSelectPlate(&obj.value[i], x, y, w, L(), &c, nullptr, value_cb, STANDARD_Data(i));
}

// ---- throttle hold --------------------------------------------------------------------------------

Limit &throttle_limit() { return Model.limits[mapped_std_channels.throttle % NUM_OUT_CHANNELS]; }

const char *thold_cb(guiObject *, int dir, void *) {
    Limit &l = throttle_limit();
    int changed = 0;
    // Any nonzero safety source counts as on, whichever switch it names.
    const int on = GUI_TextSelectHelper(l.safetysw != 0, 0, 1, dir, 1, 1, &changed);
    if (changed) {
        if (on) {
            const uint8_t hold = mapped_std_channels.switches[SWITCHFUNC_HOLD];
            // Without a hold switch the source stays 0, so the field falls back to Off even though
            // On was chosen.
            l.safetysw = hold ? static_cast<uint8_t>(hold | SOURCE_INVERTED) : 0;
            // A value of 0 is taken as unset and gets a default; any other value survives
            // switching the hold off and on again.
            if (l.safetyval == 0) l.safetyval = -110;
        } else {
            l.safetysw = 0;
        }
        // The hold position can be edited only while the safety has a source, so the second
        // selector follows each change here.
        GUI_TextSelectEnable(&obj.value[1], l.safetysw != 0);
        _GUI_Redraw(&obj.value[1].header);
    }
    return l.safetysw ? _tr("On") : _tr("Off");
}

const char *hold_position_cb(guiObject *o, int dir, void *) {
    Limit &l = throttle_limit();
    // The cast needs o to be the header of a guiTextSelect, as it is for selectors made by field.
    // While the hold is off this returns early, so turning the selector can't alter the stored
    // value.
    if (!l.safetysw || !GUI_IsTextSelectEnabled(reinterpret_cast<guiTextSelect *>(o))) return _tr("Off");
    int changed = 0;
    l.safetyval = static_cast<int16_t>(GUI_TextSelectHelper(l.safetyval, -200, 200, dir, 1, 5, &changed));
    return number("%d", l.safetyval);
}

// ---- gyro sense -----------------------------------------------------------------------------------

unsigned fetch_gyro_rules(unsigned dest) { return STDMIX_GetMixers(mp.mixer_set, dest, GYRO_MAX_RULES); }

// Maps a scalar of -100 to 100 onto 0 to 100 percent: -100 gives 0, 0 gives 50 and 100 gives 100.
// The halving drops odd steps, so 51 shows as 75 and would be written back as 50, but gyro_val_cb
// writes only on an edit. Positions without a rule get 0.
void compute_output() {
    for (unsigned i = 0; i < GYRO_MAX_RULES; i++)
        output[i] = mp.mixer_set[i] ? static_cast<uint8_t>((mp.mixer_set[i]->scalar + 100) / 2) : 0;
}

const char *gyro_output_cb(guiObject *, int dir, void *) {
    int changed = 0;
    // Limits 4 and 6 with a step of 2 leave just those two channels to choose from.
    const int next = GUI_TextSelectHelper(gyro_output, 4, 6, dir, 2, 2, &changed);
    if (changed) {
        // The rules are copied out first because mixer_set points into the model's mixers, which
        // MIXER_SetMixers is about to rewrite.
        Mixer work[GYRO_MAX_RULES];
        unsigned n = 0;
        // Stopping at the first null is enough, since STDMIX_GetMixers packs the rules at the
        // front.
        for (; n < GYRO_MAX_RULES && mp.mixer_set[n]; n++) {
            work[n] = *mp.mixer_set[n];
            work[n].dest = static_cast<uint8_t>(next);
        }
        // The old channel's template becomes none, so its rules go when the new ones are stored.
        Model.templates[next] = TEMPLATE_EXPO_DR;
        Model.templates[next == 4 ? 6 : 4] = TEMPLATE_NONE;
        gyro_output = next;
        MIXER_SetMixers(n ? work : nullptr, n);
        // The old pointers may no longer lead to these rules, so they are looked up again under
        // the new channel before the gains are recomputed.
        fetch_gyro_rules(static_cast<unsigned>(gyro_output));
        compute_output();
        for (unsigned i = 2; i < 2 + GYRO_MAX_RULES; i++)
            _GUI_Redraw(&obj.value[i].header);
    }
    // Channel indexes count from 0 and the text from 1, so index 4 reads as 5 and index 6 as 7.
    tfp_snprintf(value_text, sizeof value_text, gyro_output == 4 ? "%s/%s5" : "%s/%s7",
                 gyro_output == 4 ? _tr("GEAR") : _tr("AUX2"), _tr("Ch"));
    return value_text;
}

const char *gyro_val_cb(guiObject *, int dir, void *data) {
    // Gain selectors start at object index 2, so data 2 means rule 0. Data below 2 wraps to a huge
    // unsigned number and fails the range check.
    const unsigned i = STANDARD_DataValue(data) - 2;
    if (i >= GYRO_MAX_RULES || !mp.mixer_set[i]) return "";
    int changed = 0;
    output[i] = static_cast<uint8_t>(GUI_TextSelectHelper(output[i], 0, 100, dir, 1, 2, &changed));
    // The inverse of compute_output: 75 percent becomes 50 and 0 percent becomes -100, so the
    // result fits the signed byte.
    if (changed) mp.mixer_set[i]->scalar = static_cast<int8_t>(2 * output[i] - 100);
    return number("%d%%", output[i]);
}

// ---- swash ----------------------------------------------------------------------------------------

constexpr uint8_t SWASH_BITS[3] = {SWASH_INV_AILERON, SWASH_INV_ELEVATOR, SWASH_INV_COLLECTIVE};

// Mixes apply only with a swash type set. The redraw is needed because swash_mix_cb shows a
// different text without one.
void enable_mixes() {
    for (unsigned i = 0; i < 3; i++) {
        GUI_TextSelectEnable(&obj.value[i], Model.swash_type != SWASH_NONE);
        _GUI_Redraw(&obj.value[i].header);
    }
}

const char *swash_type_cb(guiObject *, int dir, void *) {
    int changed = 0;
    const int t =
        GUI_TextSelectHelper(static_cast<int>(Model.swash_type), 0, SWASH_LAST, dir, 1, 1, &changed);
    if (changed) {
        Model.swash_type = static_cast<SwashType>(t);
        enable_mixes();
    }
    // Indexed by the stored type, so the order has to match the values of SwashType.
    static constexpr const char *FORMATS[SWASH_LAST + 1] = {"1%s", "3%s 120", "3%s 120x", "3%s 140",
                                                            "3%s 90"};
    // A stored type beyond the last is shown with the first format, which keeps the index inside
    // the table.
    const unsigned type = Model.swash_type <= SWASH_LAST ? Model.swash_type : 0;
    tfp_snprintf(value_text, sizeof value_text, FORMATS[type], _tr("Servo"));
    return value_text;
}

// Selector i (0 ELE, 1 AIL, 2 PIT) edits mix index 1, 0, 2.
const char *swash_mix_cb(guiObject *, int dir, void *data) {
    static constexpr unsigned MIX[3] = {1, 0, 2};
    const unsigned k = STANDARD_DataValue(data);
    if (k >= 3) return "";
    const unsigned i = MIX[k];
    // Returns before the helper, so the stored mixes keep their values while no swash type is set.
    if (Model.swash_type == SWASH_NONE) return _tr("None");
    int changed = 0;
    swashmix[i] = static_cast<int8_t>(GUI_TextSelectHelper(swashmix[i], -100, 100, dir, 1, 5, &changed));
    if (changed) {
        const int v = swashmix[i];
        // The model keeps size and sign apart. An elevator mix of -40 is stored as 40 with
        // SWASH_INV_ELEVATOR set; +40 stores the same size and clears that bit. The bits of the
        // other two mixes are left as they are.
        Model.swash_mix[i] = static_cast<uint8_t>(v < 0 ? -v : v);
        Model.swash_invert = static_cast<uint8_t>(v < 0 ? Model.swash_invert | SWASH_BITS[i]
                                                        : Model.swash_invert & ~SWASH_BITS[i]);
    }
    return number("%d", swashmix[i]);
}

// ---- switch assignment ----------------------------------------------------------------------------

constexpr const char *SLOT_LABELS[SWITCHFUNC_LAST] = {
    _tr_noop("Fly mode"),     _tr_noop("Thr hold"),     _tr_noop("Gyro sense"),
    _tr_noop("D/R&Exp -AIL"), _tr_noop("D/R&Exp -ELE"), _tr_noop("D/R&Exp -RUD"),
};

const char *switch_cb(guiObject *, int dir, void *data) {
    const unsigned i = STANDARD_DataValue(data);
    if (i >= SWITCHFUNC_LAST) return "";
    // With dir 0 the call only draws, and the choice must not move.
    if (dir) {
        unsigned src = INPUT_SelectAbbrevSource(switch_idx[i], dir);
        if (MIXER_SRC(src) < SOURCE_FIRST_SWITCH) src = SOURCE_FIRST_SWITCH; // only switches
        // A step beyond the last input is dropped and the previous switch kept.
        if (MIXER_SRC(src) <= SOURCE_LAST_INPUT) switch_idx[i] = static_cast<uint8_t>(src);
    }
    return INPUT_SourceNameAbbrevSwitch(value_text, switch_idx[i]);
}

// The slot on screen picks the objects, while the absolute row picks the function and travels as
// data, so scrolling doesn't mix up the assignments.
int switch_row_cb(int absrow, int relrow, int y, void *) {
    if (absrow < 0 || absrow >= SWITCHFUNC_LAST || relrow < 0 || relrow >= SWITCHFUNC_LAST) return 0;
    const uint16_t top = static_cast<uint16_t>(y);
    GUI_CreateLabelBox(&sw_obj.label[relrow], 0, top, 0, L(), &labelDesc, nullptr, nullptr,
                       _tr(SLOT_LABELS[absrow]));
    const LabelDesc c = centred();
    GUI_CreateTextSelectPlate(&sw_obj.value[relrow], 77, top, 46, L(), &c, nullptr, switch_cb,
                              STANDARD_Data(static_cast<unsigned>(absrow)));
    return 1;
}

guiObject *switch_getobj_cb(int relrow, int, void *) {
    return relrow >= 0 && relrow < SWITCHFUNC_LAST ? &sw_obj.value[relrow].header : nullptr;
}

void save_switches() {
    MUSIC_Play(MUSIC_SAVING);
    memcpy(mapped_std_channels.switches, switch_idx, sizeof switch_idx);
    Limit &l = throttle_limit();
    // The throttle safety holds its own copy of the hold switch, so it has to be rebuilt or it
    // would keep obeying the old one. A safety that is off stays off, and clearing the hold switch
    // turns it off.
    if (l.safetysw) {
        const uint8_t hold = switch_idx[SWITCHFUNC_HOLD];
        l.safetysw = hold ? static_cast<uint8_t>(hold | SOURCE_INVERTED) : 0;
    }
    STDMIXER_SaveSwitches();
}

// ENTER, pressed or held, saves all slots at once and returns 1; other buttons, and releases, go
// to the default action.
unsigned switch_action_cb(uint32_t buttons, uint8_t flags, void *data) {
    if (!(flags & BUTTON_RELEASE) && (buttons & CHAN_ButtonMask(BUT_ENTER)) &&
        (flags & (BUTTON_PRESS | BUTTON_LONGPRESS))) {
        save_switches();
        return 1;
    }
    return STANDARD_DefaultAction(buttons, flags, data);
}

} // namespace

void PAGE_ThroHoldInit(int8_t) {
    STANDARD_StartPage(STANDARD_DefaultAction);
    PAGE_ShowHeader(_tr("Throttle hold"));
    const uint16_t y = static_cast<uint16_t>(PAGE_HeaderHeight() + 1);
    field(0, y, _tr("Thr hold"), 75, 40, thold_cb);
    field(1, static_cast<uint16_t>(y + S()), _tr("Hold position"), 75, 40, hold_position_cb);
    // Sets the starting state from the model; later changes go through thold_cb.
    GUI_TextSelectEnable(&obj.value[1], throttle_limit().safetysw != 0);
    GUI_Select1stSelectableObj();
}

void PAGE_GyroSenseInit(int8_t) {
    STANDARD_StartPage(STANDARD_DefaultAction);
    memset(&mp, 0, sizeof mp);
    const StdChannels &r = mapped_std_channels;
    unsigned count = fetch_gyro_rules(r.gyro_b);
    // The second gyro channel is tried first and the other only when it has no rules, so rules on
    // both show those of gyro_b.
    if (!count) count = fetch_gyro_rules(r.gyro_a);
    // One rule per switch position is needed, because value i is the gain at position i.
    if (static_cast<int>(count) != INPUT_NumSwitchPos(r.switches[SWITCHFUNC_GYROSENSE])) {
        STANDARD_ShowInvalid();
        return;
    }
    // The channel is read from the rule itself. The count is tested first because mixer_set[0] is
    // null without rules.
    gyro_output = count && mp.mixer_set[0]->dest == 6 ? 6 : 4;
    compute_output();
    PAGE_ShowHeader(_tr("Gyro sense"));
    uint16_t y = static_cast<uint16_t>(PAGE_HeaderHeight() + 1);
    field(0, y, _tr("Channel"), 63, 65, gyro_output_cb);
    for (unsigned i = 0; i < count; i++) {
        y = static_cast<uint16_t>(y + S());
        // Each label gets its own buffer, as value_text is reused by the value callbacks.
        tfp_snprintf(obj.text[i], sizeof obj.text[i], "%s %d", _tr("Value"), static_cast<int>(i));
        field(2 + i, y, obj.text[i], 63, 40, gyro_val_cb);
    }
    GUI_Select1stSelectableObj();
}

void PAGE_SwashInit(int8_t) {
    STANDARD_StartPage(STANDARD_DefaultAction);
    // Joins size and sign into one number: a size of 30 with its invert bit set becomes -30.
    for (unsigned i = 0; i < 3; i++)
        swashmix[i] = static_cast<int8_t>((Model.swash_invert & SWASH_BITS[i]) ? -Model.swash_mix[i]
                                                                               : Model.swash_mix[i]);
    PAGE_ShowHeader(_tr("SwashType"));
    const LabelDesc c = centred();
    GUI_CreateTextSelectPlate(&obj.type, 60, 0, 68, Display.metrics.header_widget_height, &c, nullptr,
                              swash_type_cb, nullptr);
    uint16_t y = static_cast<uint16_t>(PAGE_HeaderHeight() + 1);
    // This order has to agree with the MIX table in swash_mix_cb, which turns the selector number
    // into the mix index.
    const char *labels[3] = {_tr("ELE Mix"), _tr("AIL Mix"), _tr("PIT Mix")};
    for (unsigned k = 0; k < 3; k++) {
        field(k, y, labels[k], 63, 60, swash_mix_cb);
        y = static_cast<uint16_t>(y + S());
    }
    for (unsigned i = 0; i < 3; i++)
        GUI_TextSelectEnable(&obj.value[i], Model.swash_type != SWASH_NONE);
    GUI_Select1stSelectableObj();
}

void PAGE_SwitchAssignInit(int8_t) {
    STANDARD_StartPage(switch_action_cb);
    STDMIXER_InitSwitches();
    // The page edits a copy, so leaving without ENTER keeps the stored assignment.
    for (unsigned i = 0; i < SWITCHFUNC_LAST; i++)
        switch_idx[i] = static_cast<uint8_t>(INPUT_GetFirstSwitch(mapped_std_channels.switches[i]));
    PAGE_ShowHeader(_tr("Press ENT to change"));
    const uint16_t h = PAGE_HeaderHeight();
    GUI_CreateScrollable(&sw_obj.scrollable, 0, h, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - h), S(),
                         SWITCHFUNC_LAST, switch_row_cb, switch_getobj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&sw_obj.scrollable, 0));
}
