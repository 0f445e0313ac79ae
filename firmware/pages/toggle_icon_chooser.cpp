// The toggle icon strips and the toggle icon chooser: for each position of a toggle element's
// switch the user picks the icon the main page shows, from a grid of every icon of the four strips.
#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "config/language.h"
#include "config/model.h"
#include "lcd/lcd.h"
#include "pages.h"

namespace {

// An icon code is one byte: the top two bits name the strip and the low six the icon in it, so
// four strips are as many as fit. Code 0x45 is icon 5 of strip 1.
constexpr unsigned NUM_TOGGLE_STRIPS = 4;
constexpr unsigned TOGGLE_ICON_W = 8, TOGGLE_ICON_H = 11;
constexpr const char *TOGGLE_FILES[NUM_TOGGLE_STRIPS] = {"media/toggle0.bmp", "media/toggle1.bmp",
                                                         "media/toggle2.bmp", "media/toggle3.bmp"};
constexpr unsigned GRID_X = 22, GRID_SPACING = 12;

uint8_t strip_count[NUM_TOGGLE_STRIPS]; // icons per strip, 0 until measured
int8_t current_toggleicon;              // the switch position being edited
char header_name[INPUT_NAME_LEN];

// Holds the element being edited and its icon bytes as they were on entry, which Revert puts back.
ToggleIconState &ts = pagemem.toggleicon;
ToggleIconObjs &obj = gui_objs.toggleicon;

// The icon counts of the strips, measured from the files the first time one has icons.
const uint8_t *strips() {
    bool any = false;
    for (unsigned s = 0; s < NUM_TOGGLE_STRIPS; s++)
        any |= strip_count[s] != 0;
    // One non-zero count means the files have been measured. While all four are zero, each call
    // tries the files again.
    if (!any)
        for (unsigned s = 0; s < NUM_TOGGLE_STRIPS; s++) {
            uint16_t w, h;
            // w is used only when the file was found; a strip without a file counts as empty and
            // is skipped by the icon order.
            const bool found = LCD_ImageDimensions(TOGGLE_FILES[s], &w, &h);
            // A width that is not a multiple of 8 drops the remainder: 100 pixels give 12 icons.
            const unsigned n = found ? w / TOGGLE_ICON_W : 0;
            strip_count[s] = static_cast<uint8_t>(n > 64 ? 64 : n); // 6 bits of icon number
        }
    return strip_count;
}

// The code of icon 0 in the first strip with icons, looking from the given strip on, or -1 when
// none is left.
int first_icon_of(unsigned strip) {
    for (unsigned s = strip; s < NUM_TOGGLE_STRIPS; s++)
        if (strips()[s]) return static_cast<int>(s << 6);
    return -1;
}

// The code of the icon at place k of the chooser's order, -1 beyond the last.
int icon_at(unsigned k) {
    // Walks the chain from the first icon. With strip counts 3, 0, 2, 0, place 3 passes codes 0, 1
    // and 2 and ends on 128, icon 0 of strip 2.
    int code = first_icon_of(0);
    while (k-- && code >= 0)
        code = get_next_icon(static_cast<unsigned>(code));
    return code;
}

// Not range-checked here: TGLICO_Select checks the index before it stores it in ts.
LayoutElement &element() { return Model.layout.elements[ts.element]; }

void show_iconsel_page(int position);

// The code travels as the pointer value itself, so no storage has to outlive the call;
// icon_press_cb casts it back and never dereferences it.
void *code_data(unsigned code) { return reinterpret_cast<void *>(static_cast<uintptr_t>(code)); }

// Pressing a grid icon (on the release) gives it to the position being edited.
void icon_press_cb(guiObject *, int8_t press_type, const void *data) {
    if (press_type != -1) return;
    // Goes straight into the model, so Exit has nothing left to store.
    element().extra[current_toggleicon] = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(data));
    show_iconsel_page(current_toggleicon);
}

// Restores every saved icon byte, not only that of the current position, and goes back to position
// 0.
void revert_cb(guiObject *, const void *) {
    memcpy(element().extra, ts.saved, sizeof ts.saved);
    show_iconsel_page(0);
}

// Builds one grid row: icon_at finds its first code and get_next_icon supplies the rest. The last
// row may run out of icons early; the number made is returned.
int row_cb(int absrow, int relrow, int y, void *) {
    int code = icon_at(static_cast<unsigned>(absrow) * TGLICO_COLS);
    unsigned j = 0;
    for (; j < TGLICO_COLS && code >= 0; j++) {
        const unsigned c = static_cast<unsigned>(code);
        // The picture is cut out of its strip by x offset: code 0x45 starts at pixel 40 of
        // media/toggle1.bmp. Column 2 is drawn at x = 22 + 24 = 46.
        GUI_CreateImageOffset(&obj.grid_icon[relrow][j], static_cast<uint16_t>(GRID_X + GRID_SPACING * j),
                              static_cast<uint16_t>(y), TOGGLE_ICON_W, TOGGLE_ICON_H,
                              static_cast<uint16_t>((c & 0x3F) * TOGGLE_ICON_W), 0, TOGGLE_FILES[c >> 6],
                              icon_press_cb, code_data(c));
        code = get_next_icon(c);
    }
    // getobj_cb needs this count to stay within the icons that were really created.
    obj.row_icons[relrow] = static_cast<uint8_t>(j);
    return static_cast<int>(j);
}

// The icon at (row, column); a column past the row's icons gives the row's last icon.
guiObject *getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= TGLICO_ROWS || !obj.row_icons[relrow]) return nullptr;
    const int last = obj.row_icons[relrow] - 1;
    return &obj.grid_icon[relrow][col < 0 || col > last ? last : col].header;
}

// Clamped to 2..3, so the page always has at least two positions to move between, even for a
// source that reports fewer.
unsigned num_positions() {
    const int n = INPUT_NumSwitchPos(ELEM_SRC(element()) & 0x7F);
    return n < 2 ? 2 : n > 3 ? 3 : static_cast<unsigned>(n); // an element has three icon bytes
}

// Up and Down change the edited position and wrap around: with three positions, Up from 0 gives 2
// and Down from 2 gives 0. Left and Right move the selection among the page's objects.
unsigned iconsel_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    const auto is = [buttons](Button b) { return (buttons & CHAN_ButtonMask(b)) != 0; };
    const int n = static_cast<int>(num_positions());
    if (is(BUT_EXIT)) {
        PAGE_MainLayoutInit(-1);
    } else if (is(BUT_UP)) {
        show_iconsel_page(current_toggleicon == 0 ? n - 1 : current_toggleicon - 1);
    } else if (is(BUT_DOWN)) {
        show_iconsel_page(current_toggleicon >= n - 1 ? 0 : current_toggleicon + 1);
    } else if (is(BUT_LEFT)) {
        GUI_SetSelected(GUI_GetPrevSelectable(GUI_GetSelected()));
    } else if (is(BUT_RIGHT)) {
        GUI_SetSelected(GUI_GetNextSelectable(GUI_GetSelected()));
    } else {
        return 0; // Enter: the GUI presses the selected icon or Revert
    }
    return 1;
}

// Builds the whole page anew on entry and after each change of position, icon pick or Revert, so
// the icons on the left always match the model.
void show_iconsel_page(int position) {
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(iconsel_action_cb);
    PAGE_SetModal(0);
    // Must follow the removal, since these are the objects the page was using. It also zeroes
    // row_icons, so getobj_cb finds nothing in rows not yet built.
    memset(&obj, 0, sizeof obj);
    current_toggleicon = static_cast<int8_t>(position);

    const unsigned src = ELEM_SRC(element()) & 0x7F;
    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight());
    PAGE_ShowHeader(INPUT_SourceNameAbbrevSwitch(header_name, src));

    labelDesc.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&obj.revert, 78, 0, 50, hh, &labelDesc, nullptr, revert_cb, _tr("Revert"));
    GUI_CreateRect(&obj.line, 20, hh, 1, static_cast<uint16_t>(LCD_HEIGHT - hh), &labelDesc);

    static constexpr const char *POS_TEXT[3] = {"0:", "1:", "2:"};
    labelDesc.style = LABEL_INVERTED;
    const unsigned n = num_positions();
    for (unsigned i = 0; i < n; i++) {
        const uint16_t y = static_cast<uint16_t>(hh + 5 + 13 * i);
        const LabelDesc *desc =
            i == static_cast<unsigned>(position) ? &labelDesc : &Display.font[DEFAULT_FONT];
        GUI_CreateLabelBox(&obj.pos[i], 0, y, 9, TOGGLE_ICON_H, desc, nullptr, nullptr, POS_TEXT[i]);
        uint16_t x_off;
        const char *file = TGLICO_GetImage(element().extra[i], &x_off);
        GUI_CreateImageOffset(&obj.icon[i], 10, y, TOGGLE_ICON_W, TOGGLE_ICON_H, x_off, 0, file, nullptr,
                              nullptr);
    }

    // Rounds up, so a partly filled last row counts: with 10 columns, 41 icons would need 5 rows.
    const unsigned rows = (get_toggle_icon_count() + TGLICO_COLS - 1) / TGLICO_COLS;
    // Cut down to whole rows: a header of 10 pixels leaves 52, which becomes 48, four rows of 12.
    const uint16_t grid_h = static_cast<uint16_t>((62 - hh) / GRID_SPACING * GRID_SPACING);
    GUI_CreateScrollable(&obj.grid, GRID_X, static_cast<uint16_t>(hh + 1), LCD_WIDTH - GRID_X, grid_h,
                         GRID_SPACING, static_cast<uint8_t>(rows), row_cb, getobj_cb, nullptr, nullptr);
}

} // namespace

// A code whose icon is not in its strip, for instance because the file is missing, falls back to
// icon 0 of strip 0. Bits above the low eight are ignored.
const char *TGLICO_GetImage(unsigned code, uint16_t *x_off) {
    unsigned strip = (code >> 6) & 3, icon = code & 0x3F;
    if (icon >= strips()[strip]) strip = icon = 0;
    *x_off = static_cast<uint16_t>(icon * TOGGLE_ICON_W);
    return TOGGLE_FILES[strip];
}

unsigned get_toggle_icon_count() {
    unsigned n = 0;
    for (unsigned s = 0; s < NUM_TOGGLE_STRIPS; s++)
        n += strips()[s];
    return n;
}

// Moves on inside the strip, then to the next strip that has icons; -1 marks the end of the order.
int get_next_icon(unsigned code) {
    const unsigned strip = (code >> 6) & 3, icon = code & 0x3F;
    if (icon + 1 < strips()[strip]) return static_cast<int>(code + 1);
    return strip + 1 < NUM_TOGGLE_STRIPS ? first_icon_of(strip + 1) : -1;
}

// An index out of range or an element without a source leaves the current page as it is. The icon
// bytes are saved before the page opens, because edits change the model at once.
void TGLICO_Select(guiObject *, unsigned element_idx) {
    if (element_idx >= NUM_ELEMS || ELEM_SRC(Model.layout.elements[element_idx]) == 0) return;
    ts.element = static_cast<uint8_t>(element_idx);
    memcpy(ts.saved, Model.layout.elements[element_idx].extra, sizeof ts.saved);
    show_iconsel_page(0);
}
