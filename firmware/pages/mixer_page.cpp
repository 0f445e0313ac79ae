// The mixer list of the advanced mixer: one row per used output channel and per virtual channel
// with its template and first input. A row opens the channel's limits, renames a virtual channel
// on the keyboard, or opens the setup editor of the channel's template; a long press of Right
// reorders whole channels.
#include <cstring>

#include "buttons.h"
#include "curves.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "pages.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"

namespace {

MixerPageObjs &obj = gui_objs.mixer;
MixerPageState &mp = pagemem.mixer;

int current_selected;  // the remembered row offset
bool list_shown;       // the channel list is on screen, not the limits or the setup editor
int32_t rename_result; // the virtual channel being renamed (1..10); 0 after a cancel
char name_buf[24];     // text of the channel names
char input_buf[MIXER_PAGE_ROWS][24];

void *channel_data(unsigned c) { return reinterpret_cast<void *>(static_cast<uintptr_t>(c)); }
unsigned data_channel(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

// The channel index of a list row: the output channels in use, then the ten virtual channels.
unsigned row_channel(int row) {
    const unsigned r = static_cast<unsigned>(row);
    return r < Model.num_channels ? r : r + NUM_OUT_CHANNELS - Model.num_channels;
}

bool reversed(unsigned c) {
    return c < Model.num_channels && c < NUM_OUT_CHANNELS && (Model.limits[c].flags & LIMIT_REVERSE);
}

// A helicopter with a cyclic template on one of its output channels drives Virt1..Virt3 from the
// swash mixing; those three are named after their cyclic role.
const char *swash_name(unsigned c) {
    if (Model.type != MODELTYPE_HELI || c < NUM_OUT_CHANNELS || c > NUM_OUT_CHANNELS + 2) return nullptr;
    bool cyclic = false;
    for (unsigned i = 0; i < Model.num_channels && i < NUM_OUT_CHANNELS; i++)
        cyclic |= Model.templates[i] >= TEMPLATE_CYCLIC1 && Model.templates[i] <= TEMPLATE_CYCLIC3;
    if (!cyclic) return nullptr;
    const char *role = c == NUM_OUT_CHANNELS       ? _tr("AIL")
                       : c == NUM_OUT_CHANNELS + 1 ? _tr("ELE")
                                                   : _tr("COL");
    tfp_snprintf(name_buf, sizeof name_buf, "%s-%s", _tr("CYC"), role);
    return name_buf;
}

const char *channel_name(unsigned c) {
    if (c >= NUM_CHANNELS) return "";
    if (const char *swash = swash_name(c)) return swash;
    // Inputs 7..10 all absent: the fifth channel of the protocol order has no switch to show.
    const uint32_t upper = 0xFu << 7;
    const unsigned named = (Transmitter.ignored_inputs & upper) == upper ? 4 : 5;
    const uint8_t *order = PROTOCOL_ChannelMap(Model.protocol);
    const char *rev = reversed(c) ? "!" : "";
    char src[20];
    if (c < named && order) {
        tfp_snprintf(name_buf, sizeof name_buf, "%s%d-%s", rev, static_cast<int>(c + 1),
                     INPUT_SourceNameAbbrevSwitch(src, order[c]));
    } else {
        tfp_snprintf(name_buf, sizeof name_buf, "%s%s", rev, INPUT_SourceName(src, c + NUM_INPUTS + 1));
    }
    return name_buf;
}

// The first rule of the channel in list order, unless it is a constant.
const Mixer *first_rule(unsigned c) {
    for (const Mixer &m : Model.mixers) {
        if (!m.src) break;
        if (m.dest == c) return m.curve.type == CURVE_FIXED ? nullptr : &m;
    }
    return nullptr;
}

int selected_row() { return GUI_ScrollableGetObjRowOffset(&obj.scrollable, GUI_GetSelected()); }

void limits_cb(guiObject *, const void *data) {
    const unsigned c = data_channel(data);
    current_selected = selected_row();
    list_shown = false;
    MIXER_GetLimit(c, &mp.limit);
    mp.channel = static_cast<uint8_t>(c);
    MIXPAGE_EditLimits();
}

void template_cb(guiObject *o, const void *data) {
    current_selected = selected_row();
    list_shown = false;
    templateselect_cb(o, data);
}

const char *template_name_cb(guiObject *, const void *data) {
    return MIXER_TemplateName(MIXER_GetTemplate(data_channel(data)));
}

void rename_done_cb(guiObject *kb, int32_t *result) {
    GUI_RemoveObj(kb);
    PAGE_SetModal(0);
    if (*result > 0 && *result <= NUM_VIRT_CHANNELS) {
        char *name = Model.virtname[*result - 1];
        strncpy(name, tempstring, VIRT_NAME_LEN - 1);
        name[VIRT_NAME_LEN - 1] = '\0';
    }
}

void rename_cb(guiObject *, const void *data) {
    const unsigned v = data_channel(data) - NUM_OUT_CHANNELS; // 0..9
    PAGE_SetModal(1);
    if (Model.virtname[v][0])
        tfp_snprintf(tempstring, VIRT_NAME_LEN, "%s", Model.virtname[v]);
    else
        tfp_snprintf(tempstring, VIRT_NAME_LEN, "Virt%d", static_cast<int>(v + 1));
    rename_result = static_cast<int32_t>(v + 1);
    GUI_CreateKeyboard(&obj.keyboard, KEYBOARD_ALPHA, tempstring, VIRT_NAME_LEN - 1, rename_done_cb,
                       &rename_result);
}

int row_cb(int absrow, int relrow, int y, void *) {
    if (relrow >= MIXER_PAGE_ROWS) return 0;
    const unsigned c = row_channel(absrow);
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight());
    const uint16_t yy = static_cast<uint16_t>(y);
    MixerRowObjs &row = obj.row[relrow];

    labelDesc.style = LABEL_LEFT;
    int selectable = 2; // the name and template buttons
    if (c < NUM_OUT_CHANNELS)
        GUI_CreateButtonPlateText(&row.name.button, 0, yy, 35, h, &labelDesc, MIXPAGE_ChanNameProtoCB,
                                  limits_cb, channel_data(c));
    else if (swash_name(c)) {
        GUI_CreateLabelBox(&row.name.label, 0, yy, 35, h, &labelDesc, MIXPAGE_ChanNameProtoCB, nullptr,
                           channel_data(c));
        selectable = 1; // the label cannot be pressed
    } else
        GUI_CreateButtonPlateText(&row.name.button, 0, yy, 35, h, &labelDesc, MIXPAGE_ChanNameProtoCB,
                                  rename_cb, channel_data(c));

    labelDesc.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&row.tmpl, 36, yy, 46, h, &labelDesc, template_name_cb, template_cb,
                              channel_data(c));

    if (const Mixer *m = first_rule(c)) {
        labelDesc.style = LABEL_LEFT;
        GUI_CreateLabelBox(&row.input, 85, yy, 45, h, &labelDesc, nullptr, nullptr,
                           INPUT_SourceName(input_buf[relrow], m->src));
    }
    labelDesc.style = LABEL_LEFT;
    return selectable;
}

// Column 0 is the name (a button, or the label of a swash-driven channel, which is not
// selectable), column 1 the template button.
guiObject *getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= MIXER_PAGE_ROWS) return nullptr;
    MixerRowObjs &row = obj.row[relrow];
    if (col == 0) return &row.name.button.header;
    return &row.tmpl.header;
}

const char *reorder_text_cb(uint8_t entry) {
    return entry >= 1 && entry <= NUM_CHANNELS ? channel_name(entry - 1u) : "";
}

// The 1-based old position that moved to place j, or j's own when the entry is not one.
unsigned old_position(const uint8_t *list, unsigned j) {
    const unsigned e = list[j];
    return e >= 1 && e <= NUM_CHANNELS ? e - 1 : j;
}

void reorder_return_cb(uint8_t *list) {
    if (list) {
        static Mixer rules[NUM_MIXERS];
        unsigned n = 0;
        for (unsigned j = 0; j < NUM_CHANNELS; j++) {
            const unsigned old = old_position(list, j);
            for (const Mixer &m : Model.mixers) {
                if (!m.src) break;
                if (m.dest != old || n >= NUM_MIXERS) continue;
                rules[n] = m;
                rules[n++].dest = static_cast<uint8_t>(j);
            }
        }
        memset(Model.mixers, 0, sizeof Model.mixers);
        memcpy(Model.mixers, rules, n * sizeof(Mixer));

        Limit limits[NUM_OUT_CHANNELS];
        MixerTemplate templates[NUM_CHANNELS];
        memcpy(limits, Model.limits, sizeof limits);
        memcpy(templates, Model.templates, sizeof templates);
        for (unsigned j = 0; j < NUM_CHANNELS; j++) {
            const unsigned old = old_position(list, j);
            if (j < NUM_OUT_CHANNELS) {
                if (old < NUM_OUT_CHANNELS) {
                    Model.limits[j] = limits[old];
                } else { // a virtual channel has no limit of its own to bring
                    Model.limits[j] = Limit{};
                    MIXER_SetDefaultLimit(&Model.limits[j]);
                }
            }
            Model.templates[j] = templates[old];
        }
        MIXER_SetMixers(nullptr, 0);
    }
    PAGE_MixerInit(0);
}

unsigned mixer_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    if ((flags & BUTTON_LONGPRESS) && (buttons & CHAN_ButtonMask(BUT_RIGHT))) {
        current_selected = selected_row();
        PAGE_ShowReorderList(mp.list, NUM_CHANNELS, 0, 0, reorder_text_cb, reorder_return_cb);
        return 1;
    }
    return 0;
}

} // namespace

const char *MIXPAGE_ChanNameProtoCB(guiObject *, const void *data) {
    return channel_name(data_channel(data));
}

const char *MIXPAGE_ChannelNameCB(guiObject *, const void *data) {
    char src[20];
    tfp_snprintf(name_buf, sizeof name_buf, "%s", INPUT_SourceName(src, data_channel(data) + NUM_INPUTS + 1));
    return name_buf;
}

void PAGE_MixerInit(int8_t) {
    PAGE_SetModal(0);
    memset(&mp, 0, sizeof mp);
    PAGE_SetActionCB(mixer_action_cb);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(_tr("Mixer    Reorder:Hold R+"));
    memset(&obj, 0, sizeof obj);
    const unsigned top = PAGE_HeaderHeight();
    GUI_CreateScrollable(&obj.scrollable, 0, static_cast<uint16_t>(top), LCD_WIDTH,
                         static_cast<uint16_t>(LCD_HEIGHT - top), Display.metrics.line_space,
                         static_cast<uint8_t>(Model.num_channels + NUM_VIRT_CHANNELS), row_cb, getobj_cb,
                         nullptr, nullptr);
    GUI_SetSelected(
        GUI_ShowScrollableRowOffset(&obj.scrollable, current_selected < 0 ? 0 : current_selected));
    list_shown = true;
}

// Every 100 ms: the limits editor's changes reach the model, and the setup editor's graphs follow
// the inputs.
void PAGE_MixerEvent() {
    MIXPAGE_LimitsEvent();
    MIXPAGE_RefreshInputs();
}

// The limits editor is no modal sub-screen: a quick-page key or the telemetry alarm may leave the
// page from it. Its last change is stored then, and the row it was opened from stays remembered.
void PAGE_MixerExit() {
    MIXPAGE_LimitsEvent();
    if (list_shown) current_selected = selected_row();
    list_shown = false;
}
