// The transmitter configuration page: language, stick mode and calibration, buzzer and alarms,
// display, countdown alerts and telemetry units, edited in the Transmitter record directly (it
// reaches tx.ini at power-off). Opens the language list and the stick calibration screen.
#include <cstring>

#include "buttons.h"
#include "misc.h"
#include "music.h"
#include "target.h"
#include "tfp_printf.h"
#include "timer.h"
#include "config/language.h"
#include "config/tx.h"
#include "pages.h"
#include "protocol/protocol.h"

namespace {

TxConfigObjs &obj = gui_objs.txcfg;
TxConfigState &tp = pagemem.txcfg;

// The order is that of the rows on the screen and of the ROWS table, which is indexed by these
// values.
enum Row : uint8_t {
    ROW_LANGUAGE,
    ROW_MODE,
    ROW_CALIBRATE,
    ROW_VOLUME,
    ROW_VIBRATION,
    ROW_POWER_ALARM,
    ROW_BATT_ALARM,
    ROW_BATT_INTERVAL,
    ROW_MUSIC_SHUTDOWN,
    ROW_BACKLIGHT,
    ROW_CONTRAST,
    ROW_DIMMER_TIME,
    ROW_DIMMER_TARGET,
    ROW_PREALERT_TIME,
    ROW_PREALERT_INTERVAL,
    ROW_TIMEUP_INTERVAL,
    ROW_TEMPERATURE,
    ROW_LENGTH,
    NUM_ROWS
};

// Telemetry unit bits of Transmitter.telem_units.
constexpr uint8_t UNITS_FAHRENHEIT = 0x80;
constexpr uint8_t UNITS_FEET = 0x40;

// A row's label, the section it opens (or none) and where its value widget starts.
struct RowDef {
    // Kept untranslated; row_cb translates it when the row is built, so the texts follow a change
    // of language.
    const char *label;
    const char *section;
    uint8_t x;
};
// The entries must stay in the order of Row. One entry too few would still compile and leave the
// last row with a null label.
constexpr RowDef ROWS[NUM_ROWS] = {
    {_tr_noop("Language"), _tr_noop("Generic settings"), 68},
    {_tr_noop("Stick mode"), nullptr, 68},
    {_tr_noop("Sticks"), nullptr, 68},
    {_tr_noop("Buzz volume"), _tr_noop("Buzz settings"), 68},
    {_tr_noop("Vibration"), nullptr, 68},
    {_tr_noop("PwrOn alarm"), nullptr, 68},
    {_tr_noop("Batt alarm"), nullptr, 68},
    {_tr_noop("Alarm intvl"), nullptr, 68},
    {_tr_noop("PwrDn alert"), nullptr, 68},
    {_tr_noop("Backlight"), _tr_noop("LCD settings"), 68},
    {_tr_noop("Contrast"), nullptr, 68},
    {_tr_noop("Dimmer time"), nullptr, 83},
    {_tr_noop("Dimmer target"), nullptr, 78},
    {_tr_noop("Prealert time"), _tr_noop("Timer settings"), 78},
    {_tr_noop("Prealert intvl"), nullptr, 83},
    {_tr_noop("Timeup intvl"), nullptr, 83},
    {_tr_noop("Temperature"), _tr_noop("Telemetry settings"), 68},
    {_tr_noop("Length"), nullptr, 68},
};
constexpr unsigned VALUE_RIGHT = 123; // value widgets end here

int current_selected; // the remembered row offset
// Shared by calibrate_action_cb, which advances it on key presses, and the loop in
// calibrate_sticks, which waits for an end state.
uint8_t calibrate_state;
StickCalibration saved_calibration[NUM_STICK_CALIBRATIONS];
// One buffer for all rows, so a returned text holds only until the next value is formatted.
char value_text[24];

// The calibration works on the inputs' raw values moved into the records' unsigned range: a raw
// value runs from -10000 to 10000, a calibration point from 0 to 20000.
constexpr int32_t CALIBRATE_OFFSET = 10000;
// CAL_ACCEPT and CAL_CANCEL end the calibration loop; the states before them wait for a key.
enum : uint8_t { CAL_CENTER = 0, CAL_MINMAX, CAL_DONE, CAL_ACCEPT, CAL_CANCEL };

void *row_data(unsigned row) { return reinterpret_cast<void *>(static_cast<uintptr_t>(row)); }
unsigned data_row(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

// Null when the GUI has no object for the row. The cast relies on the header being the first
// member of the selector, and the row must be one with a selector, not a button.
guiTextSelect *row_select(unsigned row) {
    guiObject *o = GUI_GetScrollableObj(&obj.scrollable, static_cast<int>(row), 0);
    return o ? reinterpret_cast<guiTextSelect *>(o) : nullptr;
}

// Steps a field within min..max; true when it moved.
template <typename T>
bool step(T &field, int32_t min, int32_t max, int dir, unsigned shortstep, unsigned longstep) {
    int changed = 0;
    // The field is widened to int32_t for the helper and narrowed again, so min and max must fit
    // the field's own type.
    field = static_cast<T>(
        GUI_TextSelectHelper(static_cast<int32_t>(field), min, max, dir, shortstep, longstep, &changed));
    return changed != 0;
}

// Steps a millisecond field by whole seconds.
template <typename T>
bool step_seconds(T &field_ms, int32_t max_s, int dir, unsigned shortstep, unsigned longstep) {
    // Works in whole seconds but writes only after a move: 2500 ms stays 2500 while it is merely
    // shown, and one step of 1 up makes it 3000.
    int32_t s = static_cast<int32_t>(field_ms / 1000);
    if (!step(s, 0, max_s, dir, shortstep, longstep)) return false;
    // max_s times 1000 must fit the field's type.
    field_ms = static_cast<T>(s * 1000);
    return true;
}

const char *off_or_number(unsigned value) {
    if (!value) return _tr("Off");
    tfp_snprintf(value_text, sizeof value_text, "%d", static_cast<int>(value));
    return value_text;
}

const char *off_or_time(uint32_t ms) {
    // Less than a second reads as "Off", and the rest is cut to whole seconds: 2500 ms is shown as
    // 2 seconds.
    if (ms < 1000) return _tr("Off");
    return TIMER_SetString(value_text, static_cast<int32_t>(ms / 1000 * 1000));
}

// The direction sets the value rather than flipping it, so stepping again the same way changes
// nothing; dir 0 only reads.
const char *off_on(uint8_t &field, int dir) {
    if (dir > 0) field = 1;
    if (dir < 0) field = 0;
    return field ? _tr("On") : _tr("Off");
}

// Words already translated.
const char *unit_bit(uint8_t bit, int dir, const char *clear_word, const char *set_word) {
    // Only the given bit changes: clearing 0x40 in 0xC0 leaves 0x80, so the other unit keeps its
    // setting.
    if (dir > 0) Transmitter.telem_units |= bit;
    if (dir < 0) Transmitter.telem_units &= static_cast<uint8_t>(~bit);
    return (Transmitter.telem_units & bit) ? set_word : clear_word;
}

// The dimmer target can be edited only while a dimmer time is set. If its row has no widget at the
// moment nothing is done, because row_cb sets the state when it builds the row.
void update_dimmer_target() {
    if (guiTextSelect *s = row_select(ROW_DIMMER_TARGET))
        GUI_TextSelectEnable(s, Transmitter.autodimmer.timer != 0);
}

// Serves every selector row, with the row number passed in data. The field is stepped before it is
// formatted, so the text shows the new value. Volume, backlight and contrast take effect at once,
// but only when the value moved.
const char *value_cb(guiObject *, int dir, void *data) {
    TransmitterRecord &t = Transmitter;
    switch (data_row(data)) {
    case ROW_MODE: {
        step(t.mode, MODE_1, MODE_4, dir, 1, 1);
        tfp_snprintf(value_text, sizeof value_text, _tr("Mode %d"), static_cast<int>(t.mode));
        return value_text;
    }
    case ROW_VOLUME:
        if (step(t.volume, 0, 10, dir, 1, 1)) MUSIC_Play(MUSIC_VOLUME);
        return off_or_number(t.volume);
    case ROW_VIBRATION:
        return off_on(t.vibration, dir);
    case ROW_POWER_ALARM:
        step(t.power_alarm, 0, 60, dir, 1, 5);
        if (!t.power_alarm) return _tr("Off");
        tfp_snprintf(value_text, sizeof value_text, "%2dmn", static_cast<int>(t.power_alarm));
        return value_text;
    case ROW_BATT_ALARM:
        // The field is in millivolts: 3850 reads as 3.85V. The short step of 10 is the smallest
        // change the two decimals can show.
        step(t.batt_alarm, 3300, 9000, dir, 10, 500);
        tfp_snprintf(value_text, sizeof value_text, "%2d.%02dV", t.batt_alarm / 1000,
                     t.batt_alarm % 1000 / 10);
        return value_text;
    case ROW_BATT_INTERVAL:
        step(t.batt_warning_interval, 0, 60, dir, 5, 30);
        // This field is in seconds, unlike the timer fields, so it is converted to milliseconds
        // for off_or_time: 30 becomes 30000.
        return off_or_time(t.batt_warning_interval * 1000u);
    case ROW_MUSIC_SHUTDOWN:
        return off_on(t.music_shutdown, dir);
    case ROW_BACKLIGHT:
        if (step(t.brightness, 0, 10, dir, 1, 1)) BACKLIGHT_Brightness(t.brightness);
        return off_or_number(t.brightness);
    case ROW_CONTRAST:
        if (step(t.contrast, 0, 10, dir, 1, 1)) LCD_Contrast(t.contrast);
        return off_or_number(t.contrast);
    case ROW_DIMMER_TIME:
        // The time may have moved to or from zero, which decides whether the target row is
        // enabled.
        if (step_seconds(t.autodimmer.timer, 120, dir, 5, 10)) update_dimmer_target();
        return off_or_time(t.autodimmer.timer);
    case ROW_DIMMER_TARGET:
        // Without a dimmer time the target is shown but not stepped, matching the disabled widget.
        if (t.autodimmer.timer) step(t.autodimmer.dimvalue, 0, 10, dir, 1, 1);
        return off_or_number(t.autodimmer.dimvalue);
    case ROW_PREALERT_TIME:
        step_seconds(t.countdowntimer.prealerttime, 60, dir, 5, 10);
        return off_or_time(t.countdowntimer.prealerttime);
    case ROW_PREALERT_INTERVAL:
        step_seconds(t.countdowntimer.prealertinterval, 60, dir, 1, 5);
        return off_or_number(t.countdowntimer.prealertinterval / 1000u);
    case ROW_TIMEUP_INTERVAL:
        step_seconds(t.countdowntimer.timeupinterval, 60, dir, 1, 5);
        return off_or_number(t.countdowntimer.timeupinterval / 1000u);
    case ROW_TEMPERATURE:
        return unit_bit(UNITS_FAHRENHEIT, dir, _tr("Celsius"), _tr("Fahren"));
    case ROW_LENGTH:
        return unit_bit(UNITS_FEET, dir, _tr("Meter"), _tr("Foot"));
    default:
        return "";
    }
}

void language_cb(guiObject *, const void *) {
    // Stored before the language list replaces this page, so that PAGE_TxConfigureInit can return
    // to the same row.
    current_selected = GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected());
    LANGPage_Select(PAGE_TxConfigureInit);
}

// Only leaves a request for PAGE_TxConfigureEvent. The calibration removes this page's objects and
// runs button handling and screen refresh itself, so it is not started from inside a button's
// callback.
void calibrate_cb(guiObject *, const void *) {
    tp.calibrate_request = 1;
    calibrate_state = CAL_CENTER;
}

bool opens_section(unsigned row) { return ROWS[row].section != nullptr; }

// A row that opens a section takes two lines, one for the title and one for its own label and
// value; this must match what row_cb draws.
int size_cb(int absrow, void *) {
    return absrow >= 0 && absrow < NUM_ROWS && opens_section(static_cast<unsigned>(absrow)) ? 2 : 1;
}

int row_cb(int absrow, int relrow, int y, void *) {
    if (absrow < 0 || absrow >= NUM_ROWS || relrow < 0 || relrow >= TXCFG_ROWS) return 0;
    const unsigned row = static_cast<unsigned>(absrow);
    const RowDef &def = ROWS[row];
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight());
    uint16_t top = static_cast<uint16_t>(y);
    LabelDesc plain = Display.font[DEFAULT_FONT], centre = labelDesc;
    plain.style = LABEL_LEFT;
    centre.style = LABEL_CENTER;
    if (def.section) {
        LabelDesc underline = plain;
        underline.style = LABEL_UNDERLINE;
        GUI_CreateLabelBox(&obj.title[relrow], 0, top, 0, h, &underline, nullptr, nullptr, _tr(def.section));
        // The label and value move down to the second of the two lines size_cb reserved.
        top = static_cast<uint16_t>(top + Display.metrics.line_space);
    }
    GUI_CreateLabelBox(&obj.label[relrow], 0, top, 0, h, &plain, nullptr, nullptr, _tr(def.label));
    // The widget spans from the row's x to the common right edge: 123 - 68 = 55 pixels, or 40 for
    // the rows starting at 83.
    const uint16_t w = static_cast<uint16_t>(VALUE_RIGHT - def.x);
    if (row == ROW_LANGUAGE || row == ROW_CALIBRATE) {
        GUI_CreateButtonPlateText(&obj.value[relrow].button, def.x, top, w, h, &centre, nullptr,
                                  row == ROW_LANGUAGE ? language_cb : calibrate_cb,
                                  row == ROW_LANGUAGE ? _tr("Change") : _tr("Calibrate"));
        return 1;
    }
    guiTextSelect &s = obj.value[relrow].select;
    GUI_CreateTextSelectPlate(&s, def.x, top, w, h, &centre, nullptr, value_cb, row_data(row));
    // Set here as well, because update_dimmer_target reaches the widget only while it exists.
    if (row == ROW_DIMMER_TARGET) GUI_TextSelectEnable(&s, Transmitter.autodimmer.timer != 0);
    return 1;
}

// Gives the selector's header for button rows too, which relies on button and select occupying the
// same place with the header first.
guiObject *getobj_cb(int relrow, int, void *) {
    return relrow >= 0 && relrow < TXCFG_ROWS ? &obj.value[relrow].select.header : nullptr;
}

unsigned tx_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    return 0;
}

// ---- stick calibration ---------------------------------------------------------------------------

uint16_t calibration_point(int input) {
    int32_t v = CHAN_ReadRawInput(input) + CALIBRATE_OFFSET;
    // Clamped before the cast, since a value of -1 would otherwise wrap to 65535 and be recorded
    // as a huge maximum.
    if (v < 0) v = 0;
    if (v > 0xFFFF) v = 0xFFFF;
    return static_cast<uint16_t>(v);
}

void show_message(const char *text) {
    PAGE_RemoveAllObjects();
    GUI_CreateLabelBox(&gui_objs.calibrate.message, 1, 0, 0, 0, &Display.font[DEFAULT_FONT], nullptr, nullptr,
                       text);
}

unsigned calibrate_action_cb(uint32_t buttons, uint8_t flags, void *) {
    // Only a fresh press counts. A held Enter would otherwise run through several states without
    // the user moving the sticks.
    if (!(flags & BUTTON_PRESS) || (flags & BUTTON_LONGPRESS)) return 1;
    if (buttons & CHAN_ButtonMask(BUT_ENTER)) {
        switch (calibrate_state) {
        case CAL_CENTER:
            for (int i = 0; i < NUM_STICK_CALIBRATIONS; i++) {
                StickCalibration &c = Transmitter.calibration[i];
                // Minimum and maximum start crossed, so the readings that follow replace both. The
                // centre is taken at this moment; record i belongs to input i + 1.
                c.max = 0;
                c.min = 0xFFFF;
                c.zero = calibration_point(i + 1);
            }
            show_message(_tr("Move sticks and knobs\nto max & min positions\nthen press ENT"));
            calibrate_state = CAL_MINMAX;
            break;
        case CAL_MINMAX:
            show_message(_tr("Calibration done.\n \nPress ENT."));
            calibrate_state = CAL_DONE;
            break;
        case CAL_DONE:
            calibrate_state = CAL_ACCEPT;
            break;
        default:
            break;
        }
        return 1;
    }
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        // On the final message Exit accepts just as Enter does; before it, Exit cancels.
        calibrate_state = calibrate_state == CAL_DONE ? CAL_ACCEPT : CAL_CANCEL;
        return 1;
    }
    return 0;
}

// A record that ended without a range (the input never moved, so its minimum and maximum met or
// never crossed) keeps what it had before the calibration.
void keep_previous_where_unmoved() {
    for (unsigned i = 0; i < NUM_STICK_CALIBRATIONS; i++) {
        const StickCalibration &c = Transmitter.calibration[i];
        // An input that always read 10000 ends with both limits at 10000, so its old record is
        // restored, centre included.
        if (c.min >= c.max) Transmitter.calibration[i] = saved_calibration[i];
    }
}

// Runs its own loop until the user accepts or cancels, doing the watchdog, power switch, button
// and screen work that must go on meanwhile. The protocol is stopped before it and started again
// after it.
void calibrate_sticks() {
    PROTOCOL_DeInit();
    PAGE_SetModal(1);
    PAGE_SetActionCB(calibrate_action_cb);
    show_message(_tr("Center all \nsticks and knobs\nthen press ENT"));
    // Must come before the loop, which writes to the live records from its first pass.
    memcpy(saved_calibration, Transmitter.calibration, sizeof saved_calibration);
    while (calibrate_state != CAL_ACCEPT && calibrate_state != CAL_CANCEL) {
        // The loop waits on the user for an unlimited time, so the watchdog must be reset on each
        // pass.
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch()) PWR_Shutdown();
        if (priority_ready & 1) {
            BUTTON_Handler();
            priority_ready = priority_ready & ~1;
        }
        if (priority_ready & 2) {
            GUI_RefreshScreen();
            priority_ready = 0;
        }
        // Records in every state. What is gathered before the centre is confirmed does not matter,
        // because that key press resets the limits.
        for (int i = 0; i < NUM_STICK_CALIBRATIONS; i++) {
            StickCalibration &c = Transmitter.calibration[i];
            const uint16_t v = calibration_point(i + 1);
            if (v > c.max)
                c.max = v;
            else if (v < c.min)
                c.min = v;
        }
        // Sleeps only when no flag is set, so pending work is handled in the next pass first.
        if (!priority_ready) PWR_Sleep();
    }
    // Cancelling restores all records, while accepting restores only those without a usable range.
    if (calibrate_state == CAL_CANCEL)
        memcpy(Transmitter.calibration, saved_calibration, sizeof saved_calibration);
    else
        keep_previous_where_unmoved();
    PAGE_SetActionCB(nullptr);
    PROTOCOL_Init(false);
    PAGE_SetModal(0);
    // The messages removed the page's objects, so the page is built again, with its own action
    // callback, at the row remembered before the calibration.
    PAGE_TxConfigureInit(-1);
}

// ---- language list -------------------------------------------------------------------------------

void (*language_return)(int8_t);
// The highest language index, not the number of rows: the list runs from 0 to this value
// inclusive.
unsigned language_count;

const char *language_name_cb(guiObject *o, const void *data) {
    const unsigned idx = data_row(data);
    // The label's place in the name array tells which screen row it is, and so which text buffer
    // belongs to it. The subtraction relies on the header being the first member of guiLabel.
    const unsigned slot = static_cast<unsigned>(reinterpret_cast<guiLabel *>(o) - gui_objs.language.name);
    char *buf = gui_objs.language.text[slot < LANG_ROWS ? slot : 0];
    return CONFIG_LanguageName(idx, std::span<char>(buf, sizeof gui_objs.language.text[0]));
}

void language_press_cb(guiObject *, int8_t press_type, const void *data) {
    if (press_type != -1) return;
    // The language is loaded before the return page is called, so that page is built with the new
    // texts.
    CONFIG_ReadLang(data_row(data));
    PAGE_SetModal(0);
    language_return(-1);
}

int language_row_cb(int absrow, int relrow, int y, void *) {
    // Index language_count itself is a valid row, hence the comparison with > instead of >=.
    if (relrow < 0 || relrow >= LANG_ROWS || absrow < 0 || static_cast<unsigned>(absrow) > language_count)
        return 0;
    GUI_CreateLabelBox(&gui_objs.language.name[relrow], 0, static_cast<uint16_t>(y), 0,
                       static_cast<uint16_t>(PAGE_LineHeight()), &labelDesc, language_name_cb,
                       language_press_cb, row_data(static_cast<unsigned>(absrow)));
    return 1;
}

guiObject *language_getobj_cb(int relrow, int, void *) {
    return relrow >= 0 && relrow < LANG_ROWS ? &gui_objs.language.name[relrow].header : nullptr;
}

// Exit returns to the calling page without loading a language.
unsigned language_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_SetModal(0);
        language_return(-1);
        return 1;
    }
    return 0;
}

} // namespace

// Used on entry and also as the way back from the language list and the calibration. It drops a
// pending calibration request and selects the remembered row, or the first if the stored offset is
// negative.
void PAGE_TxConfigureInit(int8_t) {
    tp.calibrate_request = 0;
    PAGE_SetActionCB(tx_action_cb);
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Configure"));
    const unsigned top = PAGE_HeaderHeight();
    GUI_CreateScrollable(&obj.scrollable, 0, static_cast<uint16_t>(top), LCD_WIDTH,
                         static_cast<uint16_t>(LCD_HEIGHT - top), Display.metrics.line_space, NUM_ROWS,
                         row_cb, getobj_cb, size_cb, nullptr);
    GUI_SetSelected(
        GUI_ShowScrollableRowOffset(&obj.scrollable, current_selected < 0 ? 0 : current_selected));
}

void PAGE_TxConfigureEvent() {
    if (tp.calibrate_request) {
        // Cleared first, so one press starts one calibration. The selected row is stored next,
        // while the page's objects still exist.
        tp.calibrate_request = 0;
        current_selected = GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected());
        calibrate_sticks();
    }
}

void PAGE_TxConfigureExit() {
    current_selected = GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected());
}

void LANGPage_Select(void (*return_page)(int8_t)) {
    PAGE_RemoveAllObjects();
    language_return = return_page;
    PAGE_SetActionCB(language_action_cb);
    PAGE_SetModal(1);
    PAGE_ShowHeader(_tr("Press ENT to change"));
    // Needed before the scrollable is created, because language_row_cb checks its rows against it.
    language_count = CONFIG_LanguageCount();
    const unsigned top = PAGE_HeaderHeight();
    GUI_CreateScrollable(&gui_objs.language.scrollable, 0, static_cast<uint16_t>(top), LCD_WIDTH,
                         static_cast<uint16_t>(LCD_HEIGHT - top), Display.metrics.line_space,
                         static_cast<uint8_t>(language_count + 1), language_row_cb, language_getobj_cb,
                         nullptr, nullptr);
    // A stored language beyond the list falls back to row 0: with a count of 3, language 7 selects
    // the first row.
    const unsigned current = Transmitter.language <= language_count ? Transmitter.language : 0;
    GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.language.scrollable, static_cast<int>(current), 0));
}
