// The telemetry alarm editor: one row per alarm of the model with the watched value, the condition
// (above, or at or below) and the limit in the value's own units.
#include "buttons.h"
#include "misc.h"
#include "music.h"
#include "pages.h"
#include "telemetry.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"

namespace {

TelemConfigObjs &obj = gui_objs.telemcfg;

int current_selected;           // the remembered row offset
bool available;                 // the list is shown (telemetry is on)
char value_text[TELEM_STR_LEN]; // a limit as text, drawn at once

void *alarm_data(unsigned a) { return reinterpret_cast<void *>(static_cast<uintptr_t>(a)); }
unsigned data_alarm(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

bool at_or_below(unsigned a) { return Model.telem_alarm_above & (1u << a); }

// The next source from `src` in direction d that has a range (or none, 0). Stepping up past the
// last source that has one turns back, so the selection never lands on a value without a range.
unsigned step_source(unsigned src, int d) {
    const unsigned last = TELEMETRY_GetNumTelemSrc();
    if (d > 0 && src >= last) return src;
    unsigned v = src;
    for (unsigned n = 0; n <= 2 * last + 1; n++) {
        if (d > 0) {
            if (v >= last) {
                d = -1;
                continue;
            }
            v++;
        } else {
            if (v == 0) return 0;
            v--;
        }
        if (v == 0 || TELEMETRY_GetMaxValue(v) != 0) return v;
    }
    return src;
}

const char *idx_cb(guiObject *, const void *data) {
    tfp_snprintf(tempstring, sizeof tempstring, "%d", static_cast<int>(data_alarm(data) + 1));
    return tempstring;
}

const char *source_cb(guiObject *, int dir, void *data) {
    const unsigned a = data_alarm(data);
    if (dir) {
        const unsigned src = step_source(Model.telem_alarm[a], dir);
        if (src != Model.telem_alarm[a]) {
            Model.telem_alarm[a] = static_cast<uint8_t>(src);
            if (guiObject *limit = GUI_GetScrollableObj(&obj.list, static_cast<int>(a), 2))
                _GUI_Redraw(limit);
        }
    }
    return TELEMETRY_ShortName(tempstring, Model.telem_alarm[a]);
}

const char *cond_cb(guiObject *, int dir, void *data) {
    const unsigned a = data_alarm(data);
    if (dir) {
        // Right gives ">" (the bit clear) and Left "<=".
        const uint8_t bit = static_cast<uint8_t>(1u << a);
        const uint8_t was = Model.telem_alarm_above;
        if (dir > 0)
            Model.telem_alarm_above &= static_cast<uint8_t>(~bit);
        else
            Model.telem_alarm_above |= bit;
        if (Model.telem_alarm_above != was) TELEMETRY_ResetAlarm(a);
    }
    return at_or_below(a) ? "<=" : ">";
}

// Pressing the condition plays the alarm's sound as a test.
void cond_press_cb(guiObject *, void *data) {
    MUSIC_Play(static_cast<Music>(MUSIC_TELEMALARM1 + data_alarm(data)));
}

// The steps of a limit: fine steps near the bottom of a range, coarser ones above 1000 and, for
// large ranges, above 10000; ranges that start at 50 or more step by 50.
void limit_steps(int32_t value, int32_t min, int32_t max, int dir, uint32_t *step, uint32_t *long_step) {
    const bool up = dir > 0;
    uint32_t small = 1, e = 10;
    if (value > 1000 || (value == 1000 && up)) {
        small = 10;
        e = 100;
    }
    uint32_t big = 500;
    if (min < 50) {
        big = e;
        if (max >= 1000 && max <= 9999) {
            small = 10;
            big = 100;
        } else if (max >= 10000 && (value > 10000 || (value == 10000 && up))) {
            small = 100;
            big = 1000;
        }
    } else {
        small = 50;
        big = 500;
    }
    *step = small;
    *long_step = big;
}

const char *limit_cb(guiObject *, int dir, void *data) {
    const unsigned a = data_alarm(data);
    const unsigned id = Model.telem_alarm[a];
    if (!id) return "----";
    int32_t &value = Model.telem_alarm_val[a];
    if (dir) {
        const int32_t min = TELEMETRY_GetMinValue(id), max = TELEMETRY_GetMaxValue(id);
        uint32_t step, long_step;
        limit_steps(value, min, max, dir, &step, &long_step);
        int changed;
        value = GUI_TextSelectHelper(value, min, max, dir, step, long_step, &changed);
    }
    return TELEMETRY_GetValueStrByValue(value_text, id, value);
}

int row_cb(int absrow, int relrow, int y, void *) {
    if (relrow < 0 || relrow >= TELEMCFG_ROWS) return 0;
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight()), yy = static_cast<uint16_t>(y);
    void *data = alarm_data(static_cast<unsigned>(absrow));
    LabelDesc tiny = Display.font[TINY_FONT];
    tiny.style = LABEL_LEFT;
    GUI_CreateLabelBox(&obj.idx[relrow], 0, yy, 9, h, &tiny, idx_cb, nullptr, data);
    labelDesc.style = LABEL_CENTER;
    GUI_CreateTextSelectPlate(&obj.source[relrow], 9, yy, 46, h, &labelDesc, nullptr, source_cb, data);
    tiny.style = LABEL_CENTER;
    GUI_CreateTextSelectPlate(&obj.cond[relrow], 58, yy, 21, h, &tiny, cond_press_cb, cond_cb, data);
    GUI_CreateTextSelectPlate(&obj.limit[relrow], 82, yy, 40, h, &labelDesc, nullptr, limit_cb, data);
    labelDesc.style = LABEL_LEFT;
    return 3;
}

guiObject *getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= TELEMCFG_ROWS) return nullptr;
    switch (col) {
    case 0:
        return &obj.source[relrow].header;
    case 1:
        return &obj.cond[relrow].header;
    default:
        return &obj.limit[relrow].header;
    }
}

} // namespace

void PAGE_TelemconfigInit(int8_t) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(PAGE_DefaultExitAction);
    available = PAGE_TelemStateCheck(tempstring, sizeof tempstring);
    if (!available) {
        GUI_CreateLabelBox(&obj.msg, 20, 10, 0, 0, &Display.font[DEFAULT_FONT], nullptr, nullptr, tempstring);
        return;
    }
    PAGE_ShowHeader(_tr("Telemetry config"));
    const uint16_t top = static_cast<uint16_t>(PAGE_HeaderHeight());
    GUI_CreateScrollable(&obj.list, 0, top, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - top),
                         Display.metrics.line_space, NUM_TELEM_ALARMS, row_cb, getobj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&obj.list, current_selected < 0 ? 0 : current_selected));
}

void PAGE_TelemconfigEvent() {}

void PAGE_TelemconfigExit() {
    if (available) current_selected = GUI_ScrollableGetObjRowOffset(&obj.list, GUI_GetSelected());
}
