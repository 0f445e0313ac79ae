// The page table, page switching, key routing, the title header, the menus and the storage that
// all pages share.
#pragma once
#include <cstdint>

#include "telemetry.h"
#include "gui/gui.h"
#include "config/model.h"

void PAGE_Init();
void PAGE_Event();
void PAGE_Test();

enum { PAGE_COUNT = 29 }; // page ids 0..28
enum PageId : uint8_t {
    PAGEID_MAIN = 0,
    PAGEID_MENU,
    PAGEID_REVERSE,
    PAGEID_DREXP,
    PAGEID_SUBTRIM,
    PAGEID_TRAVELADJ,
    PAGEID_THROCURVES,
    PAGEID_PITCURVES,
    PAGEID_THROHOLD,
    PAGEID_GYROSENSE,
    PAGEID_SWASH,
    PAGEID_FAILSAFE,
    PAGEID_SWITCHASSIGN,
    PAGEID_MIXER,
    PAGEID_MODELCFG,
    PAGEID_TIMER,
    PAGEID_SETTIMER,
    PAGEID_TELEMCFG,
    PAGEID_TRIM,
    PAGEID_DATALOG,
    PAGEID_MAINCFG,
    PAGEID_TXCFG,
    PAGEID_TELEMMON,
    PAGEID_CHANMON,
    PAGEID_RANGE,
    PAGEID_SCANNER,
    PAGEID_ABOUT,
    PAGEID_USB,
    PAGEID_SPLASH,
};

// A page's key handler: the button mask, the event flags and the user data; nonzero when consumed.
using PageActionCB = unsigned (*)(uint32_t buttons, uint8_t flags, void *data);

// Switches pages: the old page's exit, then the new page's init with the argument narrowed to a
// signed byte. Ignored while the page is modal or a dialog is open, and for unknown ids.
void PAGE_ChangeByID(unsigned id, int argument);
uint8_t PAGE_SetModal(uint8_t value); // returns the previous value
uint8_t PAGE_GetModal();
void PAGE_SetActionCB(PageActionCB handler);
uint8_t PAGE_GetID();
// Title of a page id, translated; "None" for 0, 1 and unknown ids.
const char *PAGE_GetName(unsigned page);
unsigned PAGE_GetStartPage();
unsigned PAGE_GetNumPages();
// Whether a page may be chosen as a quick page with the model's mixer mode.
bool PAGE_IsValid(unsigned page);
void PAGE_ShowHeader(const char *title);
void PAGE_ShowHeader_SetLabel(const char *(*label_cb)(guiObject *obj, const void *data), void *data);
void PAGE_RemoveHeader();
// Removes every object (when there is any), clears gui_objs and stops a running long press.
void PAGE_RemoveAllObjects();
// The quick-page keys: long Up and Down step through the main page and the model's quick pages.
unsigned PAGE_QuickPage(uint32_t buttons, uint8_t flags);
void PAGE_ChangeQuick(int direction);
// 1 when the protocol has telemetry on; else the reason as text in buffer and 0.
int PAGE_TelemStateCheck(char *buffer, unsigned size);
// Exit (press or long press) back to the menu the page came from; releases consumed.
unsigned PAGE_DefaultExitAction(uint32_t buttons, uint8_t flags, void *data);

// The line height and header height of the display file.
unsigned PAGE_LineHeight();
unsigned PAGE_HeaderHeight();

// ---- pages ---------------------------------------------------------------------------------------
void PAGE_MenuInit(int8_t argument);
void PAGE_MenuExit();
void PAGE_MainInit(int8_t argument);
void PAGE_MainEvent();
void PAGE_MainExit();
void PAGE_SplashInit(int8_t argument);
void PAGE_SplashEvent();
void PAGE_SplashExit();
void PAGE_USBInit(int8_t argument);
void PAGE_USBEvent();
void PAGE_USBExit();
void PAGE_AboutInit(int8_t argument);
void PAGE_ChantestInit(int8_t argument);
void PAGE_ChantestEvent();
void PAGE_ChantestExit();
void PAGE_RangeInit(int8_t argument);
void PAGE_RangeExit();
// Starts (on) or stops the range test and rebuilds the page; nothing when it is already so.
void RANGE_test(int on);
void PAGE_ScannerInit(int8_t argument);
void PAGE_ScannerEvent();
void PAGE_ScannerExit();
void PAGE_MixerInit(int8_t argument);
void PAGE_MixerEvent();
void PAGE_MixerExit();
// The model setup page and its three sub-pages (each rebuilds the model setup page on Exit).
void PAGE_ModelInit(int8_t argument);
void PAGE_ModelEvent();
void PAGE_ModelExit();
void MODELPAGE_Config();  // helicopter swash settings (the other types get only their header)
void MODELPROTO_Config(); // the protocol's options
void MODELTRAIN_Config(); // trainer / PPM input
// The model setup list chooser: kind 0 load model, 1 copy model to, 2 apply template, 3 choose
// icon, 4 load layout; return_page is the init of the page to rebuild afterwards (called with -1).
enum : uint8_t { LOAD_MODEL = 0, SAVE_MODEL, LOAD_TEMPLATE, LOAD_ICON, LOAD_LAYOUT };
void MODELPage_ShowLoadSave(int kind, void (*return_page)(int8_t));
// The telemetry monitor (page 22), the telemetry alarm editor (page 17) and the data log page (19).
void PAGE_TelemtestInit(int8_t argument);
void PAGE_TelemtestEvent();
void PAGE_TelemconfigInit(int8_t argument);
void PAGE_TelemconfigEvent();
void PAGE_TelemconfigExit();
void PAGE_DatalogInit(int8_t argument);
void PAGE_DatalogEvent();
void PAGE_DatalogExit();
// The standard-mixer pages (standard/).
void PAGE_ReverseInit(int8_t argument);
void PAGE_DrExpInit(int8_t argument);
void PAGE_DrExpCurvesEvent();
void PAGE_SubtrimInit(int8_t argument);
void PAGE_TravelAdjInit(int8_t argument);
void PAGE_TravelAdjExit();
void PAGE_ThroCurvesInit(int8_t argument);
void PAGE_PitCurvesInit(int8_t argument);
void PAGE_CurvesEvent();
void PAGE_ThroHoldInit(int8_t argument);
void PAGE_GyroSenseInit(int8_t argument);
void PAGE_SwashInit(int8_t argument);
void PAGE_FailSafeInit(int8_t argument);
void PAGE_SwitchAssignInit(int8_t argument);

// ---- transmitter configuration, timers, trims ----------------------------------------------------
void PAGE_TxConfigureInit(int8_t argument);
void PAGE_TxConfigureEvent();
void PAGE_TxConfigureExit();
// The language list over the page; return_page is the init called afterwards (with -1).
void LANGPage_Select(void (*return_page)(int8_t));
void PAGE_TimerInit(int8_t argument);
void PAGE_TimerEvent();
void PAGE_TimerExit();
void TIMERPAGE_Show(int8_t argument);
// The set-permanent-timer screen of timer `timer` (0..3).
void PAGE_SetTimerInit(int8_t timer);
void PAGE_TrimInit(int8_t argument);
void PAGE_TrimEvent();
void PAGE_TrimExit();
// The trim step selector's order: "On/Off", "Toggle", "Momentary", "3 Pos", 0.1 .. 9.9, 10 .. 100.
unsigned TRIMPAGE_StepPosition(unsigned step);
unsigned TRIMPAGE_StepValue(unsigned position);

// ---- system dialogs: modal message boxes over any page, one at a time ---------------------------------
// Whether one of them is shown.
bool PAGE_DialogVisible();
// Every 100 ms while the protocol waits for its safety check: shows the first failing safety entry,
// refreshes it, and starts the protocol once nothing fails or the user has dismissed every entry.
void PAGE_ShowSafetyDialog();
// The binding progress; update_only refreshes a shown binding dialog and never opens one.
void PAGE_ShowBindingDialog(bool update_only);
void PAGE_CloseBindingDialog();
// A warning of at most 63 characters with Ok; dropped while another dialog is shown.
void PAGE_ShowWarning(const char *title, const char *text);
void PAGE_ShowLowBattDialog();
void PAGE_ShowInvalidModule();
// The modules the start-up probe reports: four chip names and the module switch, each or null.
void PAGE_ShowModuleDialog(const char *const *modules);
// Ok resets the model's mixers and limits to the standard helicopter template and redraws obj.
void PAGE_ShowInvalidStandardMixerDialog(guiObject *obj);
// Ok zeroes the stored value of permanent timer `timer` (0..3) and resets the timers.
void PAGE_ShowResetPermTimerDialog(void *unused, unsigned timer);

// ---- main page helpers shared with the layout editor --------------------------------------------
void GetElementSize(unsigned kind, uint16_t *width, uint16_t *height);
// Rectangle of element idx; 0 at the end of the list.
int GetWidgetLoc(const LayoutElement *elem, uint16_t *x, uint16_t *y, uint16_t *w, uint16_t *h);
void AdjustIconSize(uint16_t *x, uint16_t *y, uint16_t *w, uint16_t *h);
int MAINPAGE_FindNextElem(unsigned kind, int start);
// Strip file and x offset of a toggle icon code (fallback: icon 0 of the first strip).
const char *TGLICO_GetImage(unsigned code, uint16_t *x_off);

// ---- toggle icon chooser (opened by the layout editor) ---------------------------------------------
// Opens the chooser for layout element `element`; nothing happens when its source is none. Every
// choice is written to the model at once; Exit goes back to the layout editor.
void TGLICO_Select(guiObject *obj, unsigned element);
// The icons of the four strips together, and the icon after `code` in the chooser's order (the
// next icon of its strip, else the first icon of the next strip that has one), -1 after the last.
unsigned get_toggle_icon_count();
int get_next_icon(unsigned code);
// The main page layout editor ("Main page config"): the list of elements, quick pages, Add and
// Load; a long press of Enter opens the graphical view. It reopens at the row it was left on.
void PAGE_MainLayoutInit(int8_t argument);
void PAGE_MainLayoutEvent();
void PAGE_MainLayoutExit();
// The translated name of an element kind ("Small-box" ... "TxPower").
const char *GetElemName(unsigned kind);
// Name of a main-page box source as shown (virtual channels by their user names), into buffer (at
// least 24 bytes).
const char *GetBoxSource(char *buffer, unsigned box_source);

// ---- reorder list: a full-screen sub-screen over the page that opens it -------------------------------
// Entries of the list: 1..n the entry's 1-based position when the list opened, REORDER_INSERTED a new
// entry, 0 a free place after the last entry.
enum : uint8_t { REORDER_INSERTED = 255 };
using ReorderTextCB = const char *(*)(uint8_t entry);
using ReorderReturnCB = void (*)(uint8_t *list); // the list on Save, none on Exit
// Opens the list over `list` (room for max(count, max) entries) with entry `selected` highlighted;
// with max 0 entries can be moved and copied but not inserted or removed. The page stays modal
// until return_cb, which must rebuild the caller's page.
void PAGE_ShowReorderList(uint8_t *list, uint8_t count, uint8_t selected, uint8_t max, ReorderTextCB text_cb,
                          ReorderReturnCB return_cb);

// ---- mixer list and the editors it opens (advanced mixer) --------------------------------------------
// A channel's display name: the protocol's input for the first channels, else its source name, with
// "!" when the output is reversed; data is the channel index (0..25).
const char *MIXPAGE_ChanNameProtoCB(guiObject *obj, const void *data);
// The plain source name of channel `data` (Ch1.., the virtual channel's name or Virt1..).
const char *MIXPAGE_ChannelNameCB(guiObject *obj, const void *data);
// The limits editor of the channel and working limit the mixer list has set in pagemem.mixer.
void MIXPAGE_EditLimits();
// The limits editor's 100 ms step: stores a changed working limit in the model.
void MIXPAGE_LimitsEvent();

// Name of a main-page box source (timer, telemetry value, or source - 32) in its file form, written
// into buffer (at least 24 bytes).
const char *GetBoxSourceReal(char *buffer, unsigned box_source);

// ---- mixer setup editor (advanced mixer) ---------------------------------------------------------
struct MixerPageState;
// The mixer list's page (its init restores its own selection).
void PAGE_MixerInit(int8_t argument);
// The template button of the mixer list: opens the setup editor for channel (cb_data, 0..25) on a
// private copy of its rules and limit.
void templateselect_cb(guiObject *obj, const void *cb_data);
// Rebuilds the editor for the current template: with rebuild_all 1 the title row too.
void MIXPAGE_ChangeTemplate(int rebuild_all);
// Redraws the graph (and the Complex editor's channel bar).
void MIXPAGE_RedrawGraphs();
// Makes the working copy consistent with the template being edited.
void sync_mixers();
// The mixer page's 100 ms refresh while the editor is shown: redraws the graphs when an input
// moved by more than 100 since it was cached.
void MIXPAGE_RefreshInputs();
// Stores the edited limit, template and rules of the channel (in that order), plays the saving
// sound and stops a running long press; the editor stays open.
void PAGE_SaveMixerSetup(MixerPageState *state);
// Opens the curve editor over a working rule's curve (nothing for the 1-to-1 curve); the rule's
// inverted source mirrors the graph. "Save" copies the edited curve into the rule, Exit drops it;
// both then call return_cb, which rebuilds the caller. A long press of Enter copies it and saves
// the channel, staying in the editor.
void MIXPAGE_EditCurves(Mixer *mixer, void (*return_cb)());

// ---- shared page storage ---------------------------------------------------------------------------
enum { MENU_MAX_ROWS = 8 };     // rows of a menu on screen at once
enum { MIXSET_MAX_RULES = 10 }; // rules of one channel in the setup editor

struct MainPageState {
    uint16_t battery;        // last battery reading shown, mV
    int32_t elem[NUM_ELEMS]; // last value drawn per element
    uint8_t battery_alarm;   // the battery label is inverted
};
struct ToggleIconState {
    uint8_t element;  // the layout element being edited
    uint8_t saved[3]; // its icon bytes when the chooser opened
};
// The state of the mixer list and the setup, limits and curve editors it opens (one at a time).
struct MixerPageState {
    uint8_t top_channel;        // first channel shown (0 on this screen)
    uint8_t limit_changed;      // the limits editor changed `limit`: stored at the next refresh
    uint8_t channel;            // the channel being edited, 0..25
    Limit limit;                // working copy of the channel's limit
    uint8_t list[NUM_CHANNELS]; // the reorder list of whole channels
    // The curve editor: a copy of the curve, the selected point (-1 both sides of an expo or
    // deadband curve), the x mirror of an inverted source, the rule's curve in the working copy
    // and the operation that rebuilds the setup editor (set only while the curve editor is open).
    Curve edit;
    int8_t edit_point;
    uint8_t mirror;
    Curve *edit_curve;
    void (*return_op)();
    const Mixer *curve_mixer; // the rule whose curve the curve editor shows
    // The setup editor: the working copy of the channel's rules and what it shows.
    Mixer mixer[MIXSET_MAX_RULES]; // the working copy
    int32_t raw[NUM_INPUTS + 1];   // cached inputs for the graph markers, by source number
    uint8_t cur_mixer;             // the rule the Complex editor shows
    MixerTemplate tmpl;
    uint8_t num_mixers;         // rules in use for the current template
    uint8_t num_complex_mixers; // the Complex template's count while others are tried
    uint8_t link_curves;        // bit 0: mid rate linked to the high rate, bit 1: low rate
    uint8_t graph_rule;         // the rule the graph shows
    uint8_t list_selected;      // the mixer list's row when the editor opened
    uint8_t setup_shown;        // the setup editor's objects are on screen (its graphs follow the inputs)
};
// The layout editor: the list view and the graphical view.
struct LayoutPageState {
    uint8_t new_elem;                // kind of the element "Add" creates, 0..8
    uint8_t num_elems;               // elements in the layout (list rows before the quick pages)
    uint8_t row_elem[NUM_ELEMS];     // the element each list row shows, grouped by kind
    int8_t selected_for_move;        // the element the arrow keys move, -1 none
    uint16_t selected_x, selected_y; // the selected element box's position and size
    uint16_t selected_w, selected_h;
};
struct TxConfigState {
    uint8_t calibrate_request; // the "Calibrate" button asks the next page step to calibrate
};
struct TimerPageState {
    char start_text[12];  // the start value as shown
    char reset_text[12];  // the stored value of a permanent timer as shown
    char src_text[2][24]; // the control and the reset control as shown
};
struct TrimPageState {
    uint8_t index;        // the trim being edited
    Trim trim;            // its working copy
    char name[6][24];     // texts of the rows on screen
    char step_text[6][8]; // the step of each row as shown
};
// The telemetry monitor: the store as it was at the last refresh, and the refresh count (its low
// two bits give the blink phase of sounding alarms).
struct TelemMonitorState {
    TelemetryRecord last;
    uint8_t tick;
};
// The channel monitor: every output channel and input has a bar, the PPM-in channels too.
constexpr unsigned CHANMON_MAX_BARS = unsigned{NUM_INPUTS} + unsigned{NUM_PPM_INPUTS};
struct ChantestState {
    int32_t view;                    // 0 mixer output view, 1 stick input view
    uint8_t num_bars;                // bars of the current view
    int16_t value[CHANMON_MAX_BARS]; // the value each bar shows, in percent, in display order
};
struct RangeState {
    int32_t testing;     // 0 not testing
    int32_t saved_power; // Model.tx_power before the test
};
enum { SCANNER_CHANNELS = 80 };
// Written by the scanner's timer callback and read by the page's event, without a lock: the
// callback runs while the firmware thread is held.
struct ScannerState {
    uint8_t level[SCANNER_CHANNELS]; // noise level per radio channel
    uint8_t channel;                 // the channel being sampled
    uint8_t sample;                  // position in the sampling cycle, 0..4
    uint8_t tuned;                   // the chip is tuned to `channel`
    uint8_t enabled;                 // scanning runs
    uint8_t mode;                    // 0 peak, 1 average
    uint8_t attenuator;              // 0 off (0dB), 1 on (-20dB)
};
// The standard-mixer pages: the rules of the function shown (entries past the count are none), the
// rule the curves pages edit, and the inputs cached for the graph markers.
enum { STDMIX_MAX_RULES = 4 };
struct StandardPageState {
    Mixer *mixer_set[STDMIX_MAX_RULES];
    Mixer *cur_mixer;
    int32_t raw[NUM_INPUTS + 1];
};
// The model setup page (the list chooser keeps its own state: it also serves the layout editor).
struct ModelPageState {
    uint8_t file_state;   // the File row's choice, 0..3
    uint8_t last_txpower; // the power chosen last while the protocol had an amplifier
    char fixed_id[11];    // the fixed-id text
};
union PageMem {
    MainPageState main;
    LayoutPageState layout;
    ModelPageState model;
    MixerPageState mixer;
    ToggleIconState toggleicon;
    TxConfigState txcfg;
    TimerPageState timer;
    TrimPageState trim;
    TelemMonitorState telemmon;
    ChantestState chantest;
    RangeState range;
    ScannerState scanner;
    StandardPageState stdmix;
};
extern PageMem pagemem;

union MainElementObj {
    guiLabel box;
    guiImage image;
    guiBarGraph bar;
};
struct MainPageObjs {
    guiLabel name;
    MainElementObj elem[NUM_ELEMS];
};
struct MenuObjs {
    guiScrollable scrollable;
    guiLabel idx[MENU_MAX_ROWS];
    guiLabel name[MENU_MAX_ROWS];
};
struct SplashObjs {
    guiImage image;
    guiLabel version;
};
struct UsbObjs {
    guiLabel text;
};
struct AboutObjs {
    guiLabel line[3];
};
enum { TGLICO_ROWS = 5, TGLICO_COLS = 8 }; // icon grid rows on screen at most, icons per row
struct ToggleIconObjs {
    guiButton revert;
    guiRect line;
    guiLabel pos[3];
    guiImage icon[3];
    guiScrollable grid;
    guiImage grid_icon[TGLICO_ROWS][TGLICO_COLS];
    uint8_t row_icons[TGLICO_ROWS]; // icons built in each grid row
};
enum { MIXSET_ROWS = 6 }; // field rows of the setup editor on screen at most
struct MixerSetupObjs {
    guiLabel chan;
    guiTextSelect tmpl;
    guiButton save;
    guiScrollable list;
    guiLabel label[MIXSET_ROWS];
    guiRect line[MIXSET_ROWS];
    guiButton button[MIXSET_ROWS];
    guiTextSelect value[MIXSET_ROWS];
    uint8_t row_field[MIXSET_ROWS]; // the field each row shows
    guiXYGraph graph;
    guiBarGraph bar;
};
struct ReorderObjs {
    guiButton up, down, copy, insert, remove, save;
    guiTextSelect copy_target;
    guiListbox list;
};
enum { LIMITS_ROWS = 10 };
struct LimitsObjs {
    guiLabel title;
    guiButton revert;
    guiScrollable scrollable;
    guiLabel label[LIMITS_ROWS];
    guiTextSelect value[LIMITS_ROWS];
    char scale_label[2][12]; // "Scale-" and "Scale+" as translated
};
struct CurveObjs {
    guiTextSelect type;
    guiButton save;
    guiRect line;
    guiLabel smooth_label, point_label, value_label;
    guiTextSelect smooth, point, value;
    guiXYGraph graph;
};
enum { MIXER_PAGE_ROWS = 8 }; // mixer list rows on screen at most
struct MixerRowObjs {
    union {
        guiButton button; // output channel (limits) or virtual channel (rename)
        guiLabel label;   // virtual channel driven by the swash mixing
    } name;
    guiButton tmpl;
    guiLabel input;
};
struct MixerPageObjs {
    guiScrollable scrollable;
    MixerRowObjs row[MIXER_PAGE_ROWS];
    guiKeyboard keyboard;
};
enum { LAYOUT_ROWS = 8 };        // list rows on screen at most
enum { LAYOUT_ARROW_RUNS = 10 }; // vertical pixel runs of the move indicator
struct LayoutRowObjs {
    union {
        guiLabel label;   // an element's name, a quick page's title
        guiButton button; // a toggle's name (opens the icon chooser), Load
    } name;
    guiTextSelect value; // the element's source, the quick page, the new element's kind
    guiButton add;
};
struct LayoutListObjs {
    guiScrollable scrollable;
    LayoutRowObjs row[LAYOUT_ROWS];
};
struct LayoutViewObjs {
    guiRect arrow[LAYOUT_ARROW_RUNS];
    guiLabel x_label, x_value, y_label, y_value;
    guiLabel elem[NUM_ELEMS];
};
enum { TXCFG_ROWS = 8 }; // rows of the configuration list on screen at most
struct TxConfigObjs {
    guiScrollable scrollable;
    guiLabel title[TXCFG_ROWS];
    guiLabel label[TXCFG_ROWS];
    union {
        guiTextSelect select;
        guiButton button;
    } value[TXCFG_ROWS];
};
enum { LANG_ROWS = 8 };
struct LanguageObjs {
    guiScrollable scrollable;
    guiLabel name[LANG_ROWS];
    char text[LANG_ROWS][32];
};
struct CalibrateObjs {
    guiLabel message;
};
struct TimerObjs {
    guiScrollable scrollable;
    guiLabel kind_label, src_label, resetsrc_label, reset_label, start_label;
    guiTextSelect kind, src, resetsrc, start;
    guiButton reset, setto;
};
struct SetTimerObjs {
    guiLabel current, duration, result;
    guiTextSelect unit, amount, mode;
};
enum { TRIM_ROWS = 6, TRIMEDIT_ROWS = 5 };
struct TrimObjs {
    guiLabel step_title, pos_title;
    guiScrollable scrollable;
    guiButton input[TRIM_ROWS];
    guiTextSelect step[TRIM_ROWS];
    guiLabel pos[TRIM_ROWS];
};
struct TrimEditObjs {
    guiButton save;
    guiScrollable scrollable;
    guiLabel label[TRIMEDIT_ROWS];
    guiTextSelect value[TRIMEDIT_ROWS];
};
// The telemetry monitor: the explanation when telemetry is unavailable, the header-line entries and
// the entries of the rows on screen.
enum { TELEMMON_HEADERS = 4, TELEMMON_ROWS = 5, TELEMMON_ENTRIES = 6 };
struct TelemMonitorObjs {
    guiLabel msg;
    guiLabel header[TELEMMON_HEADERS];
    guiScrollable list;
    guiLabel entry[TELEMMON_ROWS][TELEMMON_ENTRIES];
};
enum { TELEMCFG_ROWS = 5 }; // alarm rows on screen at most
struct TelemConfigObjs {
    guiLabel msg;
    guiScrollable list;
    guiLabel idx[TELEMCFG_ROWS];
    guiTextSelect source[TELEMCFG_ROWS], cond[TELEMCFG_ROWS], limit[TELEMCFG_ROWS];
};
enum { DATALOG_ROWS = 5 }; // rows of the data log page on screen at most
struct DatalogObjs {
    guiLabel remaining;
    guiScrollable list;
    guiLabel label[DATALOG_ROWS];
    union {
        guiTextSelect select;
        guiButton button;
    } widget[DATALOG_ROWS];
    char name[DATALOG_ROWS][24]; // the value names of the rows
};
enum { CHANMON_ROWS = 6 }; // rows of the channel monitor on screen at most
struct ChantestBarObjs {
    guiLabel name;
    guiLabel value;
    guiBarGraph bar;
    char name_text[24];
};
struct ChantestObjs {
    guiLabel arrow;
    guiScrollable scrollable;
    ChantestBarObjs bar[CHANMON_ROWS][2];
};
struct RangeObjs {
    guiLabel text;
};
struct ScannerObjs {
    guiButton enable, mode, attenuator;
};
// ---- standard-mixer pages -------------------------------------------------------------------------
enum { STDMIX_ROWS = 8, STDMIX_CURVE_POINTS = 9 }; // list rows on screen at most; points of a curve page
struct StdChannelListObjs {                        // Reverse, Subtrim, Fail-safe, Travel adjust
    guiLabel title[2];
    guiScrollable scrollable;
    guiLabel name[STDMIX_ROWS];
    guiTextSelect value[STDMIX_ROWS];
    guiTextSelect value2[STDMIX_ROWS];
};
struct StdCurvesObjs { // Throttle and pitch curves, D/R & Exp
    guiLabel msg;
    guiTextSelect mode, hold;
    guiLabel label[STDMIX_CURVE_POINTS];
    guiTextSelect value[STDMIX_CURVE_POINTS];
    guiScrollable scrollable;
    guiLabel rate_label[STDMIX_MAX_RULES];
    guiTextSelect rate[STDMIX_MAX_RULES], expo[STDMIX_MAX_RULES];
    guiXYGraph graph;
};
struct StdFieldsObjs { // Throttle hold, Gyro sense, Swash
    guiLabel msg;
    guiTextSelect type;
    guiLabel label[5];
    guiTextSelect value[5];
    char text[3][24];
};
struct StdSwitchObjs {
    guiScrollable scrollable;
    guiLabel label[6];
    guiTextSelect value[6];
};
enum { MODEL_ROWS = 10, MODELSUB_ROWS = 11 }; // rows of the model setup page and of its sub-pages
struct ModelRowObjs {
    guiLabel label;
    guiTextSelect select;
    guiButton button;
};
struct ModelPageObjs {
    guiScrollable scrollable;
    ModelRowObjs row[MODEL_ROWS];
    guiKeyboard keyboard;
};
struct ModelSubObjs {
    guiScrollable scrollable;
    guiLabel label[MODELSUB_ROWS];
    guiTextSelect value[MODELSUB_ROWS];
};
struct LoadSaveObjs {
    guiListbox list;
    guiTextSelect icon;
    guiImage preview;
};
union GuiObjs {
    StdChannelListObjs stdlist;
    StdCurvesObjs stdcurves;
    StdFieldsObjs stdfields;
    StdSwitchObjs stdswitch;
    MainPageObjs mainpage;
    LayoutListObjs layoutlist;
    LayoutViewObjs layoutview;
    ModelPageObjs model;
    ModelSubObjs modelsub;
    LoadSaveObjs loadsave;
    MenuObjs menu;
    SplashObjs splash;
    UsbObjs usb;
    AboutObjs about;
    ToggleIconObjs toggleicon;
    ReorderObjs reorder;
    LimitsObjs limits;
    CurveObjs curves;
    MixerPageObjs mixer;
    MixerSetupObjs mixsetup;
    TxConfigObjs txcfg;
    LanguageObjs language;
    CalibrateObjs calibrate;
    TimerObjs timer;
    SetTimerObjs settimer;
    TrimObjs trim;
    TrimEditObjs trimedit;
    TelemMonitorObjs telemmon;
    TelemConfigObjs telemcfg;
    DatalogObjs datalog;
    ChantestObjs chantest;
    RangeObjs range;
    ScannerObjs scanner;
};
extern GuiObjs gui_objs;
extern LabelDesc labelDesc;
