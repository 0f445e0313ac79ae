// The main page layout editor ("Main page config"): a list of the layout's elements with their
// sources, the four quick pages, Add and Load; and a graphical view of the screen in which an
// element box is selected and moved pixel by pixel. Both edit the model's layout in place.
#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "pages.h"
#include "target.h"
#include "telemetry.h"
#include "tfp_printf.h"
#include "timer.h"
#include "config/language.h"
#include "config/model.h"
#include "lcd/lcd.h"
#include "protocol/protocol.h"

namespace {

LayoutPageState &lp = pagemem.layout;
LayoutListObjs &lobj = gui_objs.layoutlist;
LayoutViewObjs &vobj = gui_objs.layoutview;

constexpr uint8_t DELETE_MARK = 255;    // a source stepped below none: the element can be deleted
constexpr unsigned MAX_BOX_SOURCE = 88; // boxes offer timers, telemetry, channels and virtual channels
constexpr unsigned FIRST_CHANNEL_BOX = 63, LAST_TIMER_BOX = NUM_TIMERS, LAST_TELEM_BOX = 62;
constexpr unsigned MAX_BAR_SOURCE = 26;
constexpr unsigned QUICK_ROWS = NUM_QUICKPAGES;
constexpr unsigned NAME_W = 56, SOURCE_W = 68, TOGGLE_W = 50, WIDE_W = 124, ADD_W = 50;

// Which screen of the page is built: the list's objects are read only while they are on screen.
enum Screen : uint8_t { SCREEN_LIST, SCREEN_VIEW, SCREEN_OTHER };
Screen shown = SCREEN_OTHER;
int current_selected; // the list's remembered row offset: first row << 8 | selectable index
// Elements listed when Load opened the chooser, -1 when it is not open. A layout of another size
// moves the rows below the elements, Load among them, by the difference.
int count_at_load = -1;

// List order of the kinds: boxes, toggles, bars, trims, model icon, battery, transmit power.
constexpr uint8_t GROUP_ORDER[] = {ELEM_SMALLBOX, ELEM_TOGGLE,  ELEM_BAR,    ELEM_VTRIM,
                                   ELEM_MODELICO, ELEM_BATTERY, ELEM_TXPOWER};
constexpr const char *GROUP_NAMES[ELEM_LAST + 1] = {
    _tr_noop("Box"),     _tr_noop("Box"),   _tr_noop("Toggle"),  _tr_noop("Bar"),     _tr_noop("Trimbar"),
    _tr_noop("Trimbar"), _tr_noop("Model"), _tr_noop("Battery"), _tr_noop("TxPower"),
};

LayoutElement &element(unsigned i) { return Model.layout.elements[i]; }
unsigned kind_of(unsigned i) { return ELEM_TYPE(element(i)); }
unsigned group_of(unsigned kind) {
    if (kind == ELEM_BIGBOX) return ELEM_SMALLBOX;
    if (kind == ELEM_HTRIM) return ELEM_VTRIM;
    return kind;
}

void *int_data(unsigned i) { return reinterpret_cast<void *>(static_cast<uintptr_t>(i)); }
unsigned data_int(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }

// Elements in use: up to the first free slot or unknown kind.
unsigned count_elements() {
    unsigned n = 0;
    while (n < NUM_ELEMS && ELEM_USED(element(n)) && kind_of(n) <= ELEM_LAST)
        n++;
    return n;
}

// The element's number within its group, from 1 in list order.
unsigned number_in_group(unsigned i) {
    unsigned k = 1;
    for (unsigned j = 0; j < i; j++)
        k += group_of(kind_of(j)) == group_of(kind_of(i));
    return k;
}

void build_list();
void show_layout();

// ---- list view ---------------------------------------------------------------------------------

void store_selected_row() {
    if (shown != SCREEN_LIST) return;
    const int row = GUI_ScrollableGetObjRowOffset(&lobj.scrollable, GUI_GetSelected());
    current_selected = row < 0 ? 0 : row;
}

const char *elem_name_cb(guiObject *, const void *data) {
    const unsigned i = data_int(data);
    tfp_snprintf(tempstring, sizeof tempstring, "%s%d", _tr(GROUP_NAMES[kind_of(i)]),
                 static_cast<int>(number_in_group(i)));
    return tempstring;
}

void toggle_cb(guiObject *obj, const void *data) {
    store_selected_row();
    const unsigned i = data_int(data);
    if (ELEM_SRC(element(i)) == 0) return; // the chooser opens nothing: the list stays
    shown = SCREEN_OTHER;
    TGLICO_Select(obj, i);
}

// Moves the later elements one place down over element d; the new end of the list is cleared.
void delete_element(unsigned d) {
    unsigned last = d;
    while (last + 1 < NUM_ELEMS && ELEM_USED(element(last + 1))) {
        element(last) = element(last + 1);
        last++;
    }
    ELEM_SET_XY(element(last), 0, 0);
    build_list();
}

void delete_cb(guiObject *, void *data) {
    const unsigned i = data_int(data);
    if (ELEM_SRC(element(i)) & 0x80) delete_element(i);
}

const char *source_cb(guiObject *obj, int dir, void *data);

// The element whose source selector `obj` is, -1 for any other object.
int selector_element(const guiObject *obj) {
    if (shown != SCREEN_LIST || !obj) return -1;
    for (LayoutRowObjs &row : lobj.row)
        if (obj == &row.value.header && (obj->flags & OBJ_USED) && row.value.ValueCB == source_cb)
            return static_cast<int>(data_int(row.value.cb_data));
    return -1;
}

// "Delete" lasts only while its selector is selected: every other element that shows it gets back
// the source it had before, which is none (the marker is reached only by stepping down from none).
// So the marker never outlives its row, and the model never keeps a source its file cannot hold.
void drop_delete_marks(int keep) {
    for (unsigned i = 0; i < NUM_ELEMS && ELEM_USED(element(i)); i++)
        if ((ELEM_SRC(element(i)) & 0x80) && static_cast<int>(i) != keep) ELEM_SET_SRC(element(i), 0);
}

// The list's selection moved: a "Delete" left behind is dropped, and its selector on screen shows
// the source again and can no longer be pressed.
void list_select_cb(guiObject *obj) {
    if (shown != SCREEN_LIST) return; // the icon chooser or the layout chooser is on screen
    drop_delete_marks(selector_element(obj));
    for (LayoutRowObjs &row : lobj.row)
        if ((row.value.header.flags & OBJ_USED) && row.value.ValueCB == source_cb && (row.value.enable & 2) &&
            !(ELEM_SRC(element(data_int(row.value.cb_data))) & 0x80)) {
            GUI_TextSelectEnablePress(&row.value, false);
            _GUI_Redraw(&row.value.header);
        }
}

// Steps a box source, stepping over the telemetry values the protocol cannot deliver.
unsigned step_box_source(unsigned src, int dir) {
    src = static_cast<unsigned>(
        GUI_TextSelectHelper(static_cast<int32_t>(src), 0, MAX_BOX_SOURCE, dir, 1, 1, nullptr));
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_ON) {
        if (src > LAST_TIMER_BOX && src <= LAST_TELEM_BOX) src = dir > 0 ? FIRST_CHANNEL_BOX : LAST_TIMER_BOX;
    } else {
        const unsigned last = TELEMETRY_GetNumTelemSrc() + LAST_TIMER_BOX;
        if (src > last && src < FIRST_CHANNEL_BOX) src = dir > 0 ? FIRST_CHANNEL_BOX : last;
    }
    return src;
}

unsigned step_source(unsigned kind, unsigned src, int dir) {
    switch (kind) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return step_box_source(src, dir);
    case ELEM_TOGGLE:
        return INPUT_SelectAbbrevSource(src & 0x7F, dir > 0 ? 1 : -1);
    case ELEM_BAR:
        return static_cast<unsigned>(
            GUI_TextSelectHelper(static_cast<int32_t>(src), 0, MAX_BAR_SOURCE, dir, 1, 1, nullptr));
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        return static_cast<unsigned>(
            GUI_TextSelectHelper(static_cast<int32_t>(src), 0, NUM_TRIMS, dir, 1, 1, nullptr));
    default:
        return src; // the model icon, battery and transmit power have no source
    }
}

const char *source_text(unsigned kind, unsigned src) {
    const std::span<char> buf(tempstring, INPUT_NAME_LEN);
    if (src & 0x80) return tempstring_cpy(_tr("Delete"));
    switch (kind) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return GetBoxSource(tempstring, src);
    case ELEM_TOGGLE:
        return INPUT_SourceNameAbbrevSwitch(buf, src);
    case ELEM_BAR:
        return INPUT_SourceName(buf, src ? src + NUM_INPUTS : 0);
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (src == 0) return tempstring_cpy(_tr("None"));
        tfp_snprintf(tempstring, sizeof tempstring, "%s%d", _tr("Trim"), static_cast<int>(src));
        return tempstring;
    default:
        return tempstring_cpy(_tr("None"));
    }
}

const char *source_cb(guiObject *obj, int dir, void *data) {
    const unsigned i = data_int(data), kind = kind_of(i);
    unsigned src = ELEM_SRC(element(i));
    if (dir) {
        if (src & 0x80)
            src = dir > 0 ? 0 : src;
        else if (src == 0 && dir < 0)
            src = DELETE_MARK;
        else
            src = step_source(kind, src, dir);
        ELEM_SET_SRC(element(i), src);
        guiTextSelect *select = reinterpret_cast<guiTextSelect *>(obj);
        GUI_TextSelectEnablePress(select, src & 0x80);
        if (src & 0x80) store_selected_row();
    }
    return source_text(kind, src);
}

const char *menu_label_cb(guiObject *, const void *data) {
    tfp_snprintf(tempstring, sizeof tempstring, "%s %d", _tr("Menu"), static_cast<int>(data_int(data) + 1));
    return tempstring;
}

const char *quickpage_cb(guiObject *, int dir, void *data) {
    uint8_t &page = Model.layout.quickpage[data_int(data)];
    if (dir) {
        const int first = static_cast<int>(PAGE_GetStartPage()),
                  last = static_cast<int>(PAGE_GetNumPages()) - 1;
        int changed = 0;
        // No quick page is stored as 0; it steps as the start page, which reads "None" too.
        int p = GUI_TextSelectHelper(page < first ? first : page, first, last, dir, 1, 1, &changed);
        const int step = dir > 0 ? 1 : -1;
        while (changed && p >= first && p <= last && !PAGE_IsValid(static_cast<unsigned>(p)))
            p += step;
        if (changed && p >= first && p <= last) page = static_cast<uint8_t>(p <= PAGEID_MENU ? 0 : p);
    }
    return PAGE_GetName(page);
}

const char *new_kind_cb(guiObject *, int dir, void *) {
    if (dir)
        lp.new_elem =
            static_cast<uint8_t>(GUI_TextSelectHelper(lp.new_elem, 0, ELEM_LAST, dir, 1, 1, nullptr));
    return GetElemName(lp.new_elem);
}

// A new element of the chosen kind in the first free slot, centred below the title row.
void add_cb(guiObject *, const void *) {
    store_selected_row();
    current_selected += 1 << 8;
    for (LayoutElement &e : Model.layout.elements) {
        if (ELEM_USED(e)) continue;
        uint16_t w, h;
        GetElementSize(lp.new_elem, &w, &h);
        e = LayoutElement{};
        ELEM_SET_TYPE(e, lp.new_elem);
        ELEM_SET_XY(e, (LCD_WIDTH - w) / 2u, (54u - h) / 2u + 10u);
        break;
    }
    build_list();
}

void load_cb(guiObject *, const void *) {
    store_selected_row();
    count_at_load = lp.num_elems;
    shown = SCREEN_OTHER;
    MODELPage_ShowLoadSave(LOAD_LAYOUT, PAGE_MainLayoutInit);
}

int row_size_cb(int absrow, void *) {
    const int n = lp.num_elems;
    return absrow >= n && absrow < n + static_cast<int>(QUICK_ROWS) ? 2 : 1;
}

int row_cb(int absrow, int relrow, int y, void *) {
    if (relrow >= LAYOUT_ROWS) return 0;
    LayoutRowObjs &row = lobj.row[relrow];
    const int n = lp.num_elems;
    const uint16_t yy = static_cast<uint16_t>(y), lh = static_cast<uint16_t>(PAGE_LineHeight());
    labelDesc.style = LABEL_LEFT;
    if (absrow < n) {
        const unsigned i = lp.row_elem[absrow];
        int selectable = 1;
        if (kind_of(i) == ELEM_TOGGLE) {
            GUI_CreateButtonPlateText(&row.name.button, 0, yy, TOGGLE_W, lh, &labelDesc, elem_name_cb,
                                      toggle_cb, int_data(i));
            selectable = 2;
        } else {
            GUI_CreateLabelBox(&row.name.label, 0, yy, NAME_W, lh, &labelDesc, elem_name_cb, nullptr,
                               int_data(i));
        }
        GUI_CreateTextSelectPlate(&row.value, NAME_W, yy, SOURCE_W, lh, &labelDesc, delete_cb, source_cb,
                                  int_data(i));
        GUI_TextSelectEnablePress(&row.value, ELEM_SRC(element(i)) & 0x80);
        return selectable;
    }
    if (absrow < n + static_cast<int>(QUICK_ROWS)) {
        const unsigned k = static_cast<unsigned>(absrow - n);
        GUI_CreateLabelBox(&row.name.label, 0, yy, NAME_W, lh, &labelDesc, menu_label_cb, nullptr,
                           int_data(k));
        GUI_CreateTextSelectPlate(&row.value, 0, static_cast<uint16_t>(yy + Display.metrics.line_space),
                                  WIDE_W, lh, &labelDesc, nullptr, quickpage_cb, int_data(k));
        return 1;
    }
    if (absrow == n + static_cast<int>(QUICK_ROWS)) {
        GUI_CreateTextSelectPlate(&row.value, 0, yy, SOURCE_W, lh, &labelDesc, nullptr, new_kind_cb, nullptr);
        labelDesc.style = LABEL_CENTER;
        GUI_CreateButtonPlateText(&row.add, SOURCE_W, yy, ADD_W, lh, &labelDesc, nullptr, add_cb, _tr("Add"));
        labelDesc.style = LABEL_LEFT;
        return 2;
    }
    labelDesc.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&row.name.button, 0, yy, WIDE_W, lh, &labelDesc, nullptr, load_cb, _tr("Load"));
    labelDesc.style = LABEL_LEFT;
    return 1;
}

// The selectable objects of a row from the left: a toggle's button, the selector, "Add".
guiObject *getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= LAYOUT_ROWS) return nullptr;
    LayoutRowObjs &row = lobj.row[relrow];
    guiObject *objs[3];
    int k = 0;
    if ((row.name.button.header.flags & OBJ_USED) && row.name.button.header.Type == GUIType::Button)
        objs[k++] = &row.name.button.header;
    if (row.value.header.flags & OBJ_USED) objs[k++] = &row.value.header;
    if (row.add.header.flags & OBJ_USED) objs[k++] = &row.add.header;
    if (k == 0) return nullptr;
    return objs[col < 0 ? 0 : col >= k ? k - 1 : col];
}

unsigned list_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    if ((flags & BUTTON_LONGPRESS) && (buttons & CHAN_ButtonMask(BUT_ENTER))) {
        store_selected_row();
        show_layout();
        return 1;
    }
    return 0;
}

// Rows: the elements grouped by kind, the four quick pages, the new element's kind with "Add",
// and "Load".
void build_list() {
    drop_delete_marks(-1);
    PAGE_RemoveAllObjects();
    GUI_SelectionNotify(nullptr);
    PAGE_ShowHeader(_tr("Layout: Long-Press ENT"));
    PAGE_SetActionCB(list_action_cb);
    memset(&lobj, 0, sizeof lobj);
    const unsigned n = count_elements();
    lp.num_elems = static_cast<uint8_t>(n);
    if (count_at_load >= 0) {
        // Back from the chooser: the remembered first row follows Load to its new place.
        const int first = (current_selected >> 8) + static_cast<int>(n) - count_at_load;
        current_selected = (first < 0 ? 0 : first) << 8 | (current_selected & 0xFF);
        count_at_load = -1;
    }
    unsigned r = 0;
    for (uint8_t kind : GROUP_ORDER)
        for (int i = MAINPAGE_FindNextElem(kind, 0); i >= 0 && static_cast<unsigned>(i) < n && r < n;
             i = MAINPAGE_FindNextElem(kind, i + 1))
            lp.row_elem[r++] = static_cast<uint8_t>(i);
    shown = SCREEN_LIST;
    const uint16_t top = static_cast<uint16_t>(PAGE_HeaderHeight());
    GUI_CreateScrollable(&lobj.scrollable, 0, top, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - top),
                         Display.metrics.line_space, static_cast<uint8_t>(n + QUICK_ROWS + 2), row_cb,
                         getobj_cb, row_size_cb, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&lobj.scrollable, current_selected));
    GUI_SelectionNotify(list_select_cb);
}

// ---- graphical view ----------------------------------------------------------------------------

// The move indicator, a four-way arrow: bit r of column c lights the pixel at row r.
constexpr uint8_t ARROW_COLUMNS[] = {4, 14, 0, 10, 27, 10, 0, 14, 4};
constexpr uint16_t ARROW_X = 41, ARROW_Y = 1;

LabelDesc box_look(unsigned kind) {
    LabelDesc d = Display.font[MICRO_FONT];
    d.style = group_of(kind) == ELEM_VTRIM ? LABEL_BRACKET : LABEL_SQUAREBOX;
    d.font_color = 0xFFFF;
    d.fill_color = 0;
    d.outline_color = 0xFFFF;
    return d;
}

int box_index(const guiObject *obj) {
    for (unsigned i = 0; i < NUM_ELEMS; i++)
        if (obj == &vobj.elem[i].header && (obj->flags & OBJ_USED)) return static_cast<int>(i);
    return -1;
}

void show_arrow(bool show) {
    for (guiRect &r : vobj.arrow)
        if (r.header.flags & OBJ_USED) GUI_SetHidden(&r.header, !show);
}

void create_arrow() {
    LabelDesc lit{};
    lit.fill_color = lit.outline_color = 0xFFFF;
    unsigned k = 0;
    for (unsigned c = 0; c < sizeof ARROW_COLUMNS; c++)
        for (unsigned r = 0; r < 8 && k < LAYOUT_ARROW_RUNS;) {
            if (!(ARROW_COLUMNS[c] >> r & 1)) {
                r++;
                continue;
            }
            unsigned len = 0;
            while (r + len < 8 && (ARROW_COLUMNS[c] >> (r + len) & 1))
                len++;
            GUI_CreateRect(&vobj.arrow[k], static_cast<uint16_t>(ARROW_X + c),
                           static_cast<uint16_t>(ARROW_Y + r), 1, static_cast<uint16_t>(len), &lit);
            GUI_SetHidden(&vobj.arrow[k++].header, true);
            r += len;
        }
}

const char *box_text_cb(guiObject *, const void *data) {
    const unsigned i = data_int(data), kind = kind_of(i);
    const int k = static_cast<int>(number_in_group(i));
    if (kind == ELEM_MODELICO) return tempstring_cpy(_tr("Model"));
    if (kind == ELEM_BATTERY)
        tfp_snprintf(tempstring, sizeof tempstring, "B: %d", k);
    else if (kind == ELEM_TXPOWER)
        tfp_snprintf(tempstring, sizeof tempstring, "P: %d", k);
    else
        tfp_snprintf(tempstring, sizeof tempstring, "%d", k);
    return tempstring;
}

const char *xy_text_cb(guiObject *, const void *data) {
    tfp_snprintf(tempstring, sizeof tempstring, "%d", data ? lp.selected_y : lp.selected_x);
    return tempstring;
}

void create_boxes() {
    for (unsigned i = 0; i < NUM_ELEMS; i++) {
        uint16_t x, y, w, h;
        if (!GetWidgetLoc(&element(i), &x, &y, &w, &h)) break;
        const LabelDesc look = box_look(kind_of(i));
        GUI_CreateLabelBox(&vobj.elem[i], x, y, w, h, &look, box_text_cb, nullptr, int_data(i));
        GUI_SetSelectable(&vobj.elem[i].header, true);
    }
}

// A box that gets the selection hands its element's rectangle to the X and Y values.
void select_notify_cb(guiObject *obj) {
    const int i = box_index(obj);
    if (i < 0) return;
    GetWidgetLoc(&element(static_cast<unsigned>(i)), &lp.selected_x, &lp.selected_y, &lp.selected_w,
                 &lp.selected_h);
    _GUI_Redraw(&vobj.x_value.header);
    _GUI_Redraw(&vobj.y_value.header);
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Moves the element being moved; it stays whole on the screen and below the top row's first line,
// so it never lands on 0, 0 (which would end the list).
void move_element(int dx, int dy) {
    const unsigned i = static_cast<unsigned>(lp.selected_for_move);
    const int x = clamp(lp.selected_x + dx, 0, LCD_WIDTH - lp.selected_w > 0 ? LCD_WIDTH - lp.selected_w : 0);
    const int y =
        clamp(lp.selected_y + dy, 1, LCD_HEIGHT - lp.selected_h > 1 ? LCD_HEIGHT - lp.selected_h : 1);
    if (x == lp.selected_x && y == lp.selected_y) return;
    // The old area with the selection frame around it.
    const int ex = lp.selected_x > 0 ? lp.selected_x - 1 : 0, ey = lp.selected_y > 0 ? lp.selected_y - 1 : 0;
    const int ew = clamp(lp.selected_w + 2, 0, LCD_WIDTH - ex),
              eh = clamp(lp.selected_h + 2, 0, LCD_HEIGHT - ey);
    if (ex < LCD_WIDTH && ey < LCD_HEIGHT)
        GUI_DrawBackground(static_cast<uint16_t>(ex), static_cast<uint16_t>(ey), static_cast<uint16_t>(ew),
                           static_cast<uint16_t>(eh));
    ELEM_SET_XY(element(i), static_cast<unsigned>(x), static_cast<unsigned>(y));
    GUI_RemoveHierObjects(&vobj.elem[0].header);
    create_boxes();
    GUI_SetSelected(&vobj.elem[i].header);
}

unsigned view_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 0;
    const auto is = [buttons](Button b) { return (buttons & CHAN_ButtonMask(b)) != 0; };
    if (is(BUT_EXIT)) {
        if (lp.selected_for_move >= 0) {
            lp.selected_for_move = -1;
            show_arrow(false);
        } else {
            GUI_SelectionNotify(nullptr);
            PAGE_SetActionCB(nullptr);
            build_list();
        }
        return 1;
    }
    const int selected = box_index(GUI_GetSelected());
    if (selected < 0) return 0;
    if (lp.selected_for_move < 0) {
        if (!is(BUT_ENTER)) return 0;
        lp.selected_for_move = static_cast<int8_t>(selected);
        show_arrow(true);
        return 1;
    }
    const int step = (flags & BUTTON_LONGPRESS) ? 10 : 1;
    if (is(BUT_LEFT))
        move_element(-step, 0);
    else if (is(BUT_RIGHT))
        move_element(step, 0);
    else if (is(BUT_UP))
        move_element(0, -step);
    else if (is(BUT_DOWN))
        move_element(0, step);
    else
        return 0;
    return 1;
}

void show_layout() {
    drop_delete_marks(-1);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(view_action_cb);
    memset(&vobj, 0, sizeof vobj);
    shown = SCREEN_VIEW;
    lp.selected_x = lp.selected_y = 0;
    lp.selected_for_move = -1;
    create_arrow();
    const LabelDesc &micro = Display.font[MICRO_FONT];
    GUI_CreateLabelBox(&vobj.x_label, 0, 1, 0, 0, &micro, nullptr, nullptr, "X:");
    GUI_CreateLabelBox(&vobj.x_value, 8, 1, 13, 6, &micro, xy_text_cb, nullptr, nullptr);
    GUI_CreateLabelBox(&vobj.y_label, 22, 1, 0, 0, &micro, nullptr, nullptr, "Y:");
    GUI_CreateLabelBox(&vobj.y_value, 30, 1, 10, 6, &micro, xy_text_cb, nullptr, int_data(1));
    create_boxes();
    GUI_SelectionNotify(select_notify_cb);
    if (vobj.elem[0].header.flags & OBJ_USED) GUI_SetSelected(&vobj.elem[0].header);
}

} // namespace

const char *GetElemName(unsigned kind) { return kind <= ELEM_LAST ? _tr(ELEMENT_NAMES[kind]) : ""; }

const char *GetBoxSource(char *buffer, unsigned box_source) {
    if (box_source >= 1 && box_source <= LAST_TIMER_BOX) return TIMER_Name(buffer, box_source - 1);
    if (box_source > LAST_TIMER_BOX && box_source <= LAST_TELEM_BOX)
        return TELEMETRY_Name(buffer, box_source - LAST_TIMER_BOX);
    return INPUT_SourceName(std::span<char>(buffer, INPUT_NAME_LEN), box_source ? box_source - 32 : 0);
}

void PAGE_MainLayoutInit(int8_t) {
    PAGE_SetModal(0);
    memset(&lp, 0, sizeof lp);
    lp.selected_for_move = -1;
    build_list();
}

void PAGE_MainLayoutEvent() {}

void PAGE_MainLayoutExit() {
    count_at_load = -1;
    store_selected_row();
    drop_delete_marks(-1);
    GUI_SelectionNotify(nullptr);
    shown = SCREEN_OTHER;
}
