// The data log page: the logging switch, the interval and the values the logger records, erasing
// the log file, and the room left in it on the top line.
#include <cerrno>
#include <cstring>

#include "datalog.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "pages.h"
#include "target.h"
#include "telemetry.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"

namespace {

DatalogObjs &obj = gui_objs.datalog;

enum : int { ROW_ENABLE = 0, ROW_RESET, ROW_RATE, ROW_SELECT, FIRST_VALUE_ROW };
enum : uint8_t { SELECT_NONE = 0, SELECT_ALL = 1 };
constexpr unsigned SETTINGS_ROWS = FIRST_VALUE_ROW, TIMER_VALUES = 4;
constexpr unsigned CHECK_INTERVAL_S = 5; // the room left is shown again at most this often

int current_selected;     // the remembered row offset
uint8_t select_choice;    // "None" or "All", for the Select row
uint16_t next_check;      // clock seconds (16 bits) of the next look at the room left
uint32_t shown_remaining; // the room left as the top line shows it

unsigned telemetry_values() { return TELEMETRY_GetNumTelemSrc(); }

// The loggable value of list row `row` (at FIRST_VALUE_ROW or below): the timers and the values of
// the telemetry layout in use, then the sources and GPS values.
unsigned row_value(int row) {
    const unsigned k = static_cast<unsigned>(row) - SETTINGS_ROWS, t = telemetry_values();
    return k < t + TIMER_VALUES ? k : k - t + DATALOG_FIRST_SOURCE - TIMER_VALUES;
}

void *value_data(unsigned v) { return reinterpret_cast<void *>(static_cast<uintptr_t>(v)); }
unsigned data_value(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

bool logging() { return MIXER_SourceAsBoolean(Model.datalog.enable); }
bool chosen(unsigned v) { return (Model.datalog.source[v / 8] >> (v % 8)) & 1; }

const char *remaining_cb(guiObject *, const void *) {
    tfp_snprintf(tempstring, sizeof tempstring, _tr("%d bytes left"), static_cast<int>(shown_remaining));
    return tempstring;
}

void show_remaining() {
    shown_remaining = DATALOG_Remaining();
    _GUI_Redraw(&obj.remaining.header);
}

const char *enable_cb(guiObject *, int dir, void *) {
    if (dir) {
        uint8_t changed = 0;
        Model.datalog.enable = static_cast<uint8_t>(INPUT_SelectSource(Model.datalog.enable, dir, &changed));
        if (changed) DATALOG_UpdateState();
    }
    return INPUT_SourceName(tempstring, Model.datalog.enable);
}

void enable_input_cb(guiObject *o, int src, void *) {
    uint8_t changed = 0;
    Model.datalog.enable =
        static_cast<uint8_t>(INPUT_SelectInput(Model.datalog.enable, static_cast<unsigned>(src), &changed));
    if (changed) {
        DATALOG_UpdateState();
        _GUI_Redraw(o);
    }
}

// Erasing needs a log file that can be written; without one the page says why and leaves
// everything as it was.
void reset_cb(guiObject *, const void *) {
    switch (DATALOG_OpenError()) {
    case 0:
        DATALOG_Reset();
        show_remaining();
        return;
    case ENOENT:
        PAGE_ShowWarning(nullptr, _tr("No datalog.bin:\nnothing to erase."));
        return;
    case EROFS:
    case EACCES:
    case EPERM:
        PAGE_ShowWarning(nullptr, _tr("datalog.bin is\nread-only:\nnot erased."));
        return;
    default:
        PAGE_ShowWarning(nullptr, _tr("datalog.bin\ncannot be used:\nnot erased."));
        return;
    }
}

const char *rate_cb(guiObject *, int dir, void *) {
    int changed;
    Model.datalog.rate = static_cast<uint8_t>(
        GUI_TextSelectHelper(Model.datalog.rate, 0, DATALOG_NUM_RATES - 1, dir, 1, 1, &changed));
    return DATALOG_RateString(Model.datalog.rate);
}

const char *select_cb(guiObject *, int dir, void *) {
    int changed;
    select_choice = static_cast<uint8_t>(
        GUI_TextSelectHelper(select_choice, SELECT_NONE, SELECT_ALL, dir, 1, 1, &changed));
    return select_choice == SELECT_ALL ? _tr("All") : _tr("None");
}

// The On/Off buttons of the rows on screen.
void redraw_value_buttons() {
    const int top = GUI_ScrollableCurrentRow(&obj.list), rows = GUI_ScrollableVisibleRows(&obj.list);
    for (int r = 0; r < rows && r < DATALOG_ROWS; r++)
        if (top + r >= FIRST_VALUE_ROW) _GUI_Redraw(&obj.widget[r].button.header);
}

void select_press_cb(guiObject *, void *) {
    if (logging()) return;
    memset(Model.datalog.source, select_choice == SELECT_ALL ? 0xFF : 0x00, sizeof Model.datalog.source);
    DATALOG_UpdateState();
    redraw_value_buttons();
}

const char *onoff_cb(guiObject *, const void *data) {
    return chosen(data_value(data)) ? _tr("On") : _tr("Off");
}

void toggle_cb(guiObject *o, const void *data) {
    if (logging()) return;
    const unsigned v = data_value(data);
    DATALOG_ApplyMask(v, !chosen(v));
    DATALOG_UpdateState();
    _GUI_Redraw(o);
}

int row_cb(int absrow, int relrow, int y, void *) {
    if (relrow < 0 || relrow >= DATALOG_ROWS) return 0;
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight()), yy = static_cast<uint16_t>(y);
    constexpr uint16_t WX = 63, WW = 59;
    LabelDesc desc = Display.font[DEFAULT_FONT];
    desc.style = LABEL_LEFT;
    const char *label = nullptr;
    auto &w = obj.widget[relrow];
    LabelDesc centre = desc;
    centre.style = LABEL_CENTER;
    switch (absrow) {
    case ROW_ENABLE:
        label = _tr("Enable");
        GUI_CreateTextSourcePlate(&w.select, WX, yy, WW, h, &centre, nullptr, enable_cb, enable_input_cb,
                                  nullptr);
        break;
    case ROW_RESET:
        GUI_CreateButtonPlateText(&w.button, WX, yy, WW, h, &centre, nullptr, reset_cb, _tr("Reset"));
        break;
    case ROW_RATE:
        label = _tr("Rate");
        GUI_CreateTextSelectPlate(&w.select, WX, yy, WW, h, &centre, nullptr, rate_cb, nullptr);
        break;
    case ROW_SELECT:
        label = _tr("Select");
        GUI_CreateTextSelectPlate(&w.select, WX, yy, WW, h, &centre, select_press_cb, select_cb, nullptr);
        break;
    default: {
        const unsigned v = row_value(absrow);
        label = DATALOG_Source(obj.name[relrow], v);
        GUI_CreateButtonPlateText(&w.button, WX, yy, WW, h, &centre, onoff_cb, toggle_cb, value_data(v));
    }
    }
    if (label) GUI_CreateLabelBox(&obj.label[relrow], 0, yy, 0, h, &desc, nullptr, nullptr, label);
    return 1;
}

guiObject *getobj_cb(int relrow, int, void *) {
    if (relrow < 0 || relrow >= DATALOG_ROWS) return nullptr;
    return &obj.widget[relrow].select.header; // the first member of every widget
}

uint16_t clock_seconds() { return static_cast<uint16_t>(CLOCK_getms() / 1000); }

} // namespace

void PAGE_DatalogInit(int8_t) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    select_choice = SELECT_NONE;
    PAGE_SetActionCB(PAGE_DefaultExitAction);
    LabelDesc top_desc = Display.font[DEFAULT_FONT];
    top_desc.style = LABEL_UNDERLINE;
    shown_remaining = DATALOG_Remaining();
    // The next refresh looks at the room left at once, however long the page was closed.
    next_check = static_cast<uint16_t>(clock_seconds() - 1);
    GUI_CreateLabelBox(&obj.remaining, 0, 0, LCD_WIDTH - 1, static_cast<uint16_t>(PAGE_LineHeight()),
                       &top_desc, remaining_cb, nullptr, nullptr);
    const uint16_t top = static_cast<uint16_t>(PAGE_HeaderHeight());
    GUI_CreateScrollable(&obj.list, 0, top, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - top),
                         Display.metrics.line_space, static_cast<uint8_t>(telemetry_values() + 76), row_cb,
                         getobj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&obj.list, current_selected < 0 ? 0 : current_selected));
}

// Every 100 ms: a change of the room left shows at once, then at most every 5 seconds.
void PAGE_DatalogEvent() {
    const uint16_t now = clock_seconds();
    if (static_cast<int16_t>(now - next_check) <= 0) return;
    const uint32_t remaining = DATALOG_Remaining();
    if (remaining == shown_remaining) return;
    next_check = static_cast<uint16_t>(now + CHECK_INTERVAL_S);
    show_remaining();
}

void PAGE_DatalogExit() { current_selected = GUI_ScrollableGetObjRowOffset(&obj.list, GUI_GetSelected()); }
