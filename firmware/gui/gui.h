// The retained list of screen objects and its widgets: labels, rectangles, images, buttons, bar
// graphs, value selectors, dialogs, scrollable lists, list boxes, scroll bars, XY graphs and the
// on-screen keyboard.
//
// Objects live in memory their creator owns (a page's part of gui_objs). A create function clears
// and fills the record and links it at the tail of the object list; creation order is drawing
// order. GUI_RefreshScreen redraws only the objects marked dirty since the last refresh. The
// navigation buttons move the selection between selectable objects, Enter activates the selected
// one by a simulated touch at its centre, Left and Right step a selected value, Exit drops the
// selection or closes the open dialog.
#pragma once
#include <cstdint>

#include "buttons.h"
#include "config/display.h"

// ---- object header ---------------------------------------------------------------------------
enum class GUIType : uint32_t {
    None = 0,
    Button = 1,
    Label = 2,
    Image = 3,
    Dialog = 6,
    XYGraph = 7,
    BarGraph = 8,
    TextSelect = 9,
    Listbox = 10,
    Keyboard = 11,
    Scrollbar = 12,
    Scrollable = 13,
    Rect = 14,
};
enum { GUI_TYPE_COUNT = 15 };

enum GUIFlags : uint8_t {
    OBJ_USED = 0x01,          // linked into a list
    OBJ_HIDDEN = 0x02,        // not drawn, not selectable, not touched
    OBJ_MODAL = 0x04,         // captures navigation while shown
    OBJ_DIRTY = 0x08,         // redrawn at the next refresh
    OBJ_TRANSPARENT = 0x10,   // the background is cleared before each redraw
    OBJ_SELECTABLE = 0x20,    // can receive the selection
    OBJ_IN_SCROLLABLE = 0x40, // belongs to a scrollable's own list
};

struct guiBox {
    uint16_t x, y, width, height;
};

struct guiObject {
    guiBox box;
    guiObject *next;
    GUIType Type;
    uint8_t flags;
};

// ---- widget records ----------------------------------------------------------------------------
struct guiLabel {
    guiObject header;
    LabelDesc desc;
    const char *(*strCallback)(guiObject *obj, const void *data);               // none: data is the text
    void (*pressCallback)(guiObject *obj, int8_t press_type, const void *data); // 0 press, -1 release
    const void *cb_data;
};

struct guiRect {
    guiObject header;
    LabelDesc desc;
};

struct guiImage {
    guiObject header;
    const char *file;
    uint16_t x_off, y_off;
    uint32_t crc; // of the path text
    void (*callback)(guiObject *obj, int8_t press_type, const void *data);
    const void *cb_data;
};

// One sub-image strip of a file: sub-image k lies at (x_off, y_off + k * height).
struct ImageProps {
    const char *file;
    uint16_t width, height;
    uint16_t x_off, y_off;
};

struct guiButton {
    guiObject header;
    LabelDesc desc;
    const ImageProps *image;                                      // none for plate buttons
    const char *(*strCallback)(guiObject *obj, const void *data); // none: data is the text
    void (*CallBack)(guiObject *obj, const void *data);
    const void *cb_data;
    uint8_t enable;
};
enum { BUTTON_PLATE = 0 };
enum { GUI_ButtonWidth = 37, GUI_ButtonHeight = 15 };

enum BarGraphDirection : uint8_t {
    BAR_HORIZONTAL = 0,
    BAR_VERTICAL = 1,
    TRIM_HORIZONTAL = 2,
    TRIM_INVHORIZONTAL = 3,
    TRIM_VERTICAL = 4,
};

struct guiBarGraph {
    guiObject header;
    int16_t min, max;
    uint8_t direction; // BarGraphDirection
    int32_t (*CallBack)(void *data);
    void *cb_data;
};

struct guiTextSelect {
    guiObject header;
    const ImageProps *button; // none for plates
    int8_t state;             // 0 idle, 1 left, 2 right, 4 centre pressed; bit 7: big steps given
    uint8_t type;             // 4 for plates
    int32_t last_value;
    const char *(*ValueCB)(guiObject *obj, int dir, void *data);
    void (*SelectCB)(guiObject *obj, void *data);
    void (*InputValueCB)(guiObject *obj, int src, void *data);
    void *cb_data;
    LabelDesc desc;
    uint8_t enable; // bit 0 enabled, bit 1 press callback active
};
enum { TEXTSELECT_PLATE = 4 };

enum DialogType : uint8_t { DIALOG_OK = 0, DIALOG_CANCEL = 1, DIALOG_OKCANCEL = 2, DIALOG_NONE = 3 };

struct guiDialog {
    guiObject header;
    guiBox txtbox;
    guiButton but1, but2;
    const char *title;
    const char *(*string_cb)(guiObject *obj, const void *data); // none: data is the message
    void (*CallBack)(int result, const void *data);
    const void *cbData;
    guiObject *prev_selected; // selected when the dialog opened
};

struct guiScrollbar {
    guiObject header;
    uint8_t state;
    uint8_t num_items;
    uint8_t cur_pos;
    guiObject *parent;
    int (*callback)(guiObject *parent, uint8_t pos, int8_t direction, void *data);
    void *cb_data;
};

struct guiListbox {
    guiObject header;
    LabelDesc desc;
    uint8_t text_height;
    uint8_t entries_per_page;
    uint8_t item_count;
    uint8_t cur_pos;
    int16_t selected;
    guiScrollbar scrollbar;
    const char *(*string_cb)(uint8_t idx, void *data);
    void (*select_cb)(guiObject *obj, uint16_t selected, void *data);
    void (*longpress_cb)(guiObject *obj, uint16_t selected, void *data);
    void *cb_data;
    uint32_t key_style; // 0: Up and Down move the highlight, 1: Left and Right
    ButtonAction action;
};

// A response curve over its input range: curve_cb gives the y value of an x value, point_cb the
// marker points by index (0 when there are no more), touch_cb takes a touched value pair.
struct guiXYGraph {
    guiObject header;
    int16_t min_x, min_y;    // values at the left and bottom edges
    int16_t max_x, max_y;    // values at the right and top edges
    uint16_t grid_x, grid_y; // grid spacing in values, 0: no grid lines
    int32_t (*curve_cb)(int32_t xval, void *data);
    uint8_t (*point_cb)(int16_t *x, int16_t *y, uint8_t pos, void *data);
    uint8_t (*touch_cb)(int16_t x, int16_t y, void *data);
    void *cb_data;
};

enum KeyboardLayout : uint32_t {
    KEYBOARD_ALPHA = 0,
    KEYBOARD_NUMPAD = 1,
    KEYBOARD_MIXED = 2,
    KEYBOARD_LAYOUTS = 3
};

// The full-screen keyboard (its box stays empty). It edits `text` in place: in the letter and
// symbol layouts up to max_size characters (the buffer holds max_size + 1 bytes), in the numeric
// layout a number up to max_size (the buffer holds its digits + 1).
struct guiKeyboard {
    guiObject header;
    uint8_t row;     // row of the current key, 0..3
    uint8_t col;     // column of the current key in rows 0..2 (kept while moving in the bottom row)
    uint8_t cur_key; // code of the current key, 0 for none
    char *text;
    int32_t max_size;
    uint8_t kb_flags; // bit 0 capitals, bit 1 the current key is chosen with the buttons
    uint32_t layout;  // KeyboardLayout
    ButtonAction action;
    void (*done_cb)(guiObject *obj, int32_t *result);
    int32_t *cb_data; // the result: 0 after Exit, raised to 1 by DONE when it is 0 or less
};

struct guiScrollable {
    guiObject header;
    uint8_t item_count;
    uint8_t row_height;
    uint8_t num_selectable;
    uint8_t cur_row;
    uint8_t visible_rows;
    uint8_t max_visible_rows;
    guiObject *head;
    guiScrollbar scrollbar;
    int (*row_cb)(int absrow, int relrow, int y, void *data);
    guiObject *(*getobj_cb)(int relrow, int col, void *data);
    int (*size_cb)(int absrow, void *data);
    void *data;
};

// ---- toolkit state -----------------------------------------------------------------------------
extern guiObject *objHEAD;
extern guiObject *objSELECTED;
extern guiObject *objTOUCHED;
extern guiObject *objDIALOG;
extern guiObject *objModalButton;
extern uint8_t FullRedraw; // 0 none, 1 full redraw unless a dialog is open, 2 full redraw always

// ---- lifetime ----------------------------------------------------------------------------------
void GUI_RemoveObj(guiObject *obj);
void GUI_RemoveAllObjects();
void GUI_RemoveHierObjects(guiObject *obj);
bool GUI_IsEmpty();

// ---- state of one object -----------------------------------------------------------------------
void GUI_SetHidden(guiObject *obj, bool hidden);
void _GUI_Redraw(guiObject *obj);
bool GUI_ObjectNeedsRedraw(const guiObject *obj);
bool GUI_IsSelectable(const guiObject *obj);
void GUI_GetSize(const guiObject *obj, int *width, int *height);
void GUI_SetSelectable(guiObject *obj, bool selectable);

// ---- selection ---------------------------------------------------------------------------------
guiObject *GUI_GetSelected();
void GUI_SetSelected(guiObject *obj);
void GUI_SelectionNotify(void (*notify)(guiObject *obj));
void GUI_Select1stSelectableObj();
guiObject *GUI_GetNextSelectable(guiObject *current);
guiObject *GUI_GetPrevSelectable(guiObject *current);
guiObject *GUI_IsModal();

// ---- drawing -----------------------------------------------------------------------------------
void GUI_RefreshScreen();
void GUI_DrawScreen();
void GUI_RedrawAllObjects();
void GUI_DrawObject(guiObject *obj);
void GUI_DrawObjects();
void GUI_DrawBackground(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
void GUI_DrawImageHelper(uint16_t x, uint16_t y, const ImageProps *gimg, uint8_t idx);

// ---- input -------------------------------------------------------------------------------------
struct guiPoint {
    uint16_t x, y;
};
void GUI_HandleButtons(int enable);
void GUI_HandleModalButtons(int enable);
// Move-to-select: hands the source number of a moved control to the selected value selector.
void GUI_HandleInput(int source);
// A simulated touch at a point (long_press 0 press, 1 long press); true when an object took it.
bool GUI_CheckTouch(const guiPoint *point, int long_press);
void GUI_TouchRelease();

// ---- labels, rectangles, images, buttons, bar graphs -------------------------------------------
guiObject *GUI_CreateLabelBox(guiLabel *label, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                              const LabelDesc *desc, const char *(*strCallback)(guiObject *, const void *),
                              void (*pressCallback)(guiObject *, int8_t, const void *), const void *data);
void GUI_SetLabelDesc(guiLabel *label, const LabelDesc *desc);
// Draws text in a box in a label style; a box width or height of 0 takes the text's size. A text
// wider than a fixed-width box is broken into lines at spaces when the lines fit the box height.
void GUI_DrawLabelHelper(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const char *str,
                         const LabelDesc *desc, bool is_selected);

guiObject *GUI_CreateRect(guiRect *rect, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                          const LabelDesc *desc);

guiObject *GUI_CreateImageOffset(guiImage *image, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                 uint16_t x_off, uint16_t y_off, const char *file,
                                 void (*CallBack)(guiObject *obj, int8_t press_type, const void *data),
                                 const void *cb_data);
void GUI_ChangeImage(guiImage *image, const char *file, uint16_t x_off, uint16_t y_off);
void GUI_ReplaceImage(guiImage *image, const char *file, uint16_t x_off, uint16_t y_off);

guiObject *GUI_CreateButton(guiButton *button, uint16_t x, uint16_t y, int type,
                            const char *(*strCallback)(guiObject *, const void *),
                            void (*CallBack)(guiObject *obj, const void *data), const void *cb_data);
guiObject *GUI_CreateButtonPlateText(guiButton *button, uint16_t x, uint16_t y, uint16_t width,
                                     uint16_t height, const LabelDesc *desc,
                                     const char *(*strCallback)(guiObject *, const void *),
                                     void (*CallBack)(guiObject *obj, const void *data), const void *cb_data);
void GUI_ButtonEnable(guiButton *button, bool enable);
bool GUI_IsButtonEnabled(const guiButton *button);

guiObject *GUI_CreateBarGraph(guiBarGraph *graph, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                              int16_t min, int16_t max, uint8_t direction, int32_t (*Callback)(void *data),
                              void *cb_data);

// ---- value selectors ---------------------------------------------------------------------------
guiObject *GUI_CreateTextSelectPlate(guiTextSelect *select, uint16_t x, uint16_t y, uint16_t width,
                                     uint16_t height, const LabelDesc *desc,
                                     void (*select_cb)(guiObject *obj, void *data),
                                     const char *(*value_cb)(guiObject *obj, int dir, void *data),
                                     void *cb_data);
guiObject *GUI_CreateTextSourcePlate(guiTextSelect *select, uint16_t x, uint16_t y, uint16_t width,
                                     uint16_t height, const LabelDesc *desc,
                                     void (*select_cb)(guiObject *obj, void *data),
                                     const char *(*value_cb)(guiObject *obj, int dir, void *data),
                                     void (*input_value_cb)(guiObject *obj, int src, void *data),
                                     void *cb_data);
void GUI_TextSelectEnable(guiTextSelect *select, bool enable);
bool GUI_IsTextSelectEnabled(const guiTextSelect *select);
void GUI_TextSelectEnablePress(guiTextSelect *select, bool enable);
// The navigation handler's entry: Right, Left and Enter touch the right arrow, the left arrow or
// the centre of the selector.
void GUI_PressTextSelect(guiObject *obj, uint32_t button, unsigned long_press);
// press_type: 0 press, > 0 long press, -1 release (no point). True when consumed.
bool GUI_TouchTextSelect(guiObject *obj, const guiPoint *point, int press_type);
// Steps value by step (big step when |dir| > 1) within min..max without wrapping; with step > 1
// the result snaps to a multiple of step. *changed tells whether the value moved.
int32_t GUI_TextSelectHelper(int32_t value, int32_t min, int32_t max, int dir, uint32_t shortstep,
                             uint32_t longstep, int *changed);

// ---- dialogs -----------------------------------------------------------------------------------
guiObject *GUI_CreateDialog(guiDialog *dialog, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                            const char *title, const char *(*string_cb)(guiObject *obj, const void *data),
                            void (*CallBack)(int result, const void *data), DialogType type,
                            const void *data);
void DialogClose(guiDialog *dialog, int result);

// ---- scrollables -------------------------------------------------------------------------------
guiObject *GUI_CreateScrollable(guiScrollable *scrollable, uint16_t x, uint16_t y, uint16_t width,
                                uint16_t height, uint8_t row_height, uint8_t item_count,
                                int (*row_cb)(int absrow, int relrow, int y, void *data),
                                guiObject *(*getobj_cb)(int relrow, int col, void *data),
                                int (*size_cb)(int absrow, void *data), void *data);
guiObject *GUI_GetScrollableObj(guiScrollable *scrollable, int row, int col);
int GUI_ScrollableGetObjRowOffset(guiScrollable *scrollable, guiObject *obj);
guiObject *GUI_ShowScrollableRowOffset(guiScrollable *scrollable, int row_idx);
guiObject *GUI_ShowScrollableRowCol(guiScrollable *scrollable, int absrow, int col);
int GUI_ScrollableCurrentRow(const guiScrollable *scrollable);
int GUI_ScrollableVisibleRows(const guiScrollable *scrollable);
guiObject *GUI_ScrollableGetNextSelectable(guiScrollable *scrollable, guiObject *obj);
guiObject *GUI_ScrollableGetPrevSelectable(guiScrollable *scrollable, guiObject *obj);
guiScrollable *GUI_FindScrollableParent(const guiObject *obj);
void GUI_DrawScrollable(guiObject *obj);
void GUI_RemoveScrollableObjs(guiScrollable *scrollable);

// ---- scroll bars -------------------------------------------------------------------------------
guiObject *GUI_CreateScrollbar(guiScrollbar *scrollbar, uint16_t x, uint16_t y, uint16_t height,
                               uint8_t num_items, guiObject *parent,
                               int (*press_cb)(guiObject *parent, uint8_t pos, int8_t direction, void *data),
                               void *data);
void GUI_SetScrollbar(guiScrollbar *scrollbar, uint8_t pos);
uint8_t GUI_GetScrollbarNumItems(const guiScrollbar *scrollbar);
void GUI_DrawScrollbar(guiObject *obj);
// press_type: 0 press, 1 long press, -1 release (no point). True when handled.
bool GUI_TouchScrollbar(guiObject *obj, const guiPoint *point, int press_type);

// ---- list boxes --------------------------------------------------------------------------------
guiObject *GUI_CreateListBoxPlateText(guiListbox *listbox, uint16_t x, uint16_t y, uint16_t width,
                                      uint16_t height, uint8_t item_count, int16_t selected,
                                      const LabelDesc *desc, uint32_t key_style,
                                      const char *(*string_cb)(uint8_t idx, void *data),
                                      void (*select_cb)(guiObject *obj, uint16_t selected, void *data),
                                      void (*longpress_cb)(guiObject *obj, uint16_t selected, void *data),
                                      void *data);
guiObject *GUI_CreateListBox(guiListbox *listbox, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                             uint8_t item_count, int16_t selected,
                             const char *(*string_cb)(uint8_t idx, void *data),
                             void (*select_cb)(guiObject *obj, uint16_t selected, void *data),
                             void (*longpress_cb)(guiObject *obj, uint16_t selected, void *data), void *data);
void GUI_ListBoxSelect(guiListbox *listbox, uint16_t selected);
void GUI_DrawListbox(guiObject *obj, uint8_t redraw_all);
bool GUI_TouchListbox(guiObject *obj, const guiPoint *point, int long_press);

// ---- XY graphs ---------------------------------------------------------------------------------
guiObject *GUI_CreateXYGraph(guiXYGraph *graph, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                             int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y, uint16_t gridx,
                             uint16_t gridy, int32_t (*curve_cb)(int32_t xval, void *data),
                             uint8_t (*point_cb)(int16_t *x, int16_t *y, uint8_t pos, void *data),
                             uint8_t (*touch_cb)(int16_t x, int16_t y, void *data), void *data);
void GUI_DrawXYGraph(guiXYGraph *graph);
// The screen column of an x value and the screen row of a y value.
int GUI_XYGraphColumn(const guiXYGraph *graph, int32_t value);
int GUI_XYGraphRow(const guiXYGraph *graph, int32_t value);
// Hands the values at a point to touch_cb (redrawing the graph when it answers nonzero); false
// without a touch callback.
bool GUI_TouchXYGraph(guiXYGraph *graph, const guiPoint *point, int long_press);

// ---- keyboard ----------------------------------------------------------------------------------
// Creates the keyboard over the whole screen; it takes every navigation button until it is
// removed. Exit and DONE call done_cb, which removes the keyboard.
guiObject *GUI_CreateKeyboard(guiKeyboard *keyboard, KeyboardLayout layout, char *text, int32_t max_size,
                              void (*done_cb)(guiObject *obj, int32_t *result), int32_t *result);
void GUI_DrawKeyboard(guiKeyboard *keyboard);
bool GUI_TouchKeyboard(guiKeyboard *keyboard, const guiPoint *point, int long_press);
