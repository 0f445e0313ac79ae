// What the object core needs of each widget type: one constant class record per type, and the
// core's helpers the widgets call.
#pragma once
#include "gui.h"

struct GuiClass {
    void (*draw)(guiObject *obj); // draws the object in its box
    // A simulated touch at a point (long_press 0 press, 1 long press): -1 when the object takes no
    // touches (the search goes on), 0 when it takes the point but does not act, 1 when it acts.
    int (*touch)(guiObject *obj, const guiPoint *point, int long_press);
    void (*release)(guiObject *obj); // the end of a touch
    void (*remove)(guiObject *obj);  // clean-up before the object leaves the list
};

extern const GuiClass GUI_BUTTON_CLASS, GUI_LABEL_CLASS, GUI_IMAGE_CLASS, GUI_DIALOG_CLASS,
    GUI_BARGRAPH_CLASS, GUI_TEXTSELECT_CLASS, GUI_LISTBOX_CLASS, GUI_SCROLLBAR_CLASS, GUI_SCROLLABLE_CLASS,
    GUI_RECT_CLASS, GUI_XYGRAPH_CLASS, GUI_KEYBOARD_CLASS;

// Sets the box and type of a record the caller has cleared and links it at the tail of the
// object list, used and dirty.
void GUI_LinkObject(guiObject *obj, GUIType type, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
// The touch search from `start` (none: the modal object or the head).
bool _GUI_CheckTouch(const guiPoint *point, int long_press, guiObject *start);
// The incremental refresh of one list from `start` (none: the modal object or the head).
void _GUI_RefreshScreen(guiObject *start);
// Whether the point lies in the box (its left and top edge included, the far edges excluded).
bool GUI_InBox(const guiBox *box, const guiPoint *point);
// The font of a descriptor: its own, or the display's default label font.
uint8_t GUI_DescFont(const LabelDesc *desc);
// Breaks text that is wider than `width` into lines at spaces (into a static buffer) when the
// result is no taller than `height` (0: any height); returns the text to print and its size.
const char *GUI_WrapText(const char *text, uint16_t width, uint16_t height, uint16_t *text_w,
                         uint16_t *text_h);
