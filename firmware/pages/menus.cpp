// The main menu and its two submenus (model and transmitter), whose rows the model's mixer mode
// filters, and the remembered row of each.
#include <cstring>

#include "misc.h"
#include "pages.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"

namespace {

// The first two values are compared directly with Model.mixer_mode and must keep matching its
// numbering. SHOW_ALWAYS is tested separately.
enum MenuFilter : int32_t { SHOW_ADVANCED = 0, SHOW_STANDARD = 1, SHOW_ALWAYS = 2 };

// One row of any menu. Level and submenu say which menu lists it, and are also stored in
// menu_type_flag when the row is pressed.
struct MenuRow {
    int32_t page;
    const char *label; // none: the page title
    uint8_t level;     // 0 main menu, 1 submenu
    uint8_t submenu;   // at level 1: 0 model menu, 1 transmitter menu
    int32_t filter;    // MenuFilter
    int32_t argument;  // narrowed to a signed byte for the page
};

// The argument of the two submenu rows names the menu to open: level in the low four bits,
// submenu number in the high four.
constexpr MenuRow menus[] = {
    {PAGEID_MENU, _tr_noop("Model menu"), 0, 0, SHOW_ALWAYS, 1},
    {PAGEID_MENU, _tr_noop("Transmitter menu"), 0, 1, SHOW_ALWAYS, 17},
    {PAGEID_USB, nullptr, 0, 0, SHOW_ALWAYS, 0},
    {PAGEID_ABOUT, nullptr, 0, 1, SHOW_ALWAYS, -1},
    {PAGEID_MODELCFG, nullptr, 1, 0, SHOW_ALWAYS, -1},
    {PAGEID_MIXER, nullptr, 1, 0, SHOW_ADVANCED, 0},
    {PAGEID_REVERSE, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_DREXP, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_SUBTRIM, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_TRAVELADJ, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_THROCURVES, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_PITCURVES, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_THROHOLD, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_GYROSENSE, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_SWASH, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_FAILSAFE, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_SWITCHASSIGN, nullptr, 1, 0, SHOW_STANDARD, -1},
    {PAGEID_TIMER, nullptr, 1, 0, SHOW_ALWAYS, -1},
    {PAGEID_TELEMCFG, nullptr, 1, 0, SHOW_ALWAYS, -1},
    {PAGEID_TRIM, nullptr, 1, 0, SHOW_ADVANCED, -1},
    {PAGEID_DATALOG, nullptr, 1, 0, SHOW_ALWAYS, -1},
    {PAGEID_MAINCFG, nullptr, 1, 0, SHOW_ALWAYS, -1},
    {PAGEID_TXCFG, nullptr, 1, 1, SHOW_ALWAYS, -1},
    {PAGEID_CHANMON, nullptr, 1, 1, SHOW_ALWAYS, -1},
    {PAGEID_TELEMMON, nullptr, 1, 1, SHOW_ALWAYS, -1},
    {PAGEID_RANGE, nullptr, 1, 1, SHOW_ALWAYS, -1},
    {PAGEID_SCANNER, nullptr, 1, 1, SHOW_ALWAYS, -1},
};
constexpr unsigned NUM_MENU_ROWS = sizeof(menus) / sizeof(menus[0]);
// Catches an accidental change of the table at build time. The indices are also kept as bytes in
// shown, which limits the table to 256 rows.
static_assert(NUM_MENU_ROWS == 27);

// A transmitter submenu is 0x11: level 1 in the low half, submenu 1 in the high half.
uint8_t menu_type_flag;       // level | submenu << 4 of the menu last entered or left
int current_selected[3];      // remembered row offsets: main, model, transmitter menu
uint8_t shown[NUM_MENU_ROWS]; // menu-table indices of the rows of the menu shown
unsigned shown_count;

unsigned level() { return menu_type_flag & 0x0F; }
unsigned submenu() { return menu_type_flag >> 4; }
// Maps the flag to a slot of current_selected: level 0 gives 0 whatever the submenu bits are, 0x01
// gives 1 and 0x11 gives 2.
unsigned remembered_slot() { return level() == 0 ? 0 : 1 + (submenu() ? 1 : 0); }

const char *idx_string_cb(guiObject *, const void *data) {
    tfp_snprintf(tempstring, sizeof(tempstring), "%d.", static_cast<int>(reinterpret_cast<intptr_t>(data)));
    return tempstring;
}

// The data points into the constant menu table, so it remains valid for as long as the label
// exists.
const char *menu_name_cb(guiObject *, const void *data) {
    const MenuRow *row = static_cast<const MenuRow *>(data);
    return row->label ? _tr(row->label) : PAGE_GetName(static_cast<unsigned>(row->page));
}

void menu_press_cb(guiObject *, int8_t press_type, const void *data) {
    if (press_type != -1) return;
    const MenuRow *row = static_cast<const MenuRow *>(data);
    // Records the menu that holds the row, so that a later PAGE_MenuInit with -1 reopens it. A row
    // of the transmitter menu gives 1 * 16 + 1 = 17. From the main menu the level stays 0, so the
    // remembered slot is still 0.
    menu_type_flag = static_cast<uint8_t>(row->submenu * 16 + row->level);
    PAGE_ChangeByID(static_cast<unsigned>(row->page), row->argument);
}

// absrow counts through the filtered list and relrow through the label objects on the screen. Both
// are checked, since one indexes shown and the other the object arrays. The printed number is
// absrow + 1, so numbering has no gaps where rows are filtered out.
int row_cb(int absrow, int relrow, int y, void *) {
    if (relrow >= MENU_MAX_ROWS || absrow >= static_cast<int>(shown_count)) return 0;
    const MenuRow *row = &menus[shown[absrow]];
    const unsigned h = PAGE_LineHeight();
    GUI_CreateLabelBox(&gui_objs.menu.idx[relrow], 0, static_cast<uint16_t>(y), 16, static_cast<uint16_t>(h),
                       &Display.font[DEFAULT_FONT], idx_string_cb, nullptr,
                       reinterpret_cast<const void *>(static_cast<intptr_t>(absrow + 1)));
    GUI_CreateLabelBox(&gui_objs.menu.name[relrow], 17, static_cast<uint16_t>(y), 0, static_cast<uint16_t>(h),
                       &labelDesc, menu_name_cb, menu_press_cb, row);
    return 1;
}

guiObject *getobj_cb(int relrow, int, void *) {
    return relrow < MENU_MAX_ROWS ? &gui_objs.menu.name[relrow].header : nullptr;
}

// Releases are consumed without action, and buttons other than exit return 0. Exit from a submenu
// clears the level but keeps the submenu bits, so 0x11 passes 0x10 and opens the main menu; from
// the main menu it goes to the main page.
unsigned menu_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (!(buttons & CHAN_ButtonMask(BUT_EXIT))) return 0;
    if (level() != 0)
        PAGE_ChangeByID(PAGEID_MENU, menu_type_flag & 0xF0);
    else
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}

} // namespace

void PAGE_MenuInit(int8_t argument) {
    PAGE_SetModal(0);
    PAGE_SetActionCB(menu_action_cb);
    PAGE_RemoveAllObjects();
    // An argument of -1 keeps the flag and so returns to the menu last used. Other values replace
    // it, such as 17 for the transmitter menu.
    if (argument != -1) menu_type_flag = static_cast<uint8_t>(argument);
    // Only the model and transmitter submenus exist.
    if (level() > 1 || submenu() > 1) menu_type_flag = 0;
    // The first two table rows double as the submenu titles, so they must stay in front, model
    // before transmitter.
    PAGE_ShowHeader(level() == 0 ? _tr("Main menu") : _tr(menus[submenu()].label));

    // The list must be complete before the scrollable is created, because row_cb reads shown and
    // shown_count.
    shown_count = 0;
    for (unsigned i = 0; i < NUM_MENU_ROWS; i++) {
        const MenuRow &row = menus[i];
        if (row.level != level()) continue;
        // In the model menu, standard mode leaves 16 rows and advanced mode 7, five of which
        // appear in both.
        if (row.filter != SHOW_ALWAYS && row.filter != static_cast<int32_t>(Model.mixer_mode)) continue;
        // In the main menu the submenu field does not filter: its rows carry both 0 and 1 there.
        if (level() == 1 && row.submenu != submenu()) continue;
        shown[shown_count++] = static_cast<uint8_t>(i);
    }
    const unsigned top = PAGE_HeaderHeight();
    GUI_CreateScrollable(&gui_objs.menu.scrollable, 0, static_cast<uint16_t>(top), LCD_WIDTH,
                         static_cast<uint16_t>(LCD_HEIGHT - top), Display.metrics.line_space,
                         static_cast<uint8_t>(shown_count), row_cb, getobj_cb, nullptr, nullptr);
    // A negative stored offset falls back to the top of the list.
    const int remembered = current_selected[remembered_slot()];
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&gui_objs.menu.scrollable, remembered < 0 ? 0 : remembered));
}

// Must run while menu_type_flag still has the level and submenu of the menu being left and its
// scrollable still exists; otherwise the offset would land in another menu's slot.
void PAGE_MenuExit() {
    current_selected[remembered_slot()] =
        GUI_ScrollableGetObjRowOffset(&gui_objs.menu.scrollable, GUI_GetSelected());
}
