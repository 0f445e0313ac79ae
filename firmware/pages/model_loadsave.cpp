// The list chooser of the model setup page (and of the layout editor): a full-screen list of the
// model files, templates or layouts, or the icon files with a preview. Enter acts on the entry
// chosen (load, copy to, apply, set the icon, read the layout), Exit cancels; both rebuild the
// page that opened the chooser. An entry whose file has gone, or a copy that cannot be written,
// changes nothing and says so.
#include <cstring>
#include <strings.h>

#include "buttons.h"
#include "misc.h"
#include "mixer.h"
#include "pages.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/ini.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned MAX_MODELS = 200;
constexpr unsigned MAX_ENTRIES = 255;  // a list box holds at most this many
constexpr unsigned FILE_NAME_LEN = 13; // a directory entry's name (12 characters and the end)
constexpr unsigned ENTRY_NAME_LEN = 32;
constexpr char TEMPLATE_DIR[] = "template";
constexpr char ICON_DIR[] = "modelico";
constexpr char LAYOUT_DIR[] = "layout";
constexpr char DEFAULT_LAYOUT[] = "default.ini";

// The chooser's own state, apart from pagemem: the layout editor's state there must outlive it.
struct ChooserState {
    uint8_t kind;                 // LOAD_MODEL .. LOAD_LAYOUT
    int16_t selected;             // the entry chosen, from 1 (0: none)
    uint16_t count;               // entries listed
    uint8_t total_layouts;        // kind 4: layout files listed before the models
    uint8_t modeltype;            // the model type whose default icon stands for entry 1 (kind 3)
    char iconstr[MODEL_ICON_LEN]; // the icon file previewed
};
ChooserState ls;
void (*return_op)(int8_t);
char entry_text[64];
char warning[64];
LoadSaveObjs &obj = gui_objs.loadsave;

bool ends_with(const char *name, const char *ext) {
    const size_t n = strlen(name), e = strlen(ext);
    return n > e && strcasecmp(name + n - e, ext) == 0;
}

// The files of a directory whose names end in ext (any case), in the order the platform lists
// them: their number, and the name of the one numbered `index` (from 1) in out when it is set.
unsigned scan_dir(const char *dir, const char *ext, unsigned index, char *out) {
    char name[FILE_NAME_LEN];
    unsigned count = 0;
    if (out) out[0] = '\0';
    if (!FS_OpenDir(dir)) return 0;
    while (FS_ReadDir(name)) {
        if (!ends_with(name, ext)) continue;
        if (++count == index && out) strlcpy(out, name, FILE_NAME_LEN);
    }
    FS_CloseDir();
    return count;
}

unsigned count_models() {
    char path[MODEL_PATH_LEN];
    unsigned n = 0;
    while (n < MAX_MODELS && fexists(get_model_file(path, n + 1)))
        n++;
    return n;
}

// Reads the first "name" or "template" key of a file's top section.
int name_handler(void *user, const char *section, const char *name, const char *value) {
    if (section[0]) return -1; // past the top section
    if (strcasecmp(name, MODEL_NAME) != 0 && strcasecmp(name, MODEL_TEMPLATE) != 0) return 0;
    strlcpy(static_cast<char *>(user), value, ENTRY_NAME_LEN);
    return -1;
}

// The name a file gives itself, or its file name without the extension when it names nothing;
// false when the file cannot be opened.
bool file_title(const char *path, char *out) {
    out[0] = '\0';
    if (CONFIG_IniParse(path, name_handler, out) < 0) return false;
    if (!out[0]) {
        const char *slash = strrchr(path, '/');
        strlcpy(out, slash ? slash + 1 : path, ENTRY_NAME_LEN);
        if (char *dot = strrchr(out, '.')) *dot = '\0';
    }
    return true;
}

// "%d: NAME" for the file at path (the template's name translated), "%d: NONE" when it cannot be
// opened.
const char *file_entry(unsigned number, const char *path, const char *suffix) {
    char name[ENTRY_NAME_LEN];
    if (!file_title(path, name)) {
        tfp_snprintf(entry_text, sizeof entry_text, "%d: NONE", static_cast<int>(number));
        return entry_text;
    }
    tfp_snprintf(entry_text, sizeof entry_text, "%d: %s%s", static_cast<int>(number),
                 ls.kind == LOAD_TEMPLATE ? _tr(name) : name, suffix);
    return entry_text;
}

// The path of a directory kind's entry (from 1); false when the directory has no such file.
bool dir_entry_path(const char *dir, const char *ext, unsigned index, char *path, size_t size) {
    char name[FILE_NAME_LEN];
    scan_dir(dir, ext, index, name);
    if (!name[0]) return false;
    tfp_snprintf(path, size, "%s/%s", dir, name);
    return true;
}

const char *model_entry(unsigned model, unsigned number, const char *suffix) {
    char path[MODEL_PATH_LEN];
    if (ls.kind != LOAD_LAYOUT && model == CONFIG_GetCurrentModel()) {
        const bool unsaved = CONFIG_IsModelChanged();
        tfp_snprintf(entry_text, sizeof entry_text, "%d: %s%s%s", static_cast<int>(number), Model.name,
                     unsaved ? " " : "", unsaved ? _tr("(unsaved)") : "");
        return entry_text;
    }
    return file_entry(number, get_model_file(path, model), suffix);
}

const char *string_cb(uint8_t idx, void *) {
    const unsigned entry = idx + 1u;
    char path[MODEL_PATH_LEN + FILE_NAME_LEN];
    switch (ls.kind) {
    case LOAD_MODEL:
    case SAVE_MODEL:
        return model_entry(entry, entry, "");
    case LOAD_TEMPLATE:
        if (!dir_entry_path(TEMPLATE_DIR, ".ini", entry, path, sizeof path)) return _tr("Unknown");
        return file_entry(entry, path, "");
    case LOAD_LAYOUT:
        if (entry > ls.total_layouts) return model_entry(entry - ls.total_layouts, entry, "(M)");
        if (!dir_entry_path(LAYOUT_DIR, ".ini", entry, path, sizeof path)) return _tr("Unknown");
        return file_entry(entry, path, "");
    default:
        return "";
    }
}

void select_cb(guiObject *, uint16_t selected, void *) { ls.selected = static_cast<int16_t>(selected + 1); }

// Leaves the chooser: the page that opened it is rebuilt, then a warning of the action is shown.
void finish() {
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    if (return_op) return_op(-1);
    if (warning[0]) PAGE_ShowWarning(nullptr, warning);
    warning[0] = '\0';
}

void warn(const char *format, unsigned number) {
    tfp_snprintf(warning, sizeof warning, format, static_cast<int>(number));
}

// Makes model `model` the current model, as start-up does: the protocol stops while the model is
// read, the transmitter file keeps the new number, the channels are computed before the protocol
// starts again.
void read_model(unsigned model) {
    PROTOCOL_DeInit();
    CONFIG_ReadModel(static_cast<int>(model));
    CONFIG_SaveTxIfNeeded();
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(false);
}

void load_model(unsigned model) {
    char path[MODEL_PATH_LEN];
    if (model == CONFIG_GetCurrentModel()) return;
    if (!fexists(get_model_file(path, model))) {
        warn(_tr("Model %d is gone"), model);
        return;
    }
    // Unsaved changes that cannot be written stay in the model shown.
    if (CONFIG_IsModelChanged() && !CONFIG_WriteModel(CONFIG_GetCurrentModel())) {
        warn(_tr("Model %d could\nnot be saved"), CONFIG_GetCurrentModel());
        return;
    }
    read_model(model);
}

void copy_model(unsigned model) {
    if (model == CONFIG_GetCurrentModel()) return; // a copy onto itself would change nothing
    if (!CONFIG_WriteModel(model)) {
        warn(_tr("Model %d could\nnot be written"), model);
        return;
    }
    read_model(model);
}

void apply_template(unsigned entry) {
    char name[FILE_NAME_LEN];
    char path[sizeof TEMPLATE_DIR + FILE_NAME_LEN];
    // Entries are numbered in directory order: when the directory changed since the list was made,
    // entry `entry` may now be another file. Reading a template replaces the mixers first, so a
    // file that has gone must not get that far either.
    const bool same_list = scan_dir(TEMPLATE_DIR, ".ini", entry, name) == ls.count;
    tfp_snprintf(path, sizeof path, "%s/%s", TEMPLATE_DIR, name);
    if (!same_list || !name[0] || !fexists(path)) {
        warn(_tr("Template %d is gone"), entry);
        return;
    }
    CONFIG_ReadTemplate(name);
}

void choose_icon(unsigned entry) {
    if (entry <= 1) {
        Model.icon[0] = '\0';
        return;
    }
    if (scan_dir(ICON_DIR, ".bmp", 0, nullptr) + 1 != ls.count || !fexists(ls.iconstr)) {
        warn(_tr("Icon %d is gone"), entry);
        return;
    }
    strlcpy(Model.icon, ls.iconstr, sizeof Model.icon);
}

void load_layout(unsigned entry) {
    char path[MODEL_PATH_LEN + FILE_NAME_LEN];
    const bool found = entry > ls.total_layouts
                           ? (get_model_file(path, entry - ls.total_layouts), true)
                           : scan_dir(LAYOUT_DIR, ".ini", 0, nullptr) == ls.total_layouts &&
                                 dir_entry_path(LAYOUT_DIR, ".ini", entry, path, sizeof path);
    // Reading a layout clears the model's layout first: a file that has gone (or a directory that
    // changed since the list was made) must not get that far.
    if (!found || !fexists(path)) {
        warn(_tr("Layout %d is gone"), entry);
        return;
    }
    CONFIG_ReadLayout(path);
}

void act(unsigned entry) {
    switch (ls.kind) {
    case LOAD_MODEL:
        load_model(entry);
        break;
    case SAVE_MODEL:
        copy_model(entry);
        break;
    case LOAD_TEMPLATE:
        apply_template(entry);
        break;
    case LOAD_ICON:
        choose_icon(entry);
        break;
    case LOAD_LAYOUT:
        load_layout(entry);
        break;
    default:
        break;
    }
    finish();
}

// Enter on a list entry.
void enter_cb(guiObject *, uint16_t selected, void *) { act(selected + 1u); }

// ---- the icon selector ----------------------------------------------------------------------------

void preview_path(unsigned entry) {
    char name[FILE_NAME_LEN] = "";
    if (entry > 1) scan_dir(ICON_DIR, ".bmp", entry - 1, name);
    if (name[0])
        tfp_snprintf(ls.iconstr, sizeof ls.iconstr, "%s/%s", ICON_DIR, name);
    else
        strlcpy(ls.iconstr, CONFIG_GetIcon(ls.modeltype), sizeof ls.iconstr);
}

const char *icon_value_cb(guiObject *, int dir, void *) {
    int changed = 0;
    if (dir) {
        ls.selected =
            static_cast<int16_t>(GUI_TextSelectHelper(ls.selected, 1, ls.count, dir, 1, 1, &changed));
        if (changed) {
            preview_path(static_cast<unsigned>(ls.selected));
            GUI_ReplaceImage(&obj.preview, ls.iconstr, 0, 0);
        }
    }
    if (ls.selected <= 1) return _tr("Default");
    scan_dir(ICON_DIR, ".bmp", static_cast<unsigned>(ls.selected - 1), entry_text);
    return entry_text[0] ? entry_text : _tr("Unknown");
}

void icon_press_cb(guiObject *, void *) { act(static_cast<unsigned>(ls.selected)); }

// The entry of the model's icon among the icon files (1, the default icon, when none matches).
int16_t current_icon_entry() {
    if (!Model.icon[0]) return 1;
    const char *slash = strrchr(Model.icon, '/');
    const char *file = slash ? slash + 1 : Model.icon;
    char name[FILE_NAME_LEN];
    for (unsigned i = 1; scan_dir(ICON_DIR, ".bmp", i, name), name[0]; i++)
        if (strncasecmp(name, file, 13) == 0) return static_cast<int16_t>(i + 1);
    return 1;
}

unsigned chooser_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    uint32_t cancel = CHAN_ButtonMask(BUT_EXIT);
    if (ls.kind == LOAD_LAYOUT) cancel |= CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT);
    if (!(buttons & cancel)) return 0;
    finish();
    return 1;
}

} // namespace

void MODELPage_ShowLoadSave(int kind, void (*return_page)(int8_t)) {
    PAGE_RemoveAllObjects();
    PAGE_SetModal(1);
    return_op = return_page;
    warning[0] = '\0';
    memset(&ls, 0, sizeof ls);
    ls.kind = static_cast<uint8_t>(kind >= LOAD_MODEL && kind <= LOAD_LAYOUT ? kind : LOAD_MODEL);
    ls.modeltype = static_cast<uint8_t>(Model.type);
    PAGE_SetActionCB(chooser_action_cb);
    PAGE_ShowHeader(ls.kind == SAVE_MODEL ? _tr("Press ENT to copy to") : _tr("Press ENT to load"));

    unsigned count = 0;
    switch (ls.kind) {
    case LOAD_MODEL:
    case SAVE_MODEL:
        count = count_models();
        ls.selected = ls.kind == LOAD_MODEL ? static_cast<int16_t>(CONFIG_GetCurrentModel()) : 0;
        break;
    case LOAD_TEMPLATE:
        count = scan_dir(TEMPLATE_DIR, ".ini", 0, nullptr);
        ls.selected = 1;
        break;
    case LOAD_ICON:
        count = 1 + scan_dir(ICON_DIR, ".bmp", 0, nullptr);
        ls.selected = current_icon_entry();
        if (ls.selected > 1)
            strlcpy(ls.iconstr, Model.icon, sizeof ls.iconstr);
        else
            strlcpy(ls.iconstr, CONFIG_GetIcon(ls.modeltype), sizeof ls.iconstr);
        break;
    case LOAD_LAYOUT: {
        char name[FILE_NAME_LEN];
        const unsigned layouts = scan_dir(LAYOUT_DIR, ".ini", 0, nullptr);
        ls.total_layouts = static_cast<uint8_t>(layouts < MAX_ENTRIES ? layouts : MAX_ENTRIES);
        ls.selected = 1;
        for (unsigned i = 1; i <= ls.total_layouts; i++) {
            scan_dir(LAYOUT_DIR, ".ini", i, name);
            if (strncasecmp(name, DEFAULT_LAYOUT, 13) == 0) {
                ls.selected = static_cast<int16_t>(i);
                break;
            }
        }
        count = ls.total_layouts + count_models();
        break;
    }
    default:
        break;
    }
    ls.count = static_cast<uint16_t>(count < MAX_ENTRIES ? count : MAX_ENTRIES);
    if (ls.selected > ls.count) ls.selected = 0;

    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight());
    if (ls.kind == LOAD_ICON) {
        LabelDesc centre = labelDesc;
        centre.style = LABEL_CENTER;
        GUI_CreateTextSelectPlate(&obj.icon, 10, hh, 108, static_cast<uint16_t>(PAGE_LineHeight()), &centre,
                                  icon_press_cb, icon_value_cb, nullptr);
        GUI_CreateImageOffset(&obj.preview, 46, 27, 52, 36, 0, 0, ls.iconstr, nullptr, nullptr);
        GUI_SetSelected(&obj.icon.header);
        return;
    }
    LabelDesc desc = labelDesc;
    desc.style = LABEL_LEFT;
    GUI_CreateListBoxPlateText(&obj.list, 0, hh, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - hh),
                               static_cast<uint8_t>(ls.count), static_cast<int16_t>(ls.selected - 1), &desc,
                               0, string_cb, select_cb, enter_cb, nullptr);
    GUI_SetSelected(&obj.list.header);
}
