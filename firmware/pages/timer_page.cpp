// The timers page (one of the model's four timers per screen: kind, control, reset control, start
// value, or a permanent timer's stored value) and the screen that sets or adds to a permanent
// timer's value.
#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "misc.h"
#include "target.h"
#include "tfp_printf.h"
#include "timer.h"
#include "config/language.h"
#include "config/model.h"
#include "pages.h"
#include "protocol/protocol.h"

namespace {

// Edits the model's timers, one to a screen, and presets permanent timers. The scrollable's rows
// are as high as its whole area, so row_cb builds the widgets of a single timer, and their
// callbacks write straight into Model.timers and then call changed to reset that timer. A change
// of kind also goes through update_visibility, because several widgets share the same places. The
// second screen collects its input in permanent and stores the result on Exit; it can replace the
// list within the same page or be a page of its own. list_shown records which of the two is up,
// since the selected row can be read only while the list exists.
TimerObjs &obj = gui_objs.timer;
SetTimerObjs &sobj = gui_objs.settimer;
TimerPageState &tp = pagemem.timer;

int current_selected; // the remembered row offset
bool list_shown;      // the timers list is on screen (not the set-permanent-timer screen)
// update_visibility takes its timer from here, so row_cb sets it before the call.
unsigned shown_timer; // the timer whose screen is built
// 99 minutes. In milliseconds that is 5940000, which fits an int.
constexpr uint16_t START_MAX_S = 5940;
// Indexed by TimerType, so the order must follow that enum, and a new kind needs a name here.
constexpr const char *KIND_NAMES[TIMER_LAST + 1] = {_tr_noop("stopwatch"), _tr_noop("stop-prop"),
                                                    _tr_noop("countdown"), _tr_noop("cntdn-prop"),
                                                    _tr_noop("permanent")};
char header_text[48];

// The set-permanent-timer screen.
enum Unit : uint8_t { UNIT_SECOND, UNIT_MINUTE, UNIT_HOUR };
// The three parts of the duration are kept apart, so switching the unit loses nothing already
// entered. result changes only when the mode is pressed, not while the amount is being edited.
struct Permanent {
    uint8_t index;
    uint8_t hours, minutes, seconds;
    int32_t current, result; // ms
    uint8_t unit;
    uint8_t add; // 1: "Add", 0: "Set"
} permanent;
// Separate buffers for the current value, the duration, the result and the amount, so one callback
// does not overwrite the text of another.
char set_text[4][12];
// 100 hours. The largest entry, 99:59:59, is 359999000 ms and stays below it, so only adding can
// go over.
constexpr int32_t PERMANENT_LIMIT_MS = 360000000;

void *timer_data(unsigned t) { return reinterpret_cast<void *>(static_cast<uintptr_t>(t)); }
unsigned data_timer(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

bool countdown(TimerType t) { return t == TIMER_COUNTDOWN || t == TIMER_COUNTDOWN_PROP; }
bool proportional(TimerType t) { return t == TIMER_STOPWATCH_PROP || t == TIMER_COUNTDOWN_PROP; }
bool advanced() { return Model.mixer_mode == MIXER_ADVANCED; }

// The standard mixer's throttle channel: the place of the throttle among the first three entries
// of the protocol's channel order (elevator, aileron, throttle when the protocol names none).
unsigned throttle_source() {
    static constexpr uint8_t DEFAULT_ORDER[3] = {SOURCE_ELE, SOURCE_AIL, SOURCE_THR};
    const uint8_t *order = PROTOCOL_ChannelMap(Model.protocol);
    if (!order) order = DEFAULT_ORDER;
    for (unsigned i = 0; i < 3; i++)
        if (order[i] == SOURCE_THR) return SOURCE_FIRST_CHANNEL + i;
    // Reached when the first three entries hold no throttle; this is the same channel the default
    // order gives.
    return SOURCE_FIRST_CHANNEL + 2;
}

void set_hidden(guiLabel &label, guiObject &widget, bool hidden) {
    GUI_SetHidden(&label.header, hidden);
    GUI_SetHidden(&widget, hidden);
}

// Shows the widgets the timer's kind uses.
void update_visibility() {
    const TimerType type = Model.timers[shown_timer].type;
    const bool perm = type == TIMER_PERMANENT;
    // The reset switch exists only with the advanced mixer. It shares its line with the Reset
    // button, so a permanent timer shows the button and the other kinds show the switch.
    if (advanced()) set_hidden(obj.resetsrc_label, obj.resetsrc.header, perm);
    // The start value shares a line with "Set to" in the advanced mixer and with Reset in the
    // standard one. A kind cannot be both countdown and permanent, so they are never shown
    // together.
    set_hidden(obj.start_label, obj.start.header, !countdown(type));
    set_hidden(obj.reset_label, obj.reset.header, !perm);
    GUI_SetHidden(&obj.setto.header, !perm);
    // The label's text depends on the kind: "Control" for the proportional kinds, "Switch" for the
    // others.
    _GUI_Redraw(&obj.src_label.header);
    // Pressing inverts the source, which makes no sense for none, so the press is disabled there.
    GUI_TextSelectEnablePress(&obj.src, Model.timers[shown_timer].src != 0);
    GUI_TextSelectEnablePress(&obj.resetsrc, Model.timers[shown_timer].resetsrc != 0);
}

// Called after a kind, source or start value has been written to the model, so that the reset
// works with the new setting.
void changed(unsigned t) {
    TIMER_Reset(t);
    // A hidden widget that is redrawn clears its box, which another widget may be showing.
    if (!(obj.reset.header.flags & OBJ_HIDDEN)) _GUI_Redraw(&obj.reset.header);
}

// A new kind shows other widgets in the same places: the screen is drawn anew, so that a widget
// that went away cannot clear one that took its place.
void kind_changed(unsigned t) {
    changed(t);
    update_visibility();
    FullRedraw = 1;
}

const char *kind_cb(guiObject *, int dir, void *data) {
    const unsigned t = data_timer(data);
    Timer &timer = Model.timers[t];
    if (dir) {
        int moved = 0;
        const int32_t type = GUI_TextSelectHelper(timer.type, TIMER_STOPWATCH, TIMER_LAST, dir, 1, 1, &moved);
        if (moved) {
            timer.type = static_cast<TimerType>(type);
            kind_changed(t);
        }
    }
    // A stored kind outside the table is shown as the first name instead of reading past the end.
    return _tr(KIND_NAMES[timer.type <= TIMER_LAST ? timer.type : 0]);
}

void kind_press_cb(guiObject *, void *data) {
    const unsigned t = data_timer(data);
    Timer &timer = Model.timers[t];
    // Pressing steps through the kinds and wraps from the last to the stopwatch; >= also brings a
    // stored value beyond the last back into range.
    timer.type = timer.type >= TIMER_LAST ? TIMER_STOPWATCH : static_cast<TimerType>(timer.type + 1);
    kind_changed(t);
}

uint8_t &source_field(guiObject *o, unsigned t) {
    // The control and the reset switch share their callbacks, and the widget's address tells them
    // apart. The result is a reference into the model, so assigning to it changes the setting at
    // once.
    return o == &obj.resetsrc.header ? Model.timers[t].resetsrc : Model.timers[t].src;
}

const char *source_cb(guiObject *o, int dir, void *data) {
    const unsigned t = data_timer(data);
    uint8_t &src = source_field(o, t);
    if (dir) {
        uint8_t moved = 0;
        unsigned next;
        if (!advanced() && Model.type == MODELTYPE_HELI) {
            // Standard helicopter: the control is either none or the throttle channel.
            const unsigned inv = src & 0x80;
            // Right selects the throttle channel and keeps the inversion bit 0x80, so Right on an
            // inverted throttle changes nothing. Left gives plain 0 and drops the bit.
            next = (dir > 0 ? throttle_source() : 0) | (dir > 0 ? inv : 0);
            moved = next != src;
        } else {
            next = INPUT_SelectSource(src, dir, &moved);
            if (!MIXER_SRC(next)) next = 0; // none is never inverted
        }
        if (moved) {
            src = static_cast<uint8_t>(next);
            // The cast relies on the header being the first member of guiTextSelect.
            GUI_TextSelectEnablePress(reinterpret_cast<guiTextSelect *>(o), src != 0);
            changed(t);
        }
    }
    // The comparison gives 0 for the control and 1 for the reset switch, so each has its own text
    // buffer.
    return INPUT_SourceName(tp.src_text[o == &obj.resetsrc.header], src);
}

void source_press_cb(guiObject *o, void *data) {
    const unsigned t = data_timer(data);
    uint8_t &src = source_field(o, t);
    // Without this, none would become 0x80, which is not 0 and would pass for a selected source.
    if (!src) return;
    // Toggles the inversion: 0x05 becomes 0x85, and the next press makes it 0x05 again.
    src ^= 0x80;
    changed(t);
    _GUI_Redraw(o);
}

void source_input_cb(guiObject *o, int input, void *data) {
    if (input <= 0) return;
    const unsigned t = data_timer(data);
    uint8_t &src = source_field(o, t);
    uint8_t moved = 0;
    const unsigned next = INPUT_SelectInput(src, static_cast<unsigned>(input), &moved);
    if (!moved) return;
    src = static_cast<uint8_t>(next);
    // A source that was none until now could not be pressed; with an input chosen it can be
    // inverted.
    GUI_TextSelectEnablePress(reinterpret_cast<guiTextSelect *>(o), true);
    changed(t);
    _GUI_Redraw(o);
}

const char *start_cb(guiObject *, int dir, void *data) {
    const unsigned t = data_timer(data);
    Timer &timer = Model.timers[t];
    int moved = 0;
    // Counts in seconds, with a step of 5 and a long step of 30.
    timer.time = static_cast<uint16_t>(GUI_TextSelectHelper(timer.time, 0, START_MAX_S, dir, 5, 30, &moved));
    if (moved) changed(t);
    return TIMER_SetString(tp.start_text, timer.time * 1000);
}

const char *src_label_cb(guiObject *, const void *data) {
    return proportional(Model.timers[data_timer(data)].type) ? _tr("Control") : _tr("Switch");
}

const char *timer_name_cb(guiObject *, const void *data) {
    tfp_snprintf(tempstring, TEMPSTRING_LEN, _tr("Timer%d"), static_cast<int>(data_timer(data) + 1));
    return tempstring;
}

const char *reset_text_cb(guiObject *, const void *data) {
    // Shows the value stored in the model, not the one the timer is running with.
    return TIMER_SetString(tp.reset_text, Model.timers[data_timer(data)].val);
}

void reset_cb(guiObject *, const void *data) { PAGE_ShowResetPermTimerDialog(nullptr, data_timer(data)); }

int selected_row() { return GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected()); }

void setto_cb(guiObject *, const void *data) {
    // The row has to be read before the objects are removed.
    current_selected = selected_row();
    // Keeps PAGE_TimerExit from reading the selection of a list that is gone. The page id stays
    // that of the timers page, which settimer_action_cb relies on to find its way back.
    list_shown = false;
    PAGE_RemoveAllObjects();
    PAGE_SetTimerInit(static_cast<int8_t>(data_timer(data)));
}

int row_cb(int absrow, int relrow, int y, void *) {
    // Only one row fits the screen, so a single set of widgets is enough and any other relative
    // row is refused.
    if (absrow < 0 || absrow >= NUM_TIMERS || relrow != 0) return 0;
    const unsigned t = static_cast<unsigned>(absrow);
    shown_timer = t;
    void *data = timer_data(t);
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight()), L = Display.metrics.line_space;
    auto line = [&](unsigned n) { return static_cast<uint16_t>(y + n * L); };
    LabelDesc left = labelDesc, centre = labelDesc;
    left.style = LABEL_LEFT;
    centre.style = LABEL_CENTER;

    GUI_CreateLabelBox(&obj.kind_label, 0, line(0), 55, h, &left, timer_name_cb, nullptr, data);
    GUI_CreateTextSelectPlate(&obj.kind, 55, line(0), 65, h, &centre, kind_press_cb, kind_cb, data);
    GUI_CreateLabelBox(&obj.src_label, 0, line(1), 55, h, &left, src_label_cb, nullptr, data);
    GUI_CreateTextSourcePlate(&obj.src, 55, line(1), 65, h, &centre, source_press_cb, source_cb,
                              source_input_cb, data);
    const unsigned start_line = advanced() ? 3 : 2;
    if (advanced()) {
        GUI_CreateLabelBox(&obj.resetsrc_label, 0, line(2), 55, h, &left, nullptr, nullptr, _tr("Reset sw"));
        GUI_CreateTextSourcePlate(&obj.resetsrc, 55, line(2), 65, h, &centre, source_press_cb, source_cb,
                                  source_input_cb, data);
    }
    // Created for every kind, even where another widget has the same place; the call of
    // update_visibility below decides which one is seen.
    GUI_CreateLabelBox(&obj.reset_label, 0, line(2), 55, h, &left, nullptr, nullptr, _tr("Reset"));
    GUI_CreateButtonPlateText(&obj.reset, 58, line(2), 59, h, &centre, reset_text_cb, reset_cb, data);
    GUI_CreateLabelBox(&obj.start_label, 0, line(start_line), 50, h, &left, nullptr, nullptr, _tr("Start"));
    GUI_CreateTextSelectPlate(&obj.start, 55, line(start_line), 65, h, &centre, nullptr, start_cb, data);
    GUI_CreateButtonPlateText(&obj.setto, 58, line(3), 59, h, &centre, nullptr, setto_cb, _tr("Set to"));
    // Has to follow the creation of all widgets, since it sets their hidden flags.
    update_visibility();

    const TimerType type = Model.timers[t].type;
    const bool perm = type == TIMER_PERMANENT;
    // The number of selectable widgets, which must agree with what getobj_cb finds. Kind and
    // control always count: an advanced countdown gives 2 + 1 + 1 = 4, a permanent timer 2 + 2 =
    // 4, a standard stopwatch 2.
    return 2 + (advanced() && !perm) + countdown(type) + 2 * perm;
}

// The selectable widgets of the timer in selection order, hidden ones left out.
guiObject *getobj_cb(int relrow, int col, void *) {
    if (relrow != 0) return nullptr;
    guiObject *order[] = {&obj.kind.header,  &obj.src.header,   &obj.resetsrc.header,
                          &obj.reset.header, &obj.start.header, &obj.setto.header};
    int n = 0;
    for (guiObject *o : order) {
        // The reset switch is not created with the standard mixer, hence the test for use. For a
        // standard countdown, column 2 is the start value: kind is 0, control is 1, and the two
        // reset widgets are passed over.
        if (!(o->flags & OBJ_USED) || (o->flags & OBJ_HIDDEN)) continue;
        if (n++ == col) return o;
    }
    // A column past the last visible widget ends up here.
    return nullptr;
}

unsigned timer_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    return 0;
}

// ---- set permanent timer -------------------------------------------------------------------------

int32_t entered_ms() {
    // The bytes are widened to int before multiplying, and the maximum of 359999000 fits. 1 h 30
    // min gives 3600000 + 1800000 = 5400000.
    return permanent.hours * 3600000 + permanent.minutes * 60000 + permanent.seconds * 1000;
}

const char *current_cb(guiObject *, const void *) { return TIMER_SetString(set_text[0], permanent.current); }
const char *duration_cb(guiObject *, const void *) { return TIMER_SetString(set_text[1], entered_ms()); }
const char *result_cb(guiObject *, const void *) { return TIMER_SetString(set_text[2], permanent.result); }

const char *unit_cb(guiObject *, int dir, void *) {
    int moved = 0;
    permanent.unit =
        static_cast<uint8_t>(GUI_TextSelectHelper(permanent.unit, UNIT_SECOND, UNIT_HOUR, dir, 1, 1, &moved));
    // The amount now shows another field and has to be redrawn; the duration is the same as
    // before.
    if (moved) _GUI_Redraw(&sobj.amount.header);
    return permanent.unit == UNIT_HOUR     ? _tr("Hour")
           : permanent.unit == UNIT_MINUTE ? _tr("Minute")
                                           : _tr("Second");
}

const char *amount_cb(guiObject *, int dir, void *) {
    // A reference to the part the unit selects, so the edit below changes only that part. Hours go
    // up to 99, minutes and seconds to 59.
    uint8_t &field = permanent.unit == UNIT_HOUR     ? permanent.hours
                     : permanent.unit == UNIT_MINUTE ? permanent.minutes
                                                     : permanent.seconds;
    int moved = 0;
    field = static_cast<uint8_t>(
        GUI_TextSelectHelper(field, 0, permanent.unit == UNIT_HOUR ? 99 : 59, dir, 1, 10, &moved));
    if (moved) _GUI_Redraw(&sobj.duration.header);
    tfp_snprintf(set_text[3], sizeof set_text[3], "%d", field);
    return set_text[3];
}

const char *mode_cb(guiObject *, int dir, void *) {
    // Turning only chooses the mode; the result is worked out when the mode is pressed.
    if (dir > 0) permanent.add = 1;
    if (dir < 0) permanent.add = 0;
    return permanent.add ? _tr("Add") : _tr("Set");
}

void mode_press_cb(guiObject *, void *) {
    // 64 bits, because the entered time plus a large current value could overflow 32.
    int64_t value = entered_ms();
    if (permanent.add) value += permanent.current;
    // A sum over the limit gives 0, not the limit: 99 h plus 2 h is 363600000 ms and becomes 0.
    // Exactly 100 h is kept.
    permanent.result = value > PERMANENT_LIMIT_MS ? 0 : static_cast<int32_t>(value);
    _GUI_Redraw(&sobj.result.header);
}

unsigned settimer_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (!(buttons & CHAN_ButtonMask(BUT_EXIT))) return 0;
    // Exit is what stores the result, both in the running timer and in the model. If the mode was
    // never pressed, that is the value read when the screen opened.
    TIMER_SetValue(permanent.index, permanent.result);
    Model.timers[permanent.index].val = permanent.result;
    // When this screen was opened from the list, the page id never changed, so the list is rebuilt
    // in place. Otherwise the timers page is opened in the normal way.
    if (PAGE_GetID() == PAGEID_TIMER) {
        PAGE_RemoveAllObjects();
        PAGE_TimerInit(-1);
    } else {
        PAGE_ChangeByID(PAGEID_TIMER, -1);
    }
    return 1;
}

} // namespace

void PAGE_TimerInit(int8_t) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_TIMER));
    PAGE_SetActionCB(timer_action_cb);
    const unsigned top = PAGE_HeaderHeight();
    const auto height = static_cast<uint16_t>(LCD_HEIGHT - top);
    GUI_CreateScrollable(&obj.scrollable, 0, static_cast<uint16_t>(top), LCD_WIDTH, height,
                         static_cast<uint8_t>(height), NUM_TIMERS, row_cb, getobj_cb, nullptr, nullptr);
    list_shown = true;
    GUI_SetSelected(
        GUI_ShowScrollableRowOffset(&obj.scrollable, current_selected < 0 ? 0 : current_selected));
}

void TIMERPAGE_Show(int8_t argument) { PAGE_TimerInit(argument); }

void PAGE_TimerEvent() {}

void PAGE_TimerExit() {
    // On the set screen there is no list to ask, and the row saved by setto_cb stays in force.
    if (list_shown) current_selected = selected_row();
    list_shown = false;
}

void PAGE_SetTimerInit(int8_t timer) {
    // A number outside the range opens the first timer.
    const unsigned index = timer >= 0 && timer < NUM_TIMERS ? static_cast<unsigned>(timer) : 0;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    list_shown = false;
    permanent = Permanent{};
    permanent.index = static_cast<uint8_t>(index);
    // The result starts as the present value, so that leaving at once does not set the timer to
    // zero.
    permanent.current = permanent.result = TIMER_GetValue(index);
    permanent.add = 1;
    permanent.unit = UNIT_HOUR;
    PAGE_SetActionCB(settimer_action_cb);
    tfp_snprintf(header_text, sizeof header_text, "%s %d", PAGE_GetName(PAGEID_SETTIMER),
                 static_cast<int>(index + 1));
    PAGE_ShowHeader(header_text);

    const uint16_t H = static_cast<uint16_t>(PAGE_LineHeight());
    // A copy, so that centring does not change the shared labelDesc for other pages.
    LabelDesc centre = labelDesc;
    centre.style = LABEL_CENTER;
    GUI_CreateLabelBox(&sobj.current, 75, H, 53, H, &centre, current_cb, nullptr, nullptr);
    GUI_CreateTextSelectPlate(&sobj.unit, 0, 2 * H, 55, H, &centre, nullptr, unit_cb, nullptr);
    GUI_CreateTextSelectPlate(&sobj.amount, 75, 2 * H, 24, H, &centre, nullptr, amount_cb, nullptr);
    GUI_CreateLabelBox(&sobj.duration, 75, 3 * H, 53, H, &centre, duration_cb, nullptr, nullptr);
    GUI_CreateTextSelectPlate(&sobj.mode, 0, 3 * H, 55, H, &centre, mode_press_cb, mode_cb, nullptr);
    GUI_CreateLabelBox(&sobj.result, 75, 4 * H, 53, H, &centre, result_cb, nullptr, nullptr);
    // Comes last, since it needs the selectable widgets to exist.
    GUI_Select1stSelectableObj();
}
