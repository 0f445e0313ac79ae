// The page table, the page switch, the routing of the navigation keys to the page shown, the title
// header, the quick-page cycle and the storage all pages share.
#include "pages.h"

#include <cstring>

#include "buttons.h"
#include "misc.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "protocol/protocol.h"

// Switches between the screens of the device and sends navigation keys to the one shown. PAGE_Init
// registers one key callback and opens the splash page; from then on PAGE_ChangeByID swaps pages
// through a constant table, while PAGE_Event runs the current page's periodic step. Keys go first
// to the quick-page cycle, when enabled, then to the handler set with PAGE_SetActionCB. Pages
// share two unions, one for state and one for GUI objects, so a page's data there is valid only
// while it is shown.
PageMem pagemem;
GuiObjs gui_objs;
LabelDesc labelDesc;

namespace {

// A row's position must match its PageId value. init is called without a null check, so every id
// below PAGE_COUNT needs a row with one; event and exit may be null.
struct PageDef {
    void (*init)(int8_t argument);
    void (*event)();
    void (*exit)();
    // Marked for translation here but stored untranslated; PAGE_GetName translates it on each
    // call.
    const char *title;
};

// Indexed by page id.
constexpr PageDef pages[PAGE_COUNT] = {
    {PAGE_MainInit, PAGE_MainEvent, PAGE_MainExit, _tr_noop("Main page")},
    {PAGE_MenuInit, nullptr, PAGE_MenuExit, ""},
    {PAGE_ReverseInit, nullptr, nullptr, _tr_noop("Reverse")},
    {PAGE_DrExpInit, PAGE_DrExpCurvesEvent, nullptr, _tr_noop("D/R & Exp")},
    {PAGE_SubtrimInit, nullptr, nullptr, _tr_noop("Subtrim")},
    {PAGE_TravelAdjInit, nullptr, PAGE_TravelAdjExit, _tr_noop("Travel adjust")},
    {PAGE_ThroCurvesInit, PAGE_CurvesEvent, nullptr, _tr_noop("Throttle curves")},
    {PAGE_PitCurvesInit, PAGE_CurvesEvent, nullptr, _tr_noop("Pitch curves")},
    {PAGE_ThroHoldInit, nullptr, nullptr, _tr_noop("Throttle hold")},
    {PAGE_GyroSenseInit, nullptr, nullptr, _tr_noop("Gyro sense")},
    {PAGE_SwashInit, nullptr, nullptr, _tr_noop("Swash")},
    {PAGE_FailSafeInit, nullptr, nullptr, _tr_noop("Fail-safe")},
    {PAGE_SwitchAssignInit, nullptr, nullptr, _tr_noop("Switch assignment")},
    {PAGE_MixerInit, PAGE_MixerEvent, PAGE_MixerExit, _tr_noop("Mixer")},
    {PAGE_ModelInit, PAGE_ModelEvent, PAGE_ModelExit, _tr_noop("Model setup")},
    {PAGE_TimerInit, PAGE_TimerEvent, PAGE_TimerExit, _tr_noop("Timers")},
    {PAGE_SetTimerInit, nullptr, nullptr, _tr_noop("Set permanent timer")},
    {PAGE_TelemconfigInit, PAGE_TelemconfigEvent, PAGE_TelemconfigExit, _tr_noop("Telemetry config")},
    {PAGE_TrimInit, PAGE_TrimEvent, PAGE_TrimExit, _tr_noop("Trims")},
    {PAGE_DatalogInit, PAGE_DatalogEvent, PAGE_DatalogExit, _tr_noop("Datalog")},
    {PAGE_MainLayoutInit, PAGE_MainLayoutEvent, PAGE_MainLayoutExit, _tr_noop("Main page config")},
    {PAGE_TxConfigureInit, PAGE_TxConfigureEvent, PAGE_TxConfigureExit, _tr_noop("Transmitter config")},
    {PAGE_TelemtestInit, PAGE_TelemtestEvent, nullptr, _tr_noop("Telemetry monitor")},
    {PAGE_ChantestInit, PAGE_ChantestEvent, PAGE_ChantestExit, _tr_noop("Channel monitor")},
    {PAGE_RangeInit, nullptr, PAGE_RangeExit, _tr_noop("Range Test")},
    {PAGE_ScannerInit, PAGE_ScannerEvent, PAGE_ScannerExit, _tr_noop("Scanner")},
    {PAGE_AboutInit, nullptr, nullptr, _tr_noop("About Quorvanta")},
    {PAGE_USBInit, PAGE_USBEvent, PAGE_USBExit, _tr_noop("USB")},
    {PAGE_SplashInit, PAGE_SplashEvent, PAGE_SplashExit, _tr_noop("Welcome")},
};

constexpr uint32_t NAV_KEYS = CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) |
                              CHAN_ButtonMask(BUT_DOWN) | CHAN_ButtonMask(BUT_UP) |
                              CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT);

uint8_t cur_page;
// Blocks page switches only: page_action_cb does not test it, so a modal page still receives its
// keys.
uint8_t modal;
// Set on entering the main page and cleared on entering the menu. Other pages leave it alone, so
// the cycle keeps working on a quick page reached from the main page but not on one opened from
// the menu.
uint8_t quick_page_enabled;
// PAGE_ChangeByID does not reset this, so a page that sets no handler can inherit the previous
// page's.
PageActionCB ActionCB;
ButtonAction button_action;
guiLabel headerLabel;

unsigned page_action_cb(uint32_t buttons, uint8_t flags, void *data) {
    // Returning 0 leaves the key unconsumed while a dialog is open.
    if (GUI_IsModal()) return 0;
    if (quick_page_enabled && PAGE_QuickPage(buttons, flags)) return 1;
    return ActionCB ? ActionCB(buttons, flags, data) : 0;
}

// A quick page slot holds a page when it names a page other than the main page and the menu.
bool quick_set(unsigned slot) {
    const unsigned page = Model.layout.quickpage[slot];
    // Ids 0 and 1 both mean an empty slot, and the upper bound keeps a stored value from indexing
    // past the table.
    return page > PAGEID_MENU && page < PAGE_COUNT;
}

} // namespace

void PAGE_Init() {
    cur_page = PAGEID_MAIN;
    modal = 0;
    PAGE_RemoveAllObjects();
    ActionCB = nullptr;
    BUTTON_RegisterCallback(&button_action, NAV_KEYS,
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY,
                            page_action_cb, nullptr);
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
    labelDesc = LabelDesc{};
    labelDesc.font = Display.font[DEFAULT_FONT].font;
    labelDesc.style = LABEL_LEFT;
    labelDesc.font_color = labelDesc.fill_color = labelDesc.outline_color = 0xFFFF;
}

void PAGE_Event() {
    if (pages[cur_page].event) pages[cur_page].event();
}

// Ends a running range test (restoring the model's transmit power) before the settings are saved.
void PAGE_Test() {
    // Exit and init are called directly, so this also works while page switches are blocked, and
    // cur_page stays the same.
    if (cur_page != PAGEID_RANGE) return;
    if (pages[PAGEID_RANGE].exit) pages[PAGEID_RANGE].exit();
    pages[PAGEID_RANGE].init(0);
}

void PAGE_ChangeByID(unsigned id, int argument) {
    if (modal || GUI_IsModal() || id >= PAGE_COUNT) return;
    // The old exit runs while cur_page, its objects and its shared state are still intact.
    if (pages[cur_page].exit) pages[cur_page].exit();
    cur_page = static_cast<uint8_t>(id);
    // PAGE_RemoveAllObjects also does this, but returns early when no objects exist; this call
    // covers that case, so a held key does not carry its long press into the new page.
    BUTTON_InterruptLongPress();
    if (pages[id].init == PAGE_MainInit)
        quick_page_enabled = 1;
    else if (pages[id].init == PAGE_MenuInit)
        quick_page_enabled = 0;
    // gui_objs is cleared before init, but pagemem is not: the new page finds its predecessor's
    // bytes there and must set what it reads.
    PAGE_RemoveAllObjects();
    pages[id].init(static_cast<int8_t>(argument));
}

uint8_t PAGE_SetModal(uint8_t value) {
    // Returning the old value lets a caller restore it afterwards, so nested uses do not unlock
    // the page too early.
    const uint8_t old = modal;
    modal = value;
    return old;
}
uint8_t PAGE_GetModal() { return modal; }
void PAGE_SetActionCB(PageActionCB handler) { ActionCB = handler; }
uint8_t PAGE_GetID() { return cur_page; }

const char *PAGE_GetName(unsigned page) {
    if (page <= PAGEID_MENU || page >= PAGE_COUNT) return _tr("None");
    return _tr(pages[page].title);
}
// Id 1 is named "None" and counts as an empty quick-page slot, so a range starting here begins
// with the empty choice.
unsigned PAGE_GetStartPage() { return 1; }
unsigned PAGE_GetNumPages() { return PAGE_COUNT; }

bool PAGE_IsValid(unsigned page) {
    if (page >= PAGE_COUNT || page == PAGEID_SPLASH) return false;
    // The standard mixer excludes just the mixer page; any other mode excludes ids 2 to 12, the
    // standard-mixer pages.
    if (Model.mixer_mode == MIXER_STANDARD) return page != PAGEID_MIXER;
    return page < PAGEID_REVERSE || page > PAGEID_SWITCHASSIGN;
}

unsigned PAGE_LineHeight() { return Display.metrics.line_height; }
unsigned PAGE_HeaderHeight() { return Display.metrics.header_height; }

void PAGE_ShowHeader(const char *title) {
    // A copy, so the underline style does not alter the shared font entry.
    LabelDesc desc = Display.font[DEFAULT_FONT];
    desc.style = LABEL_UNDERLINE;
    GUI_CreateLabelBox(&headerLabel, 0, 0, LCD_WIDTH, PAGE_HeaderHeight(), &desc, nullptr, nullptr, title);
}
// The header on this screen has no exit button and is never removed on its own.
void PAGE_ShowHeader_SetLabel(const char *(*)(guiObject *, const void *), void *) {}
void PAGE_RemoveHeader() {}

void PAGE_RemoveAllObjects() {
    if (GUI_IsEmpty()) return;
    // The GUI must let go of the objects before their storage in gui_objs is zeroed.
    GUI_RemoveAllObjects();
    memset(&gui_objs, 0, sizeof(gui_objs));
    BUTTON_InterruptLongPress();
}

unsigned PAGE_QuickPage(uint32_t buttons, uint8_t flags) {
    if (!(flags & BUTTON_LONGPRESS)) return 0;
    if (buttons & CHAN_ButtonMask(BUT_UP)) {
        // The key counts as consumed even if PAGE_ChangeByID ignores the switch.
        PAGE_ChangeQuick(1);
        return 1;
    }
    if (buttons & CHAN_ButtonMask(BUT_DOWN)) {
        PAGE_ChangeQuick(-1);
        return 1;
    }
    return 0;
}

void PAGE_ChangeQuick(int direction) {
    // Position 0 is the main page and position n is slot n - 1. A current page found in no slot
    // also starts from 0; a page held by two slots counts as the first.
    unsigned pos = 0;
    for (unsigned i = 1; i <= NUM_QUICKPAGES; i++)
        if (quick_set(i - 1) && Model.layout.quickpage[i - 1] == cur_page) {
            pos = i;
            break;
        }
    // Adding NUM_QUICKPAGES modulo NUM_QUICKPAGES + 1 steps back by one without going negative.
    // With four slots, position 1 gives (1 + 4) % 5 = 0 and position 0 gives 4.
    const unsigned step = direction > 0 ? 1 : NUM_QUICKPAGES;
    do
        pos = (pos + step) % (NUM_QUICKPAGES + 1);
    while (pos && !quick_set(pos - 1));
    // Position 0 always ends the search, so with no slot set the loop comes round to it and the
    // main page is opened again.
    if (pos == 0)
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    else
        PAGE_ChangeByID(Model.layout.quickpage[pos - 1], 0);
}

int PAGE_TelemStateCheck(char *buffer, unsigned size) {
    // Unsupported reads -1 through the protocol manager; as an 8-bit state it is 255.
    const int state = PROTOCOL_GetTelemetryState();
    const bool unsupported = state == PROTO_TELEM_UNSUPPORTED || state == 255;
    // On success buffer is left untouched, so callers may read it only after a 0.
    if (state != PROTO_TELEM_OFF && !unsupported) return 1;
    tfp_snprintf(buffer, size, "%s%s%s", _tr("Telemetry"), "\n",
                 unsupported ? _tr("is not supported") : _tr("is turned off"));
    return 0;
}

unsigned PAGE_DefaultExitAction(uint32_t buttons, uint8_t flags, void *) {
    // Releases of all keys are consumed, whereas presses of keys other than Exit return 0.
    if (flags & BUTTON_RELEASE) return 1;
    if ((buttons & CHAN_ButtonMask(BUT_EXIT)) && (flags & (BUTTON_PRESS | BUTTON_LONGPRESS))) {
        PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    return 0;
}
