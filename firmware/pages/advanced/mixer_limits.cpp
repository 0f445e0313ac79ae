// The limits editor of the advanced mixer pages: one output channel's limit record on a list of
// ten rows. Every change reaches the model within one 100 ms page step, so the outputs follow at
// once; "Revert" brings back the values the channel had when the editor opened.
#include <cstdio>
#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "mixer.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "lcd/lcd.h"
#include "pages/pages.h"
#include "protocol/protocol.h"

namespace {

// The values are the list positions handed to row_cb, so their order is the order on screen and
// their count must match LIMITS_ROWS. ROW_SCALE_NEG must stay directly before ROW_SCALE, because
// row_label uses the difference as an index.
enum Row : uint8_t {
    ROW_REVERSE,
    ROW_FAILSAFE,
    ROW_SAFETY,
    ROW_SAFEVAL,
    ROW_MIN,
    ROW_MAX,
    ROW_SCALE_NEG,
    ROW_SCALE,
    ROW_SUBTRIM,
    ROW_SPEED,
};

// Callbacks change only mp.limit and raise mp.limit_changed; MIXPAGE_LimitsEvent then passes the
// record to the mixer. Revert and Exit pass it on themselves.
MixerPageState &mp = pagemem.mixer;
LimitsObjs &obj = gui_objs.limits;
Limit origin_limit; // the channel's limit when the editor opened
// Tells MIXPAGE_LimitsEvent whether the title object exists and may be redrawn.
bool editor_open;
char value_text[24];

// Small numbers travel in the callbacks' data pointer itself, so nothing has to be allocated or
// kept alive. The title uses the same packing for its channel number.
void *row_data(unsigned row) { return reinterpret_cast<void *>(static_cast<uintptr_t>(row)); }
unsigned data_row(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

// The value selector of a row, when the row is on screen.
guiTextSelect *row_select(unsigned row) {
    // The cast relies on getobj_cb returning the header of a guiTextSelect, which must therefore
    // stay that struct's first member.
    guiObject *o = GUI_GetScrollableObj(&obj.scrollable, static_cast<int>(row), 0);
    return o ? reinterpret_cast<guiTextSelect *>(o) : nullptr;
}

void redraw_row(unsigned row) {
    if (guiTextSelect *s = row_select(row)) _GUI_Redraw(&s->header);
}

// "Safe Val" can be stepped only while a safety switch is set.
void update_safeval_enable() {
    // A row that is off screen is skipped here; row_cb applies the same condition when it builds
    // the row again.
    if (guiTextSelect *s = row_select(ROW_SAFEVAL)) GUI_TextSelectEnable(s, mp.limit.safetysw != 0);
}

// Steps a value within min..max (step 1, long-press step 5); true when it moved.
template <typename T> bool step(T &field, int32_t min, int32_t max, int dir) {
    int changed = 0;
    // The stepping is done in 32 bits and then narrowed, so min and max must fit the type of the
    // field.
    field = static_cast<T>(GUI_TextSelectHelper(field, min, max, dir, 1, 5, &changed));
    return changed != 0;
}

const char *number(int value) {
    snprintf(value_text, sizeof value_text, "%d", value);
    return value_text;
}

void set_safety(unsigned src) {
    mp.limit.safetysw = static_cast<uint8_t>(src);
    // Without a switch the safe value goes back to 0, which agrees with the fixed "0" that
    // value_cb shows. Callers raise mp.limit_changed themselves.
    if (!src) mp.limit.safetyval = 0;
    update_safeval_enable();
    redraw_row(ROW_SAFEVAL);
}

// Serves both drawing (dir is 0) and stepping, and returns the text in either case. The change
// flag is mostly combined with |=, so that a plain redraw cannot erase a change that is still
// waiting to be sent.
const char *value_cb(guiObject *, int dir, void *data) {
    Limit &l = mp.limit;
    bool changed = false;
    switch (data_row(data)) {
    case ROW_REVERSE:
        if (dir > 0 && !(l.flags & LIMIT_REVERSE)) l.flags |= LIMIT_REVERSE, changed = true;
        if (dir < 0 && (l.flags & LIMIT_REVERSE)) l.flags &= ~LIMIT_REVERSE, changed = true;
        mp.limit_changed |= changed;
        return (l.flags & LIMIT_REVERSE) ? _tr("Reversed") : _tr("Normal");
    case ROW_FAILSAFE:
        // While the fail-safe is off, steps are ignored and the number is kept, so switching it on
        // by a press brings the old value back.
        if (!(l.flags & LIMIT_FAILSAFE_EN)) return _tr("Off");
        mp.limit_changed |= step(l.failsafe, -125, 125, dir);
        return number(l.failsafe);
    case ROW_SAFETY:
        if (dir) {
            uint8_t moved = 0;
            const unsigned src = INPUT_SelectSource(l.safetysw, dir, &moved);
            if (moved) {
                set_safety(src);
                mp.limit_changed = 1;
            }
        }
        return INPUT_SourceName(value_text, l.safetysw);
    case ROW_SAFEVAL:
        if (!l.safetysw) return "0";
        mp.limit_changed |= step(l.safetyval, -150, 150, dir);
        return number(l.safetyval);
    case ROW_MIN: {
        // The lower limit is stored as a positive magnitude but shown and stepped as a negative
        // number: 100 stored shows as -100, and a step to -99 stores 99. The 16-bit copy is needed
        // because -250 does not fit in 8 signed bits.
        int16_t shown = static_cast<int16_t>(-l.min);
        if (step(shown, -250, 0, dir)) {
            l.min = static_cast<uint8_t>(-shown);
            mp.limit_changed = 1;
        }
        return number(-l.min);
    }
    case ROW_MAX:
        mp.limit_changed |= step(l.max, 0, 250, dir);
        return number(l.max);
    case ROW_SCALE_NEG: {
        // A stored 0 means "same as the positive scale". With a scale of 100 the row shows 100;
        // stepping to 101 stores 101, and stepping back to 100 stores 0, so the two are linked
        // again.
        uint8_t shown = l.scalar_neg ? l.scalar_neg : l.scalar;
        if (step(shown, 1, 250, dir)) {
            l.scalar_neg = shown == l.scalar ? 0 : shown; // 0 follows the positive scale
            mp.limit_changed = 1;
        }
        return number(shown);
    }
    case ROW_SCALE:
        if (step(l.scalar, 1, 250, dir)) {
            mp.limit_changed = 1;
            // A linked negative scale has just changed its shown value too.
            if (!l.scalar_neg) redraw_row(ROW_SCALE_NEG);
        }
        return number(l.scalar);
    case ROW_SUBTRIM: {
        mp.limit_changed |= step(l.subtrim, -500, 500, dir);
        // Subtrim is in tenths, and the sign is printed separately because integer division would
        // lose it: -5 gives 0 and 5, shown as "-0.5".
        const int magnitude = l.subtrim < 0 ? -l.subtrim : l.subtrim;
        snprintf(value_text, sizeof value_text, "%s%d.%d", l.subtrim < 0 ? "-" : "", magnitude / 10,
                 magnitude % 10);
        return value_text;
    }
    case ROW_SPEED:
        mp.limit_changed |= step(l.speed, 0, 250, dir);
        return number(l.speed);
    default:
        return "";
    }
}

// Pressing toggles the reversal, the fail-safe and the safety switch's inversion.
void press_cb(guiObject *o, void *data) {
    Limit &l = mp.limit;
    switch (data_row(data)) {
    case ROW_REVERSE:
        l.flags ^= LIMIT_REVERSE;
        break;
    case ROW_FAILSAFE:
        l.flags ^= LIMIT_FAILSAFE_EN;
        break;
    case ROW_SAFETY:
        // With no switch chosen, toggling the inversion bit would turn 0 into 0x80, which the
        // tests for a set switch would take as one.
        if (!l.safetysw) return;
        l.safetysw ^= 0x80;
        break;
    default:
        return;
    }
    mp.limit_changed = 1;
    _GUI_Redraw(o);
}

// Moving a control while the safety selector is selected picks it as the switch.
void safety_input_cb(guiObject *o, int src, void *) {
    // Ignores the control that is already the switch, so moving it further does not mark a change.
    // The comparison leaves out the inversion bit.
    if (src <= 0 || src == (mp.limit.safetysw & 0x7F)) return;
    // The new switch inherits the inversion: 0x85 and source 7 give 0x87.
    set_safety(static_cast<unsigned>(src) | (mp.limit.safetysw & 0x80));
    mp.limit_changed = 1;
    _GUI_Redraw(o);
}

const char *row_label(unsigned row) {
    switch (row) {
    case ROW_REVERSE:
        return _tr("Reverse");
    case ROW_FAILSAFE:
        return _tr("Fail-safe");
    case ROW_SAFETY:
        return _tr("Safety");
    case ROW_SAFEVAL:
        return _tr("Safe Val");
    case ROW_MIN:
        return _tr("Min Limit");
    case ROW_MAX:
        return _tr("Max Limit");
    case ROW_SCALE_NEG:
    case ROW_SCALE:
        // Each scale row has its own buffer, 0 for "-" and 1 for "+", so formatting one label
        // leaves the other's text intact.
        snprintf(obj.scale_label[row - ROW_SCALE_NEG], sizeof obj.scale_label[0], _tr("Scale%s"),
                 row == ROW_SCALE_NEG ? "-" : "+");
        return obj.scale_label[row - ROW_SCALE_NEG];
    case ROW_SUBTRIM:
        return _tr("Subtrim");
    default:
        return _tr("Speed");
    }
}

// absrow says which setting to show, relrow which slot of obj.label and obj.value to build it in;
// the slots are used again as the list scrolls. The result 1 counts the row's one selectable
// object.
int row_cb(int absrow, int relrow, int y, void *) {
    if (absrow < 0 || absrow >= LIMITS_ROWS || relrow < 0 || relrow >= LIMITS_ROWS) return 0;
    const unsigned row = static_cast<unsigned>(absrow);
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight()), top = static_cast<uint16_t>(y);
    LabelDesc left = labelDesc, centre = labelDesc;
    left.style = LABEL_LEFT;
    centre.style = LABEL_CENTER;
    GUI_CreateLabelBox(&obj.label[relrow], 0, top, 60, h, &left, nullptr, nullptr, row_label(row));
    guiTextSelect &value = obj.value[relrow];
    const bool pressable = row == ROW_REVERSE || row == ROW_FAILSAFE || row == ROW_SAFETY;
    // Only this row needs a source selector, since it also takes safety_input_cb to pick a switch
    // by moving it.
    if (row == ROW_SAFETY)
        GUI_CreateTextSourcePlate(&value, 60, top, 60, h, &centre, press_cb, value_cb, safety_input_cb,
                                  row_data(row));
    else
        GUI_CreateTextSelectPlate(&value, 60, top, 60, h, &centre, pressable ? press_cb : nullptr, value_cb,
                                  row_data(row));
    if (row == ROW_SAFEVAL) GUI_TextSelectEnable(&value, mp.limit.safetysw != 0);
    return 1;
}

guiObject *getobj_cb(int relrow, int, void *) {
    return relrow >= 0 && relrow < LIMITS_ROWS ? &obj.value[relrow].header : nullptr;
}

void revert_cb(guiObject *, const void *) {
    // The opening values are kept, so Revert works any number of times. The record goes to the
    // mixer at once, and the cleared flag spares the next page step from sending it again.
    mp.limit = origin_limit;
    mp.limit_changed = 0;
    MIXER_SetLimit(mp.channel, &mp.limit);
    // The restored switch may differ from the present one in being set or not, so the "Safe Val"
    // row must be enabled or disabled to match.
    update_safeval_enable();
    GUI_RedrawAllObjects();
}

unsigned limits_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (!(buttons & CHAN_ButtonMask(BUT_EXIT))) return 0;
    if (mp.limit_changed) { // a change of the last 100 ms is not lost
        mp.limit_changed = 0;
        MIXER_SetLimit(mp.channel, &mp.limit);
    }
    // Cleared before the objects are removed, so that no later page step redraws a title that is
    // gone.
    editor_open = false;
    PAGE_RemoveAllObjects();
    PAGE_MixerInit(0);
    return 1;
}

} // namespace

// Expects mp.channel and mp.limit to be filled in already: the record found there becomes both the
// edited copy and the one Revert restores.
void MIXPAGE_EditLimits() {
    PAGE_RemoveAllObjects();
    mp.limit_changed = 0;
    origin_limit = mp.limit;
    editor_open = true;
    PAGE_SetActionCB(limits_action_cb);
    memset(&obj, 0, sizeof obj);
    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight());
    LabelDesc underline = labelDesc, centre = labelDesc;
    underline.style = LABEL_UNDERLINE;
    centre.style = LABEL_CENTER;
    GUI_CreateLabelBox(&obj.title, 0, 0, 77, hh, &underline, MIXPAGE_ChanNameProtoCB, nullptr,
                       row_data(mp.channel));
    GUI_CreateButtonPlateText(&obj.revert, 78, 0, 50, Display.metrics.header_widget_height, &centre, nullptr,
                              revert_cb, _tr("Revert"));
    GUI_CreateScrollable(&obj.scrollable, 0, hh, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - hh),
                         Display.metrics.line_space, LIMITS_ROWS, row_cb, getobj_cb, nullptr, nullptr);
    // Selection needs the rows to exist, so it comes after the list is created.
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&obj.scrollable, 0));
}

// Several steps made between two calls end up in a single MIXER_SetLimit with the latest values.
void MIXPAGE_LimitsEvent() {
    if (!mp.limit_changed) return;
    mp.limit_changed = 0;
    MIXER_SetLimit(mp.channel, &mp.limit);
    if (editor_open) _GUI_Redraw(&obj.title.header); // the name marks a reversed channel
}
