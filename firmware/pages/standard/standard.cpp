// The shared parts of the standard-mixer pages, and the four pages that list the channels:
// Reverse, Subtrim, Fail-safe (one selector per channel) and Travel adjust (down and up travel).
#include "standard.h"

#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "lcd/lcd.h"
#include "protocol/protocol.h"

namespace {

// Two kinds of list share these objects. Reverse, Subtrim and Fail-safe go through STANDARD_Init,
// which takes title and callbacks from a descriptor, while Travel adjust builds its own rows with
// two selectors. Either way the absolute row is the channel number and reaches the callbacks as
// data, and these edit Model.limits directly. The functions at the end also serve the other
// standard pages: finding a channel's rules, evaluating one, and starting a page or replacing it
// with an error message.
StdChannelListObjs &obj = gui_objs.stdlist;
// Read by list_row_cb for each row, so the descriptor has to outlive the page; the three passed
// here are static.
const StandardPageDesc *page_desc;
// Kept apart from value_text, so a channel name and the value beside it can be formatted in turn.
char name_text[16];
char value_text[16];
// Written by PAGE_TravelAdjExit and read by the next PAGE_TravelAdjInit.
int current_selected; // travel adjust: the row offset it was left at

uint16_t L() { return PAGE_LineHeight(); }
uint16_t S() { return Display.metrics.line_space; }
uint16_t H() { return PAGE_HeaderHeight(); }

LabelDesc centred() {
    LabelDesc d = labelDesc;
    d.style = LABEL_CENTER;
    return d;
}

// Steps a field within its limits and reports whether it changed. The result is cast back to T, so
// min and max must fit that type.
template <typename T> bool step(T &field, int32_t min, int32_t max, int dir, unsigned big = 5) {
    int changed = 0;
    field = static_cast<T>(GUI_TextSelectHelper(field, min, max, dir, 1, big, &changed));
    return changed != 0;
}

const char *number(const char *format, int value) {
    tfp_snprintf(value_text, sizeof value_text, format, value);
    return value_text;
}

// ---- channel list pages ---------------------------------------------------------------------------

int list_row_cb(int absrow, int relrow, int y, void *) {
    if (relrow < 0 || relrow >= STDMIX_ROWS) return 0;
    const uint16_t top = static_cast<uint16_t>(y);
    GUI_CreateLabelBox(&obj.name[relrow], 0, top, 0, L(), &labelDesc, STDMIX_channelname_cb, nullptr,
                       STANDARD_Data(static_cast<unsigned>(absrow)));
    const LabelDesc c = centred();
    GUI_CreateTextSelectPlate(&obj.value[relrow], 58, top, 59, L(), &c, page_desc->press_cb,
                              page_desc->value_cb, STANDARD_Data(static_cast<unsigned>(absrow)));
    return 1;
}

// Column 1 exists only on Travel adjust, whose rows return 2; the other lists return 1 and create
// no value2.
guiObject *list_getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= STDMIX_ROWS) return nullptr;
    return col == 0 ? &obj.value[relrow].header : &obj.value2[relrow].header;
}

// Capped so that a model with a larger count can't give rows beyond Model.limits.
unsigned num_channels() {
    return Model.num_channels <= NUM_OUT_CHANNELS ? Model.num_channels : NUM_OUT_CHANNELS;
}

const char *reverse_cb(guiObject *, int dir, void *data) {
    const unsigned c = STANDARD_DataValue(data);
    if (c >= NUM_OUT_CHANNELS) return _tr("None");
    Limit &l = Model.limits[c];
    // The direction sets the state rather than toggling it, so repeated steps the same way change
    // nothing, and dir 0 only reads.
    if (dir > 0) l.flags |= LIMIT_REVERSE;
    if (dir < 0) l.flags &= static_cast<uint8_t>(~LIMIT_REVERSE);
    return (l.flags & LIMIT_REVERSE) ? _tr("Reversed") : _tr("Normal");
}

const char *subtrim_cb(guiObject *, int dir, void *data) {
    const unsigned c = STANDARD_DataValue(data);
    if (c >= NUM_OUT_CHANNELS) return _tr("None");
    int16_t &v = Model.limits[c].subtrim;
    step(v, -500, 500, dir);
    // Values are in tenths, and the sign is printed separately because -5 / 10 is 0 and would lose
    // it: -5 shows as -0.5.
    const int magnitude = v < 0 ? -v : v;
    tfp_snprintf(value_text, sizeof value_text, "%s%d.%d", v < 0 ? "-" : "", magnitude / 10, magnitude % 10);
    return value_text;
}

const char *failsafe_cb(guiObject *, int dir, void *data) {
    const unsigned c = STANDARD_DataValue(data);
    if (c >= NUM_OUT_CHANNELS) return _tr("None");
    Limit &l = Model.limits[c];
    // Returns before the step, so turning the selector leaves the value of a disabled fail-safe
    // alone.
    if (!(l.flags & LIMIT_FAILSAFE_EN)) return _tr("Off");
    step(l.failsafe, -125, 125, dir);
    return number("%d", l.failsafe);
}

void failsafe_press_cb(guiObject *o, void *data) {
    const unsigned c = STANDARD_DataValue(data);
    if (c >= NUM_OUT_CHANNELS) return;
    // Flips only the enable bit; the value stays and reappears when the fail-safe is switched on
    // again.
    Model.limits[c].flags ^= LIMIT_FAILSAFE_EN;
    _GUI_Redraw(o);
}

constexpr StandardPageDesc reverse_defs = {_tr_noop("Reverse"), reverse_cb, nullptr};
constexpr StandardPageDesc subtrim_defs = {_tr_noop("Subtrim"), subtrim_cb, nullptr};
constexpr StandardPageDesc failsafe_defs = {_tr_noop("Fail-safe"), failsafe_cb, failsafe_press_cb};

// ---- travel adjust --------------------------------------------------------------------------------

const char *travel_up_cb(guiObject *, int dir, void *data) {
    // The channel isn't checked here, so the row count must stay within Model.limits, as
    // num_channels sees to.
    Limit &l = Model.limits[STANDARD_DataValue(data)];
    const uint8_t old = l.scalar;
    if (step(l.scalar, 1, 175, dir)) {
        // The limit stays at 150 until the travel passes it: 120 gives 150 and 160 gives 160.
        l.max = l.scalar > 150 ? l.scalar : 150;
        // A scalar_neg of 0 means the down side uses scalar too. Raising up from 100 to 101
        // therefore stores 100 for down, or it would move along.
        if (l.scalar_neg == 0) l.scalar_neg = old; // the down side keeps its travel
    }
    return number("+%d", l.scalar);
}

const char *travel_down_cb(guiObject *, int dir, void *data) {
    Limit &l = Model.limits[STANDARD_DataValue(data)];
    int value = -(l.scalar_neg ? l.scalar_neg : l.scalar);
    if (step(value, -175, -1, dir)) {
        l.scalar_neg = static_cast<uint8_t>(-value);
        // Has to come before the reset below, which may turn scalar_neg into 0.
        l.min = l.scalar_neg > 150 ? l.scalar_neg : 150;
        // Equal travels are joined again: with up at 100, moving down from -99 to -100 stores 0.
        if (-value == l.scalar) l.scalar_neg = 0; // down follows up
    }
    return number("%d", value);
}

int travel_row_cb(int absrow, int relrow, int y, void *) {
    if (relrow < 0 || relrow >= STDMIX_ROWS) return 0;
    const uint16_t top = static_cast<uint16_t>(y);
    void *data = STANDARD_Data(static_cast<unsigned>(absrow));
    GUI_CreateLabelBox(&obj.name[relrow], 0, top, 0, L(), &labelDesc, STDMIX_channelname_cb, nullptr, data);
    const LabelDesc c = centred();
    GUI_CreateTextSelectPlate(&obj.value[relrow], 50, top, 35, L(), &c, nullptr, travel_down_cb, data);
    // Up sits in value2, so list_getobj_cb gives it as column 1, to the right of down.
    GUI_CreateTextSelectPlate(&obj.value2[relrow], 88, top, 35, L(), &c, nullptr, travel_up_cb, data);
    return 2;
}

} // namespace

// ---- shared --------------------------------------------------------------------------------------

unsigned STDMIX_GetMixers(Mixer **set, unsigned dest, unsigned max) {
    unsigned count = 0;
    // Takes rules in model order, which makes the index in set the switch position for the
    // callers. A source of 0 marks an unused rule. Further rules are ignored once max is reached,
    // so the count can't exceed it.
    for (Mixer &m : Model.mixers)
        if (m.src && m.dest == dest && count < max) set[count++] = &m;
    // Callers test entries for null, so the rest must not keep old pointers.
    for (unsigned i = count; i < max; i++)
        set[i] = nullptr;
    return count;
}

const char *STDMIX_ModeName(unsigned mode) {
    switch (mode) {
    case 0:
        return _tr("Normal");
    case 1:
        return _tr("Idle Up 1");
    case 2:
        return _tr("Idle Up 2");
    default:
        return _tr("Thr hold");
    }
}

const char *STDMIX_channelname_cb(guiObject *, const void *data) {
    const unsigned c = STANDARD_DataValue(data);
    char *text = name_text;
    constexpr unsigned SIZE = sizeof name_text;
    // Without the hold and flight-mode switches the fifth channel has no switch to name.
    const uint32_t hold_fmode = 0xFu << 7;
    // All four bits must be ignored to drop the fifth name; if one of them is in use, five
    // channels are named.
    const unsigned named = (Transmitter.ignored_inputs & hold_fmode) == hold_fmode ? 4 : 5;
    const uint8_t *order = PROTOCOL_ChannelMap(Model.protocol);
    // Channel index 2 shows as 3 followed by the input the protocol puts there; further on, index
    // 6 shows as 7 with AUX2.
    if (c < named && order) {
        char sw[INPUT_NAME_LEN];
        tfp_snprintf(text, SIZE, "%d-%s", static_cast<int>(c + 1),
                     INPUT_SourceNameAbbrevSwitch(sw, order[c]));
    } else if (c == 4)
        tfp_snprintf(text, SIZE, "%d-%s", 5, _tr("GEAR"));
    else if (c == 5)
        tfp_snprintf(text, SIZE, "%d-%s", 6, _tr("PIT"));
    else if (c > 5)
        tfp_snprintf(text, SIZE, "%d-%s%d", static_cast<int>(c + 1), _tr("AUX"), static_cast<int>(c - 4));
    else // no protocol order: the plain channel number
        tfp_snprintf(text, SIZE, "%d", static_cast<int>(c + 1));
    return text;
}

// Inversion comes before the curve, so it mirrors the input rather than the result. Scale and
// offset follow, and the limits come last so that the offset can't push past them. If the curve
// returns 5000, a scalar of 50 and an offset of 10 give 2500 + 1000 = 3500.
int32_t STDMIX_EvalMixerCb(int32_t input, const Mixer *mixer, int32_t max, int32_t min) {
    if (!mixer) return 0;
    if (MIXER_SRC_IS_INV(mixer->src)) input = -input;
    int32_t v = CURVE_Evaluate(input, mixer->curve);
    v = v * mixer->scalar / 100 + mixer->offset * 100;
    return v > max ? max : v < min ? min : v;
}

// Clears the screen, so a page has to call it before creating objects.
void STANDARD_StartPage(PageActionCB action) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action);
}

unsigned STANDARD_DefaultAction(uint32_t buttons, uint8_t flags, void *data) {
    return PAGE_DefaultExitAction(buttons, flags, data);
}

// Removes whatever the page has built, so callers return straight afterwards.
void STANDARD_ShowInvalid() {
    PAGE_RemoveAllObjects();
    GUI_CreateLabelBox(&gui_objs.stdfields.msg, 0, 10, 0, L(), &labelDesc, nullptr, nullptr,
                       _tr("Invalid model ini!"));
}

void STANDARD_Init(const StandardPageDesc *desc) {
    STANDARD_StartPage(STANDARD_DefaultAction);
    // Set before the list is created, because list_row_cb takes its callbacks from it.
    page_desc = desc;
    PAGE_ShowHeader(_tr(desc->title));
    GUI_CreateScrollable(&obj.scrollable, 0, H(), LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - H()), S(),
                         static_cast<uint8_t>(num_channels()), list_row_cb, list_getobj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&obj.scrollable, 0));
}

// ---- pages ----------------------------------------------------------------------------------------

void PAGE_ReverseInit(int8_t) { STANDARD_Init(&reverse_defs); }
void PAGE_SubtrimInit(int8_t) { STANDARD_Init(&subtrim_defs); }
void PAGE_FailSafeInit(int8_t) { STANDARD_Init(&failsafe_defs); }

void PAGE_TravelAdjInit(int8_t) {
    STANDARD_StartPage(STANDARD_DefaultAction);
    PAGE_ShowHeader("");
    GUI_CreateLabelBox(&obj.title[0], 52, 0, 35, L(), &labelDesc, nullptr, nullptr, _tr("Down"));
    GUI_CreateLabelBox(&obj.title[1], 90, 0, 35, L(), &labelDesc, nullptr, nullptr, _tr("Up"));
    GUI_CreateScrollable(&obj.scrollable, 0, H(), LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - H()), S(),
                         static_cast<uint8_t>(num_channels()), travel_row_cb, list_getobj_cb, nullptr,
                         nullptr);
    // Goes back to the row left last time; a negative offset, as from a selection outside the
    // list, starts at the top.
    GUI_SetSelected(
        GUI_ShowScrollableRowOffset(&obj.scrollable, current_selected < 0 ? 0 : current_selected));
}

void PAGE_TravelAdjExit() {
    // Needs the list and the selection still in place, so it has to run before the page's objects
    // are removed.
    current_selected = GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected());
}
