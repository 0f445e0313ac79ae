// The model setup page: file operations on the current model (load, copy, template, reset), its
// name, icon, type, transmit power, trainer input, protocol with its options and the bind action,
// fixed id, channel count and mixer mode; and its three sub-pages (helicopter swash settings,
// protocol options, trainer / PPM input), each of which returns to the page on Exit.
#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "pages.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "lcd/lcd.h"
#include "protocol/protocol.h"

namespace {

// Builds a scrolling list whose selectors read and write the global Model through callbacks, so a
// stepped value takes hold at once, while the name and the fixed id are stored only when the
// keyboard ends with DONE. The list asks row_cb to build a row and getobj_cb to find its widgets;
// the row number travels as callback data, by which value_cb and press_cb pick the field. A
// sub-screen removes the list, sets itself modal and ends in PAGE_ModelInit, which builds the list
// anew from the model; current_selected carries the row offset across. These values give the order
// on screen and index ROW_LABELS.
enum Row : uint8_t {
    ROW_FILE,
    ROW_NAME,
    ROW_ICON,
    ROW_TYPE,
    ROW_POWER,
    ROW_PPMIN,
    ROW_PROTOCOL,
    ROW_FIXEDID,
    ROW_CHANNELS,
    ROW_MIXER,
};
// Rows whose value widget is a button; the protocol row has a selector and the bind button.
constexpr bool is_button_row(unsigned row) {
    return row == ROW_NAME || row == ROW_ICON || row == ROW_FIXEDID;
}

constexpr uint16_t VALUE_X = 63, VALUE_W = 59; // the value widgets of the page
constexpr uint16_t SUB_W = 60;                 // the value widgets of the sub-pages
constexpr unsigned NAME_EDIT_CHARS = 20;       // characters of the name the keyboard edits
constexpr int32_t FIXED_ID_MAX = 999999;
constexpr uint8_t NUM_SWASH_ROWS = 7;

// Indexed by Row, so the order must match the enum. The protocol row has no label because its
// selector takes the label's place at the left edge.
constexpr const char *ROW_LABELS[MODEL_ROWS] = {
    _tr_noop("File"),       _tr_noop("Model name"), _tr_noop("Icon"), _tr_noop("Model type"),
    _tr_noop("Tx power"),   _tr_noop("PPM In"),     nullptr,          _tr_noop("Fixed ID"),
    _tr_noop("# Channels"), _tr_noop("Mixer GUI"),
};
// The index is mp.file_state, and press_cb chooses its action by the same numbers 0 to 3: a
// reordering here needs the same change there.
constexpr const char *FILE_CHOICES[] = {_tr_noop("Load..."), _tr_noop("Copy To..."), _tr_noop("Template.."),
                                        _tr_noop("Reset")};
constexpr const char *TYPE_NAMES[MODELTYPE_LAST + 1] = {_tr_noop("Heli"), _tr_noop("Plane"),
                                                        _tr_noop("Multi")};
constexpr const char *TYPE_TITLES[MODELTYPE_LAST + 1] = {_tr_noop("Helicopter"), _tr_noop("Airplane"),
                                                         _tr_noop("Multirotor")};
constexpr const char *PPMIN_NAMES[] = {_tr_noop("None"), _tr_noop("Channel"), _tr_noop("Stick"),
                                       _tr_noop("Extend")};
constexpr const char *SWASH_LABELS[NUM_SWASH_ROWS] = {
    _tr_noop("SwashType"), _tr_noop("ELE Inv"), _tr_noop("AIL Inv"), _tr_noop("COL Inv"),
    _tr_noop("ELE Mix"),   _tr_noop("AIL Mix"), _tr_noop("COL Mix")};
// Indexed by the swash page's row less one, as row 0 is the swash type.
constexpr uint8_t SWASH_INV_BITS[3] = {SWASH_INV_ELEVATOR, SWASH_INV_AILERON, SWASH_INV_COLLECTIVE};
constexpr uint8_t SWASH_MIX_INDEX[3] = {1, 0, 2}; // ELE, AIL, COL rows into aileron, elevator, collective
constexpr const char *TRAIN_LABELS[3] = {_tr_noop("Center PW"), _tr_noop("Delta PW"), _tr_noop("Trainer Sw")};

ModelPageState &mp = pagemem.model;
ModelPageObjs &obj = gui_objs.model;
ModelSubObjs &sub = gui_objs.modelsub;

int current_selected;           // the remembered row offset of the page
int32_t keyboard_result;        // the keyboard's answer: 0 after Exit, 1 after DONE
char name_edit[MODEL_NAME_LEN]; // the name on the keyboard
char name_text[MODEL_NAME_LEN]; // the name as the button shows it
// Shared by the value callbacks: a returned pointer holds its text only until the next callback
// that formats a value.
char value_text[INPUT_NAME_LEN];
// One buffer for each input, so that building the label of one row leaves the labels of the other
// rows on screen intact.
char ppm_labels[NUM_PPM_INPUTS][8];
// MODELPROTO_Config sets this before the page is shown; the row and value callbacks read it.
const char *const *proto_strs; // the option list the options page shows

// The number itself is stored in the pointer; it is taken out again by data_row and must not be
// dereferenced.
void *row_data(unsigned row) { return reinterpret_cast<void *>(static_cast<uintptr_t>(row)); }
unsigned data_row(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

const char *number(int value) {
    tfp_snprintf(value_text, sizeof value_text, "%d", value);
    return value_text;
}

// Steps a field within min..max; true (and the field written) only when it moved.
template <typename T>
bool step(T &field, int32_t min, int32_t max, int dir, uint32_t small = 1, uint32_t large = 1) {
    // The value callbacks also run just to draw, with dir 0; the field must then stay as it is,
    // even if it lies outside the range.
    if (!dir) return false;
    int changed = 0;
    // The arithmetic is done in 32 bits, so a minimum of -1 or a field of 8 bits needs no special
    // care; the result is narrowed only when stored.
    const int32_t v =
        GUI_TextSelectHelper(static_cast<int32_t>(field), min, max, dir, small, large, &changed);
    if (changed) field = static_cast<T>(v);
    return changed != 0;
}

// The value widget of a page row (col 1: the bind button), when that row is on screen.
guiObject *row_widget(unsigned row, int col = 0) {
    return GUI_GetScrollableObj(&obj.scrollable, static_cast<int>(row), col);
}
void redraw_row(unsigned row, int col = 0) {
    if (guiObject *o = row_widget(row, col)) _GUI_Redraw(o);
}

// Moves back one character (UTF-8 aware) from byte position pos.
size_t prev_char(const char *text, size_t pos) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so the loop steps back over them to the
    // lead byte. With "aé" (bytes 61 C3 A9), position 3 goes to 2, a continuation byte, then stops
    // at 1. Position 0 stays 0.
    while (pos > 0 && (static_cast<unsigned char>(text[--pos]) & 0xC0) == 0x80) {
    }
    return pos;
}

unsigned text_width(const char *text) {
    uint16_t w, h;
    LCD_GetStringDimensions(text, &w, &h);
    return w;
}

// Shortens text in place while it is wider than width: its last three characters give way to
// "..", then each further step the two characters before the "..", never below ".." alone.
void shorten(char *text, size_t size, unsigned width) {
    // A buffer under 3 bytes could not hold ".." and its end.
    if (text_width(text) <= width || size < 3) return;
    size_t pos = strlen(text);
    for (int i = 0; i < 3; i++)
        pos = prev_char(text, pos);
    // Three bytes are copied, the two dots and the terminator. "ABCDEFGH" has pos 5 here and
    // becomes "ABCDE..".
    memcpy(text + pos, "..", 3);
    while (pos > 0 && text_width(text) > width) {
        // pos is the start of the dots, so two characters in front of them go: "ABCDE.." becomes
        // "ABC..", then "A..", then ".." with pos 0, which ends the loop even if that is still too
        // wide.
        pos = prev_char(text, prev_char(text, pos));
        memmove(text + pos, "..", 3);
    }
}

// ---- the rows -----------------------------------------------------------------------------------

const char *name_cb(guiObject *o, const void *) {
    // Shortening works on a copy, as the model must keep its full name.
    strlcpy(name_text, Model.name, sizeof name_text);
    // The width is measured in the font in force, so the label's font must be set before shorten
    // runs.
    LCD_SetFont(labelDesc.font);
    // Two pixels of the width are left free; the test keeps the unsigned subtraction from wrapping
    // on a box of 2 or less.
    shorten(name_text, sizeof name_text, o->box.width > 2 ? o->box.width - 2u : 0u);
    return name_text;
}

// The icon's file name up to its first dot, or "Default".
const char *icon_cb(guiObject *, const void *) {
    if (!Model.icon[0]) return _tr("Default");
    const char *slash = strrchr(Model.icon, '/');
    const char *file = slash ? slash + 1 : Model.icon;
    strlcpy(value_text, file, sizeof value_text);
    if (char *dot = strchr(value_text, '.')) *dot = '\0';
    return value_text;
}

// Shows the text buffer and not Model.fixed_id: PAGE_ModelInit fills it with the number or "None",
// and the keyboard edits the same buffer.
const char *fixedid_cb(guiObject *, const void *) { return mp.fixed_id; }

const char *bind_text_cb(guiObject *, const void *) {
    return PROTOCOL_AutoBindEnabled() ? _tr("Re-Init") : _tr("Bind");
}

// Asks for option 0: a protocol that has none fails at once, and its selector then cannot be
// pressed.
bool protocol_has_options() {
    ProtoOption o;
    return PROTOCOL_OptionAt(PROTOCOL_GetOptions(), 0, &o);
}

// Switches the trainer input and refills the input map, whose entries mean different things by
// mode: a channel from 0 with -1 for none in channel mode, a source number from 1 in stick mode.
// Extend mode and none leave the map alone.
void set_ppmin_mode(unsigned mode) {
    const unsigned old = Model.ppmin_mode;
    Model.ppmin_mode = static_cast<uint8_t>(mode) & 3;
    // Input is started only when coming from none; going from one active mode to another keeps it
    // running.
    if (old == PPMIN_NONE && mode != PPMIN_NONE) PPMin_Start();
    if (mode == PPMIN_NONE) PPMin_Stop();
    if (mode == PPMIN_CHANNEL) {
        // Filling with -1 bytes sets each int8_t entry to -1, unmapped, before the first ones are
        // assigned.
        memset(Model.ppm_map, -1, sizeof Model.ppm_map);
        // Bounded by both the channel count and the map's size. With 6 channels, inputs 0 to 5 get
        // channels 0 to 5 and the others stay at -1.
        for (unsigned i = 0; i < Model.num_channels && i < NUM_PPM_INPUTS; i++)
            Model.ppm_map[i] = static_cast<int8_t>(i);
    } else if (mode == PPMIN_STICK) {
        memset(Model.ppm_map, -1, sizeof Model.ppm_map);
        for (unsigned i = 0; i < 4; i++)
            Model.ppm_map[i] = static_cast<int8_t>(i + 1); // the four sticks
    }
}

// A new protocol: the old one stops, the new one is loaded with its default channel count, the
// transmit power and options start afresh and the channels follow the new channel order.
void change_protocol(unsigned protocol) {
    // Must be read before Model.protocol changes, since the remapping below needs the order the
    // channels had under the old protocol.
    const uint8_t *old_order = PROTOCOL_ChannelMap(Model.protocol);
    // The stop comes while Model.protocol still names the old protocol.
    PROTOCOL_DeInit();
    Model.protocol = protocol;
    PROTOCOL_Load(1);
    // Asked after the load, so that the answer is the new protocol's count.
    Model.num_channels = static_cast<uint8_t>(PROTOCOL_DefaultNumChannels());
    // last_txpower keeps the power last chosen on this page, so stepping through a protocol
    // without an amplifier, which sets 150 mW, and on to one with an amplifier brings the choice
    // back.
    Model.tx_power = PROTOCOL_HasPowerAmp(protocol) ? static_cast<TxPower>(mp.last_txpower) : TXPOWER_150mW;
    // Options are stored by position; an old value would otherwise be read as a different option
    // of the new protocol.
    memset(Model.proto_opts, 0, sizeof Model.proto_opts);
    // The rows whose fields were changed here are redrawn by hand, and are skipped when scrolled
    // out of view.
    redraw_row(ROW_CHANNELS);
    redraw_row(ROW_POWER);
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    else
        RemapChannelsForProtocol(old_order);
    // Column 1 is the bind button, whose text depends on whether the new protocol binds by itself.
    redraw_row(ROW_PROTOCOL, 1);
}

// Serves both drawing and stepping: with dir 0 it returns the text, otherwise it first moves the
// field and then returns the new text. Side effects, such as starting the trainer input, hang on
// step reporting a move, so a redraw does not repeat them.
const char *value_cb(guiObject *o, int dir, void *data) {
    // The cast relies on the guiObject being the header at the start of the text select.
    guiTextSelect *select = reinterpret_cast<guiTextSelect *>(o);
    switch (data_row(data)) {
    case ROW_FILE:
        step(mp.file_state, 0, 3, dir);
        return _tr(FILE_CHOICES[mp.file_state & 3]);
    case ROW_TYPE: {
        // The standard mixer is offered for helicopters only, so leaving that type must also leave
        // the standard mode.
        if (step(Model.type, 0, MODELTYPE_LAST, dir) && Model.type != MODELTYPE_HELI) {
            Model.mixer_mode = MIXER_ADVANCED;
            redraw_row(ROW_MIXER);
        }
        // Set on drawing too, so that whether the row can be pressed follows the type just chosen.
        GUI_TextSelectEnablePress(select, Model.type == MODELTYPE_HELI);
        return _tr(TYPE_NAMES[Model.type <= MODELTYPE_LAST ? Model.type : 0]);
    }
    case ROW_POWER:
        // Returning before the step keeps the stored power unchanged while the protocol has no
        // amplifier.
        if (!PROTOCOL_HasPowerAmp(Model.protocol)) return _tr("Default");
        if (step(Model.tx_power, 0, TXPOWER_LAST, dir))
            mp.last_txpower = static_cast<uint8_t>(Model.tx_power);
        return TX_POWER_WORDS[Model.tx_power <= TXPOWER_LAST ? Model.tx_power : TXPOWER_LAST];
    case ROW_PPMIN: {
        // Stepped in a copy: set_ppmin_mode compares the new mode with the one still in the model
        // to tell whether input must be started.
        uint8_t mode = Model.ppmin_mode;
        if (step(mode, PPMIN_NONE, PPMIN_EXTEND, dir)) set_ppmin_mode(mode);
        GUI_TextSelectEnablePress(select, Model.ppmin_mode != PPMIN_NONE);
        return _tr(PPMIN_NAMES[Model.ppmin_mode]);
    }
    case ROW_PROTOCOL: {
        // A copy again, because change_protocol needs the old number in the model to fetch the old
        // channel order and stop the protocol.
        uint32_t protocol = Model.protocol;
        if (step(protocol, 0, PROTOCOL_COUNT - 1, dir)) change_protocol(protocol);
        GUI_TextSelectEnablePress(select, protocol_has_options());
        const unsigned p = Model.protocol < PROTOCOL_COUNT ? Model.protocol : 0;
        if (p == PROTOCOL_NONE) return _tr("None");
        // A leading star marks a protocol whose module is not there.
        tfp_snprintf(value_text, sizeof value_text, PROTOCOL_HasModule(p) ? "%s" : "*%s", ProtocolNames[p]);
        return value_text;
    }
    case ROW_CHANNELS:
        step(Model.num_channels, 1, static_cast<int32_t>(PROTOCOL_NumChannels()), dir);
        return number(Model.num_channels);
    case ROW_MIXER: {
        // For the other types the range is one value, so the selector cannot move.
        const int32_t max = Model.type == MODELTYPE_HELI ? MIXER_STANDARD : MIXER_ADVANCED;
        // step has already written the standard mode when the model is validated; a model that
        // does not fit is put back to advanced and the dialog tells the user.
        if (step(Model.mixer_mode, MIXER_ADVANCED, max, dir) && Model.mixer_mode == MIXER_STANDARD) {
            if (STDMIXER_ValidateTraditionModel()) {
                STDMIXER_SetChannelOrderByProtocol();
                STDMIXER_SaveSwitches();
            } else {
                Model.mixer_mode = MIXER_ADVANCED;
                PAGE_ShowInvalidStandardMixerDialog(o);
            }
        }
        return STDMIXER_ModeName(Model.mixer_mode);
    }
    default:
        return "";
    }
}

void press_cb(guiObject *, void *data) {
    switch (data_row(data)) {
    case ROW_FILE:
        if (mp.file_state == 0)
            MODELPage_ShowLoadSave(LOAD_MODEL, PAGE_ModelInit);
        else if (mp.file_state == 1)
            MODELPage_ShowLoadSave(SAVE_MODEL, PAGE_ModelInit);
        else if (mp.file_state == 2)
            MODELPage_ShowLoadSave(LOAD_TEMPLATE, PAGE_ModelInit);
        else {
            // The widgets read the model when drawn: a full redraw shows the reset model.
            CONFIG_ResetModel();
            // The reset model is handed on for saving before the redraw, with no further question
            // to the user.
            CONFIG_SaveModelIfNeeded();
            GUI_RedrawAllObjects();
        }
        break;
    case ROW_TYPE:
        if (Model.type == MODELTYPE_HELI) MODELPAGE_Config();
        break;
    case ROW_PPMIN:
        if (Model.ppmin_mode != PPMIN_NONE) MODELTRAIN_Config();
        break;
    case ROW_PROTOCOL:
        if (protocol_has_options()) MODELPROTO_Config();
        break;
    default:
        break;
    }
}

// Runs for both ends of the keyboard. After Exit the result is 0, so the edited copy is dropped;
// either way the page is rebuilt.
void name_done_cb(guiObject *kb, int32_t *result) {
    GUI_RemoveObj(kb);
    if (*result > 0) {
        strlcpy(Model.name, name_edit, sizeof Model.name);
        CONFIG_SaveModelIfNeeded();
    }
    PAGE_ModelInit(-1);
}

void name_press_cb(guiObject *, const void *) {
    PAGE_SetModal(1);
    PAGE_RemoveAllObjects();
    // The size counts the terminator, so up to 20 bytes of the name reach the keyboard.
    strlcpy(name_edit, Model.name, NAME_EDIT_CHARS + 1);
    keyboard_result = 0;
    // The text and the result are handed over by pointer and used after this function has
    // returned, which is why both are file-level variables.
    GUI_CreateKeyboard(&obj.keyboard, KEYBOARD_ALPHA, name_edit, NAME_EDIT_CHARS, name_done_cb,
                       &keyboard_result);
}

void icon_press_cb(guiObject *, const void *) { MODELPage_ShowLoadSave(LOAD_ICON, PAGE_ModelInit); }

void fixedid_done_cb(guiObject *kb, int32_t *result) {
    GUI_RemoveObj(kb);
    // After Exit the edited text is left unused, and PAGE_ModelInit writes the buffer afresh from
    // the model.
    if (*result > 0) Model.fixed_id = lead_atou(mp.fixed_id); // an empty text: no fixed id
    PAGE_ModelInit(-1);
}

void fixedid_press_cb(guiObject *, const void *) {
    PAGE_SetModal(1);
    // Without a fixed id the buffer holds the word "None", which a number pad cannot edit. It is
    // replaced by the id the protocol uses now, or by an empty text; a fixed id already stands
    // there as digits.
    if (!Model.fixed_id) {
        const uint32_t id = PROTOCOL_CurrentID();
        if (id)
            tfp_snprintf(mp.fixed_id, sizeof mp.fixed_id, "%u", static_cast<unsigned>(id));
        else
            mp.fixed_id[0] = '\0';
    }
    PAGE_RemoveAllObjects();
    keyboard_result = 0;
    GUI_CreateKeyboard(&obj.keyboard, KEYBOARD_NUMPAD, mp.fixed_id, FIXED_ID_MAX, fixedid_done_cb,
                       &keyboard_result);
}

void bind_press_cb(guiObject *, const void *) {
    // The same test chooses the button's text, so "Re-Init" restarts the protocol and "Bind"
    // starts binding.
    if (PROTOCOL_AutoBindEnabled())
        PROTOCOL_Init(false);
    else
        PROTOCOL_Bind();
}

// Builds one row for the list. absrow is the row of the page, relrow the place on screen whose
// widgets are reused as the list scrolls. The result is the number of selectable widgets, 0 when
// no row was built, and must agree with the columns getobj_cb answers for.
int row_cb(int absrow, int relrow, int y, void *) {
    if (absrow < 0 || absrow >= MODEL_ROWS || relrow < 0 || relrow >= MODEL_ROWS) return 0;
    const unsigned row = static_cast<unsigned>(absrow);
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight()), top = static_cast<uint16_t>(y);
    ModelRowObjs &r = obj.row[relrow];
    LabelDesc left = labelDesc, centre = labelDesc;
    left.style = LABEL_LEFT;
    centre.style = LABEL_CENTER;
    if (ROW_LABELS[row])
        GUI_CreateLabelBox(&r.label, 0, top, 0, h, &left, nullptr, nullptr, _tr(ROW_LABELS[row]));
    switch (row) {
    case ROW_NAME:
        GUI_CreateButtonPlateText(&r.button, VALUE_X, top, VALUE_W, h, &centre, name_cb, name_press_cb,
                                  nullptr);
        return 1;
    case ROW_ICON:
        GUI_CreateButtonPlateText(&r.button, VALUE_X, top, VALUE_W, h, &centre, icon_cb, icon_press_cb,
                                  nullptr);
        return 1;
    case ROW_FIXEDID:
        GUI_CreateButtonPlateText(&r.button, VALUE_X, top, VALUE_W, h, &centre, fixedid_cb, fixedid_press_cb,
                                  nullptr);
        return 1;
    case ROW_PROTOCOL:
        // Starts at the left edge and is 59 wide, so it ends before the bind button at 63.
        GUI_CreateTextSelectPlate(&r.select, 0, top, VALUE_W, h, &centre, press_cb, value_cb, row_data(row));
        GUI_TextSelectEnablePress(&r.select, protocol_has_options());
        GUI_CreateButtonPlateText(&r.button, VALUE_X, top, VALUE_W, h, &centre, bind_text_cb, bind_press_cb,
                                  nullptr);
        return 2;
    default: {
        const bool pressable = row == ROW_FILE || row == ROW_TYPE || row == ROW_PPMIN;
        // Rows that open nothing get no press callback at all; type and PPM input have one, but it
        // is enabled only while their sub-page applies.
        GUI_CreateTextSelectPlate(&r.select, VALUE_X, top, VALUE_W, h, &centre,
                                  pressable ? press_cb : nullptr, value_cb, row_data(row));
        if (row == ROW_TYPE) GUI_TextSelectEnablePress(&r.select, Model.type == MODELTYPE_HELI);
        if (row == ROW_PPMIN) GUI_TextSelectEnablePress(&r.select, Model.ppmin_mode != PPMIN_NONE);
        return 1;
    }
    }
}

guiObject *getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= MODEL_ROWS) return nullptr;
    // The list asks by place on screen; the first visible row is added to learn which row that is,
    // and so whether row_cb made a button or a selector there.
    const unsigned row = obj.scrollable.cur_row + static_cast<unsigned>(relrow);
    ModelRowObjs &r = obj.row[relrow];
    if (is_button_row(row) || (row == ROW_PROTOCOL && col == 1)) return &r.button.header;
    return &r.select.header;
}

// The row offset of the selection while the page's own list is on screen (gui_objs holds a
// sub-screen's objects instead while one is open), else -1.
int selected_row() {
    // Both tests are needed: a sub-page's list is a scrollable as well, but has a different row
    // callback.
    if (obj.scrollable.header.Type != GUIType::Scrollable || obj.scrollable.row_cb != row_cb) return -1;
    return GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected());
}

unsigned model_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (!(flags & (BUTTON_PRESS | BUTTON_LONGPRESS))) return 0;
    // Noted at the key press, before Enter can replace the list by a sub-screen. A result of -1
    // must not overwrite the remembered offset.
    const int row = selected_row();
    if (row >= 0) current_selected = row;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    return 0;
}

// ---- the sub-pages --------------------------------------------------------------------------------

unsigned sub_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if ((buttons & CHAN_ButtonMask(BUT_EXIT)) && (flags & (BUTTON_PRESS | BUTTON_LONGPRESS))) {
        // PAGE_ModelInit also restores the main page's key handler and clears the modal state, so
        // nothing more is undone here.
        PAGE_ModelInit(-1);
        return 1;
    }
    return 0;
}

guiObject *sub_getobj_cb(int relrow, int, void *) {
    return relrow >= 0 && relrow < MODELSUB_ROWS ? &sub.value[relrow].header : nullptr;
}

// A sub-page: modal, its key handler, the header, and a list of `rows` rows built by row_cb.
void show_sub_page(const char *title, unsigned rows, int (*sub_row_cb)(int, int, int, void *)) {
    PAGE_SetModal(1);
    PAGE_SetActionCB(sub_action_cb);
    PAGE_RemoveAllObjects();
    // The objects are removed first, since they live in the memory cleared here.
    memset(&sub, 0, sizeof sub);
    PAGE_ShowHeader(title);
    // A page without rows shows its header alone and has nothing to select; Exit still works
    // through the key handler.
    if (!rows) return;
    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight());
    GUI_CreateScrollable(&sub.scrollable, 0, hh, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - hh),
                         Display.metrics.line_space, static_cast<uint8_t>(rows), sub_row_cb, sub_getobj_cb,
                         nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&sub.scrollable, 0));
}

// One sub-page row: the label and the value selector (pressable when press is set).
void sub_row(int relrow, int y, const char *label, void (*press)(guiObject *, void *),
             const char *(*value)(guiObject *, int, void *), unsigned row) {
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight()), top = static_cast<uint16_t>(y);
    LabelDesc left = labelDesc, centre = labelDesc;
    left.style = LABEL_LEFT;
    centre.style = LABEL_CENTER;
    GUI_CreateLabelBox(&sub.label[relrow], 0, top, 0, h, &left, nullptr, nullptr, label);
    GUI_CreateTextSelectPlate(&sub.value[relrow], VALUE_X, top, SUB_W, h, &centre, press, value,
                              row_data(row));
}

const char *inversion(uint8_t bit) { return (Model.swash_invert & bit) ? _tr("Inverted") : _tr("Normal"); }

// Row 0 is the swash type, rows 1 to 3 are the inversions and rows 4 to 6 the mix amounts.
const char *swash_value_cb(guiObject *, int dir, void *data) {
    const unsigned row = data_row(data);
    if (row == 0) {
        step(Model.swash_type, SWASH_NONE, SWASH_LAST, dir);
        return Model.swash_type == SWASH_NONE ? _tr("None") : MIXER_SwashType(Model.swash_type);
    }
    if (row <= 3) {
        const uint8_t bit = SWASH_INV_BITS[row - 1];
        // Stepping up sets the bit and stepping down clears it, so repeated steps one way change
        // nothing more; only a press toggles.
        if (dir > 0) Model.swash_invert |= bit;
        if (dir < 0) Model.swash_invert &= static_cast<uint8_t>(~bit);
        return inversion(bit);
    }
    // Row 4 (ELE) gives 0 and so mix index 1, row 5 (AIL) index 0, row 6 (COL) index 2; the
    // remainder keeps the lookup within the table.
    uint8_t &mix = Model.swash_mix[SWASH_MIX_INDEX[(row - 4) % 3]];
    step(mix, 0, 100, dir, 1, 5);
    return number(mix);
}

void swash_press_cb(guiObject *o, void *data) {
    const unsigned row = data_row(data);
    if (row < 1 || row > 3) return;
    Model.swash_invert ^= SWASH_INV_BITS[row - 1];
    _GUI_Redraw(o);
}

int swash_row_cb(int absrow, int relrow, int y, void *) {
    if (absrow < 0 || absrow >= NUM_SWASH_ROWS || relrow < 0 || relrow >= MODELSUB_ROWS) return 0;
    const unsigned row = static_cast<unsigned>(absrow);
    sub_row(relrow, y, _tr(SWASH_LABELS[row]), row >= 1 && row <= 3 ? swash_press_cb : nullptr,
            swash_value_cb, row);
    return 1;
}

// A list option's value: the common words are translated; format and product names, which no
// language translates, are shown as they are.
constexpr const char *OPTION_WORDS[] = {_tr_noop("On"),       _tr_noop("Off"),  _tr_noop("Yes"),
                                        _tr_noop("No"),       _tr_noop("None"), _tr_noop("Normal"),
                                        _tr_noop("Inverted"), _tr_noop("Hold"), _tr_noop("Default")};
const char *option_word(const char *value) {
    for (unsigned i = 0; i < sizeof OPTION_WORDS / sizeof OPTION_WORDS[0]; i++)
        if (strcmp(value, OPTION_WORDS[i]) == 0) return _tr(OPTION_WORDS[i]);
    return value;
}

const char *option_value_cb(guiObject *, int dir, void *data) {
    const unsigned row = data_row(data);
    ProtoOption o;
    if (row >= NUM_PROTO_OPTS || !PROTOCOL_OptionAt(proto_strs, row, &o)) return "";
    int16_t &value = Model.proto_opts[row];
    // A numeric option holds the value itself, a list option the index of its word. An empty list
    // gives the range 0 to 0.
    const bool moved = o.numeric ? step(value, o.min, o.max, dir, o.small_step, o.large_step)
                                 : step(value, 0, o.count ? static_cast<int32_t>(o.count) - 1 : 0, dir);
    if (moved) PROTOCOL_SetOptions(); // the running protocol applies it at once
    if (o.numeric) return number(value);
    // A stored index may lie outside this protocol's list; it is shown as blank instead of being
    // used as an index.
    if (value < 0 || static_cast<unsigned>(value) >= o.count) return "";
    return option_word(o.values[value]);
}

int option_row_cb(int absrow, int relrow, int y, void *) {
    ProtoOption o;
    if (absrow < 0 || relrow < 0 || relrow >= MODELSUB_ROWS ||
        !PROTOCOL_OptionAt(proto_strs, static_cast<unsigned>(absrow), &o))
        return 0;
    sub_row(relrow, y, _tr(o.label), nullptr, option_value_cb, static_cast<unsigned>(absrow));
    return 1;
}

const char *train_value_cb(guiObject *, int dir, void *data) {
    // Rows 0 and 1 are pulse widths, row 2 is the channel count in extend mode and the trainer
    // switch otherwise, and the rows from 3 on are the map of the PPM inputs.
    const unsigned row = data_row(data);
    const unsigned mode = Model.ppmin_mode;
    switch (row) {
    case 0:
        step(Model.ppmin_centerpw, 1000, 1800, dir, 10, 50);
        return number(Model.ppmin_centerpw);
    case 1:
        step(Model.ppmin_deltapw, 100, 700, dir, 10, 50);
        return number(Model.ppmin_deltapw);
    case 2:
        if (mode == PPMIN_EXTEND) {
            uint8_t n = Model.num_ppmin;
            // The count is stepped in a copy and stored in six bits.
            if (step(n, 1, NUM_PPM_INPUTS, dir)) Model.num_ppmin = n & 0x3F;
            return number(Model.num_ppmin);
        }
        if (dir) {
            uint8_t changed = 0;
            const unsigned src = INPUT_SelectSource(Model.train_sw, dir, &changed);
            if (changed) Model.train_sw = static_cast<uint8_t>(src);
        }
        return INPUT_SourceName(value_text, Model.train_sw);
    default:
        break;
    }
    if (row < 3 || row >= 3 + NUM_PPM_INPUTS) return "";
    // Row 3 is the first input, map entry 0.
    int8_t &entry = Model.ppm_map[row - 3];
    if (mode == PPMIN_STICK) {
        const unsigned src = entry > 0 ? static_cast<unsigned>(entry) : 0;
        if (dir) {
            const unsigned next = INPUT_SelectAbbrevSource(src, dir);
            // Written only on a real move, so an unmapped -1 is not turned into 0 by a step that
            // leads nowhere.
            if (next != src) entry = static_cast<int8_t>(next);
        }
        return INPUT_SourceNameAbbrevSwitch(value_text, entry > 0 ? static_cast<unsigned>(entry) : 0);
    }
    // An input mapped to a channel the model no longer has becomes unmapped, even when the row is
    // only drawn: with 6 channels, entry 7 turns into -1.
    if (entry >= Model.num_channels) entry = -1;
    step(entry, -1, static_cast<int32_t>(Model.num_channels) - 1, dir);
    if (entry < 0) return _tr("None");
    // Entries count from 0 and the text from 1, so entry 0 reads "Ch1".
    tfp_snprintf(value_text, sizeof value_text, "Ch%d", entry + 1);
    return value_text;
}

void train_press_cb(guiObject *o, void *) {
    if (!Model.train_sw) return; // no switch: nothing to invert
    Model.train_sw ^= SOURCE_INVERTED;
    _GUI_Redraw(o);
}

int train_row_cb(int absrow, int relrow, int y, void *) {
    // Must give the same number of rows as MODELTRAIN_Config passes to the list.
    const unsigned rows = Model.ppmin_mode == PPMIN_EXTEND ? 3 : 3 + NUM_PPM_INPUTS;
    if (absrow < 0 || static_cast<unsigned>(absrow) >= rows || relrow < 0 || relrow >= MODELSUB_ROWS)
        return 0;
    const unsigned row = static_cast<unsigned>(absrow);
    const char *label;
    if (row == 2 && Model.ppmin_mode == PPMIN_EXTEND) {
        label = _tr("Num Channels");
    } else if (row < 3) {
        label = _tr(TRAIN_LABELS[row]);
    } else {
        // Row 3 becomes "PPM1" in buffer 0.
        tfp_snprintf(ppm_labels[row - 3], sizeof ppm_labels[0], "PPM%d", static_cast<int>(row - 2));
        label = ppm_labels[row - 3];
    }
    const bool switch_row = row == 2 && Model.ppmin_mode != PPMIN_EXTEND;
    sub_row(relrow, y, label, switch_row ? train_press_cb : nullptr, train_value_cb, row);
    return 1;
}

} // namespace

// Serves as the page's start and as the way back from the chooser, the keyboards and the
// sub-pages; the argument is not used.
void PAGE_ModelInit(int8_t) {
    PAGE_SetActionCB(model_action_cb);
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    memset(&obj, 0, sizeof obj);
    mp.file_state = 0;
    // Seeds the remembered power, so a protocol change made before the power row is touched keeps
    // the model's own setting.
    mp.last_txpower = static_cast<uint8_t>(Model.tx_power);
    PAGE_ShowHeader(PAGE_GetName(PAGEID_MODELCFG));
    if (Model.fixed_id)
        tfp_snprintf(mp.fixed_id, sizeof mp.fixed_id, "%u", static_cast<unsigned>(Model.fixed_id));
    else
        strlcpy(mp.fixed_id, _tr("None"), sizeof mp.fixed_id);
    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight());
    GUI_CreateScrollable(&obj.scrollable, 0, hh, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - hh),
                         Display.metrics.line_space, MODEL_ROWS, row_cb, getobj_cb, nullptr, nullptr);
    GUI_SetSelected(
        GUI_ShowScrollableRowOffset(&obj.scrollable, current_selected < 0 ? 0 : current_selected));
}

void PAGE_ModelEvent() {}

void PAGE_ModelExit() {
    // Remembers the row when the page is left by a way other than its Exit key; with a sub-screen
    // open the earlier value stands.
    const int row = selected_row();
    if (row >= 0) current_selected = row;
}

void MODELPAGE_Config() {
    const unsigned type = Model.type <= MODELTYPE_LAST ? Model.type : MODELTYPE_HELI;
    // Only helicopters have settings here; another type would get the title alone.
    show_sub_page(_tr(TYPE_TITLES[type]), type == MODELTYPE_HELI ? NUM_SWASH_ROWS : 0, swash_row_cb);
}

void MODELPROTO_Config() {
    // Must come before show_sub_page, whose row callback already reads the list while the rows are
    // built.
    proto_strs = PROTOCOL_GetOptions();
    unsigned rows = 0;
    ProtoOption o;
    // Counts up to the first option that does not exist, and stops at the number of values the
    // model can store.
    while (rows < NUM_PROTO_OPTS && PROTOCOL_OptionAt(proto_strs, rows, &o))
        rows++;
    const unsigned p = Model.protocol < PROTOCOL_COUNT ? Model.protocol : 0;
    show_sub_page(p == PROTOCOL_NONE ? _tr("None") : ProtocolNames[p], rows, option_row_cb);
}

void MODELTRAIN_Config() {
    const char *title = Model.ppmin_mode == PPMIN_CHANNEL ? _tr("Trainer Cfg (Channel)")
                        : Model.ppmin_mode == PPMIN_STICK ? _tr("Trainer Cfg (Stick)")
                                                          : _tr("PPMIn Cfg (Extend)");
    show_sub_page(title, Model.ppmin_mode == PPMIN_EXTEND ? 3 : 3 + NUM_PPM_INPUTS, train_row_cb);
}
