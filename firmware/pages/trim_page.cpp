// The trims page of the advanced mixer: the six trims with their step and up button, and the
// editor of one trim (input, step, down and up buttons, switch) on a working copy that "Save"
// stores.
#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "mixer.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "pages.h"

namespace {

TrimObjs &obj = gui_objs.trim;
TrimEditObjs &eobj = gui_objs.trimedit;
// tp.trim is the editor's working copy and tp.index the model trim it goes back to. The text
// buffers serve both the list and the editor.
TrimPageState &tp = pagemem.trim;

int current_selected; // the remembered row offset
// True while obj.scrollable is on screen, so PAGE_TrimExit knows whether its selection can be
// asked for.
bool list_shown;

// These are the editor's row numbers, and they also index eobj.value.
enum EditRow : uint8_t { EDIT_INPUT, EDIT_STEP, EDIT_NEG, EDIT_POS, EDIT_SWITCH };
constexpr unsigned NUM_STEP_POSITIONS = TRIM_3POS; // 194 positions, 0..193

// The row number is carried in the pointer value itself and read back with data_row.
void *row_data(unsigned row) { return reinterpret_cast<void *>(static_cast<uintptr_t>(row)); }
unsigned data_row(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

// Every step value from TRIM_ONOFF up counts as a switch mode; the ones below are plain step
// sizes.
bool switch_mode(uint8_t step) { return step >= TRIM_ONOFF; }

// Steps a trim's step in the selector's order and writes its text into buffer.
const char *step_text(uint8_t &step, int dir, char *buffer, unsigned size) {
    // With dir 0 the step is only turned into text. Otherwise it is converted to its selector
    // position, moved there by 1 or 5, and converted back.
    if (dir) {
        int moved = 0;
        const int32_t pos = GUI_TextSelectHelper(static_cast<int32_t>(TRIMPAGE_StepPosition(step)), 0,
                                                 NUM_STEP_POSITIONS - 1, dir, 1, 5, &moved);
        if (moved) step = static_cast<uint8_t>(TRIMPAGE_StepValue(static_cast<unsigned>(pos)));
    }
    // The named modes return a translated word and leave buffer untouched, so callers must use the
    // returned pointer.
    switch (step) {
    case TRIM_ONOFF:
        return _tr("On/Off");
    case TRIM_TOGGLE:
        return _tr("Toggle");
    case TRIM_MOMENTARY:
        return _tr("Momentary");
    case TRIM_3POS:
        return _tr("3 Pos");
    default:
        break;
    }
    // Up to TRIM_STEP_MAX_TENTHS the value counts tenths, so 25 would read "2.5". Beyond that the
    // text is the value minus 90, so 190 would read "100".
    if (step <= TRIM_STEP_MAX_TENTHS)
        tfp_snprintf(buffer, size, "%d.%d", step / 10, step % 10);
    else
        tfp_snprintf(buffer, size, "%d", step - 90);
    return buffer;
}

// The trim's source as shown: mapped through the stick mode.
const char *input_name(char *buffer, unsigned size, unsigned src) {
    return INPUT_SourceName(std::span<char>(buffer, size), MIXER_MapChannel(src));
}

// ---- the list ------------------------------------------------------------------------------------

const char *list_input_cb(guiObject *, const void *data) {
    // Each trim has its own buffer, so the names of several visible rows do not overwrite each
    // other.
    const unsigned t = data_row(data);
    return input_name(tp.name[t], sizeof tp.name[t], Model.trims[t].src);
}

// Steps the model's trim directly; unlike the editor, the list has nothing to save.
const char *list_step_cb(guiObject *, int dir, void *data) {
    const unsigned t = data_row(data);
    return step_text(Model.trims[t].step, dir, tp.step_text[t], sizeof tp.step_text[t]);
}

const char *list_pos_cb(guiObject *, const void *data) {
    return INPUT_ButtonName(Model.trims[data_row(data)].pos);
}

void open_editor(unsigned t);

void list_press_cb(guiObject *, const void *data) {
    // Read before open_editor removes the list, because afterwards the selection no longer belongs
    // to this scrollable.
    current_selected = GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected());
    open_editor(data_row(data));
}

int list_row_cb(int absrow, int relrow, int y, void *) {
    // Rows outside the trims or the screen create nothing and report no objects.
    if (absrow < 0 || absrow >= NUM_TRIMS || relrow < 0 || relrow >= TRIM_ROWS) return 0;
    const unsigned t = static_cast<unsigned>(absrow);
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight()), top = static_cast<uint16_t>(y);
    LabelDesc centre = labelDesc, tiny = Display.font[TINY_FONT], left = labelDesc;
    centre.style = LABEL_CENTER;
    tiny.style = LABEL_CENTER;
    left.style = LABEL_LEFT;
    GUI_CreateButtonPlateText(&obj.input[relrow], 0, top, 30, h, &centre, list_input_cb, list_press_cb,
                              row_data(t));
    GUI_CreateTextSelectPlate(&obj.step[relrow], 32, top, 50, h, &tiny, nullptr, list_step_cb, row_data(t));
    GUI_CreateLabelBox(&obj.pos[relrow], 84, top, 41, h, &left, list_pos_cb, nullptr, row_data(t));
    // Counts the input button and the step selector, the two objects list_getobj_cb hands out; the
    // button name is only a label.
    return 2;
}

guiObject *list_getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= TRIM_ROWS) return nullptr;
    // Any column other than 0, a negative one included, gives the step selector.
    return col == 0 ? &obj.input[relrow].header : &obj.step[relrow].header;
}

// ---- the editor ----------------------------------------------------------------------------------

bool button_absent(unsigned button) {
    // Button 0 means no button and is never absent. The test against 32 keeps the shift within the
    // width of the mask.
    return button && button < 32 && (Transmitter.ignored_buttons & (1u << button));
}

// The next button from `button` in direction dir that the transmitter has (0 = none counts);
// `button` itself when there is none that way.
uint8_t step_button(uint8_t button, int dir) {
    if (!dir) return button;
    const int d = dir > 0 ? 1 : -1;
    // Skips ignored buttons without wrapping: from 3 upwards with 4 ignored the result is 5. b is
    // signed, so going down from 0 gives -1 and ends the loop.
    for (int b = button + d; b >= 0 && b <= NUM_TX_BUTTONS; b += d)
        if (!button_absent(static_cast<unsigned>(b))) return static_cast<uint8_t>(b);
    return button;
}

void enable(guiTextSelect &select, bool on) {
    // update_enables runs after each row is built, when later rows do not exist yet; the flag test
    // passes over those.
    if (select.header.flags & OBJ_USED) GUI_TextSelectEnable(&select, on);
}

// The down button is off for toggle and momentary steps, and the switch is off for all switch
// modes. edit_value_cb shows "None" under the same conditions, so the two must be changed
// together.
void update_enables() {
    const uint8_t step = tp.trim.step;
    enable(eobj.value[EDIT_NEG], step != TRIM_TOGGLE && step != TRIM_MOMENTARY);
    enable(eobj.value[EDIT_SWITCH], !switch_mode(step));
}

// Steps a field of the working copy and returns its text; the model is not touched before save_cb.
const char *edit_value_cb(guiObject *, int dir, void *data) {
    Trim &trim = tp.trim;
    switch (data_row(data)) {
    case EDIT_INPUT: {
        // Stepped as shown; the stick-mode mapping is its own inverse.
        uint8_t moved = 0;
        const unsigned shown = INPUT_SelectSource(MIXER_MapChannel(trim.src), dir, &moved);
        if (moved) trim.src = static_cast<uint8_t>(MIXER_MapChannel(shown));
        return input_name(tp.name[0], sizeof tp.name[0], trim.src);
    }
    case EDIT_STEP: {
        // step_text does not report a change, so the old value is compared to see whether the
        // other rows must be enabled or disabled.
        const uint8_t before = trim.step;
        const char *text = step_text(trim.step, dir, tp.step_text[0], sizeof tp.step_text[0]);
        if (trim.step != before) update_enables();
        return text;
    }
    case EDIT_NEG:
        // Only the display says "None": the stored button is kept and shows again once another
        // step is chosen.
        if (trim.step == TRIM_TOGGLE || trim.step == TRIM_MOMENTARY) return _tr("None");
        trim.neg = step_button(trim.neg, dir);
        return INPUT_ButtonName(trim.neg);
    case EDIT_POS:
        trim.pos = step_button(trim.pos, dir);
        return INPUT_ButtonName(trim.pos);
    case EDIT_SWITCH:
        if (switch_mode(trim.step)) return _tr("None");
        if (dir) trim.sw = static_cast<uint8_t>(INPUT_SelectAbbrevSource(trim.sw, dir));
        // Uses the second name buffer, because the first holds the input row's text on the same
        // screen.
        return INPUT_SourceNameAbbrevSwitch(tp.name[1], trim.sw);
    default:
        return "";
    }
}

const char *edit_label(unsigned row) {
    switch (row) {
    case EDIT_INPUT:
        return _tr("Input");
    case EDIT_STEP:
        return _tr("Trim Step");
    case EDIT_NEG:
        return _tr("Trim -");
    case EDIT_POS:
        return _tr("Trim +");
    default:
        return _tr("Switch");
    }
}

int edit_row_cb(int absrow, int relrow, int y, void *) {
    if (absrow < 0 || absrow >= TRIMEDIT_ROWS || relrow < 0 || relrow >= TRIMEDIT_ROWS) return 0;
    const unsigned row = static_cast<unsigned>(absrow);
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight()), top = static_cast<uint16_t>(y);
    LabelDesc left = labelDesc, centre = labelDesc;
    left.style = LABEL_LEFT;
    centre.style = LABEL_CENTER;
    GUI_CreateLabelBox(&eobj.label[relrow], 0, top, 60, h, &left, nullptr, nullptr, edit_label(row));
    // The editor's rows are indexed by their row; they all fit on one screen.
    GUI_CreateTextSelectPlate(&eobj.value[row], 60, top, 63, h, &centre, nullptr, edit_value_cb,
                              row_data(row));
    // Called for each new row so that it starts with the right state for the current step.
    update_enables();
    return 1;
}

guiObject *edit_getobj_cb(int relrow, int, void *) {
    // relrow counts from the top of the screen while the value widgets are indexed by absolute
    // row, so the first visible row is added.
    const int row = relrow + GUI_ScrollableCurrentRow(&eobj.scrollable);
    return row >= 0 && row < TRIMEDIT_ROWS ? &eobj.value[row].header : nullptr;
}

// The trim is stored before the buttons are registered, so that the registration works with the
// new ones. PAGE_TrimInit then returns to the list.
void save_cb(guiObject *, const void *) {
    Model.trims[tp.index] = tp.trim;
    MIXER_RegisterTrimButtons();
    PAGE_TrimInit(-1);
}

unsigned edit_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    // Leaving this way drops the working copy; the model's trim stays as it was.
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_TrimInit(-1);
        return 1;
    }
    return 0;
}

void open_editor(unsigned t) {
    PAGE_SetActionCB(edit_action_cb);
    PAGE_SetModal(1);
    // Cleared before the list goes away, so leaving the page from the editor does not replace the
    // remembered row with one of the editor's.
    list_shown = false;
    tp.index = static_cast<uint8_t>(t);
    tp.trim = Model.trims[t];
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Edit"));
    LabelDesc centre = labelDesc;
    centre.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&eobj.save, 77, 0, 50, Display.metrics.header_widget_height, &centre, nullptr,
                              save_cb, _tr("Save"));
    const unsigned top = PAGE_HeaderHeight();
    GUI_CreateScrollable(&eobj.scrollable, 0, static_cast<uint16_t>(top), LCD_WIDTH,
                         static_cast<uint16_t>(LCD_HEIGHT - top), Display.metrics.line_space, TRIMEDIT_ROWS,
                         edit_row_cb, edit_getobj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&eobj.scrollable, 0));
}

unsigned trim_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    return 0;
}

} // namespace

// Puts the last values first in the selector: step 191 is at position 0, 194 at 3, step 1 at 4 and
// step 190 at 193.
unsigned TRIMPAGE_StepPosition(unsigned step) { return (step + 3) % NUM_STEP_POSITIONS; }
// The inverse for steps 1 to 194: position 0 gives 190 + 1 = 191, and position 4 gives 194 % 194 +
// 1 = 1.
unsigned TRIMPAGE_StepValue(unsigned position) { return (position + 190) % NUM_STEP_POSITIONS + 1; }

// Builds the list on entry and again when the editor is saved or left, returning to the remembered
// row.
void PAGE_TrimInit(int8_t) {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(trim_action_cb);
    PAGE_ShowHeader(_tr("Input"));
    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight());
    LabelDesc left = Display.font[DEFAULT_FONT];
    left.style = LABEL_LEFT;
    GUI_CreateLabelBox(&obj.step_title, 46, 0, 30, hh, &left, nullptr, nullptr, _tr("Step"));
    GUI_CreateLabelBox(&obj.pos_title, 88, 0, 30, hh, &left, nullptr, nullptr, _tr("Trim +"));
    GUI_CreateScrollable(&obj.scrollable, 0, hh, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - hh),
                         Display.metrics.line_space, NUM_TRIMS, list_row_cb, list_getobj_cb, nullptr,
                         nullptr);
    list_shown = true;
    GUI_SetSelected(
        GUI_ShowScrollableRowOffset(&obj.scrollable, current_selected < 0 ? 0 : current_selected));
}

void PAGE_TrimEvent() {}

void PAGE_TrimExit() {
    // With the editor open this is skipped, and the row that list_press_cb stored stays valid.
    if (list_shown) current_selected = GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected());
    list_shown = false;
}
