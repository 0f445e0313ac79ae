// The object core: the object list, incremental redraw, the selection and its walk, and the
// navigation and modal button handlers with their simulated touches.
#include "gui.h"

#include "gui_class.h"
#include "target.h"
#include "lcd/lcd.h"

guiObject *objHEAD;
guiObject *objSELECTED;
guiObject *objTOUCHED;
guiObject *objDIALOG;
guiObject *objModalButton;
// 0 redraws just what is dirty; 1 asks for a full redraw, which is dropped while a dialog is open;
// 2 redraws the whole screen even then.
uint8_t FullRedraw;

namespace {

void (*select_notify)(guiObject *obj);
ButtonAction button_action;
ButtonAction button_modalaction;
bool dialog_drawn; // a dialog has been drawn and is still on the screen
guiBox dialog_box; // the box of the last dialog drawn

// The class record of each type.
const GuiClass *const CLASSES[GUI_TYPE_COUNT] = {
    nullptr,               // None
    &GUI_BUTTON_CLASS,     // Button
    &GUI_LABEL_CLASS,      // Label
    &GUI_IMAGE_CLASS,      // Image
    nullptr,               // 4 unused
    nullptr,               // 5 unused
    &GUI_DIALOG_CLASS,     // Dialog
    &GUI_XYGRAPH_CLASS,    // XYGraph
    &GUI_BARGRAPH_CLASS,   // BarGraph
    &GUI_TEXTSELECT_CLASS, // TextSelect
    &GUI_LISTBOX_CLASS,    // Listbox
    &GUI_KEYBOARD_CLASS,   // Keyboard
    &GUI_SCROLLBAR_CLASS,  // Scrollbar
    &GUI_SCROLLABLE_CLASS, // Scrollable
    &GUI_RECT_CLASS,       // Rect
};

// Gives null for an unused type or a number past the table, so callers test the record as well as
// the function they want from it.
const GuiClass *class_of(const guiObject *obj) {
    const auto t = static_cast<uint32_t>(obj->Type);
    return t < GUI_TYPE_COUNT ? CLASSES[t] : nullptr;
}

bool hidden(const guiObject *obj) { return obj->flags & OBJ_HIDDEN; }
bool dirty(const guiObject *obj) { return obj->flags & OBJ_DIRTY; }
bool selectable_shown(const guiObject *obj) { return (obj->flags & OBJ_SELECTABLE) && !hidden(obj); }
bool is_scrollable(const guiObject *obj) { return obj->Type == GUIType::Scrollable; }
guiScrollable *as_scrollable(guiObject *obj) { return reinterpret_cast<guiScrollable *>(obj); }

bool overlaps(const guiBox &a, const guiBox &b) {
    // Boxes whose edges touch count as overlapping.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

void clear_box(const guiObject *obj) {
    GUI_DrawBackground(obj->box.x, obj->box.y, obj->box.width, obj->box.height);
}

// Takes obj out of the list starting at *head; true when it was there.
bool unlink_from(guiObject **head, guiObject *obj) {
    // p points at the link that leads to the object, first the head itself, so removing the first
    // object needs no special case.
    for (guiObject **p = head; *p; p = &(*p)->next)
        if (*p == obj) {
            *p = obj->next;
            // The cleared link keeps a removed object from leading back into the list it has left.
            obj->next = nullptr;
            return true;
        }
    return false;
}

// The start of walks and refreshes: the modal object, or the head.
guiObject *walk_start() {
    // Starting at the modal object leaves out whatever was linked before it, which is how the
    // objects under a dialog are kept from touches and selection.
    guiObject *modal = GUI_IsModal();
    return modal ? modal : objHEAD;
}

void draw_list_all(guiObject *head) {
    for (guiObject *obj = head; obj; obj = obj->next) {
        if (hidden(obj))
            obj->flags &= ~OBJ_DIRTY;
        else
            GUI_DrawObject(obj);
    }
}

void mark_dirty_list(guiObject *head) {
    for (guiObject *obj = head; obj; obj = obj->next) {
        if (hidden(obj)) {
            // A hidden object that stayed dirty would have its box cleared at the next refresh, so
            // the mark is dropped instead.
            obj->flags &= ~OBJ_DIRTY;
            continue;
        }
        obj->flags |= OBJ_DIRTY;
        // Rows live in their scrollable's own list, which the walk over the main list does not
        // reach.
        if (is_scrollable(obj)) mark_dirty_list(as_scrollable(obj)->head);
    }
}

// Entering a scrollable with the selection walk gives its first (or last) selectable child, or
// the scrollable itself when it has none.
guiObject *enter_scrollable(guiObject *obj, bool forward) {
    if (!is_scrollable(obj)) return obj;
    guiObject *child = forward ? GUI_ScrollableGetNextSelectable(as_scrollable(obj), nullptr)
                               : GUI_ScrollableGetPrevSelectable(as_scrollable(obj), nullptr);
    return child ? child : obj;
}

// The container that a walk from `current` asks first: the scrollable holding it, or the
// scrollable itself when it is the selection (a list without selectable rows).
guiScrollable *container_of(guiObject *current, guiObject **child) {
    if (current->flags & OBJ_IN_SCROLLABLE) {
        *child = current;
        return GUI_FindScrollableParent(current);
    }
    *child = nullptr;
    // A null child tells the container's search to start from its first or last row.
    return is_scrollable(current) ? as_scrollable(current) : nullptr;
}

unsigned handle_buttons(uint32_t buttons, uint8_t flags, void *);
unsigned handle_modal(uint32_t buttons, uint8_t flags, void *);

constexpr uint32_t mask(Button b) { return CHAN_ButtonMask(b); }
constexpr uint32_t NAV_MASK =
    mask(BUT_LEFT) | mask(BUT_RIGHT) | mask(BUT_DOWN) | mask(BUT_UP) | mask(BUT_ENTER) | mask(BUT_EXIT);
// One bit per button: 8 buttons would give 0xFF. The count has to stay below 32, the width of the
// shifted value.
constexpr uint32_t ALL_BUTTONS = (1u << NUM_TX_BUTTONS) - 1;
constexpr uint8_t HANDLER_FLAGS = BUTTON_PRIORITY | BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS;

} // namespace

// ---- lifetime ----------------------------------------------------------------------------------

void GUI_LinkObject(guiObject *obj, GUIType type, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    obj->box = {x, y, w, h};
    obj->Type = type;
    obj->next = nullptr;
    // The flags are added to those already there, because creators set theirs (selectable,
    // transparent, modal) before linking. The object must not be in a list already, since its link
    // was just cleared and the rest of that list would be lost.
    obj->flags |= OBJ_USED | OBJ_DIRTY;
    guiObject **p = &objHEAD;
    // New objects go to the end, so they are drawn after, and thus over, the older ones.
    while (*p)
        p = &(*p)->next;
    *p = obj;
}

void GUI_RemoveObj(guiObject *obj) {
    if (!obj) return;
    const bool was_dialog = obj->Type == GUIType::Dialog;
    // The type's own clean-up runs first, while the object is still linked; a dialog needs its
    // next pointer to find its buttons.
    if (const GuiClass *c = class_of(obj); c && c->remove) c->remove(obj);
    if (objTOUCHED == obj) objTOUCHED = nullptr;
    // The pointer is cleared directly, so the selection callback is not told about this loss.
    if (objSELECTED == obj) objSELECTED = nullptr;
    obj->flags &= ~OBJ_USED;
    // A row object removed on its own leaves its scrollable's list, not the main one.
    if (!unlink_from(&objHEAD, obj) && (obj->flags & OBJ_IN_SCROLLABLE)) {
        if (guiScrollable *parent = GUI_FindScrollableParent(obj)) unlink_from(&parent->head, obj);
    }
    // A closed dialog needs no full redraw: the refresh restores just the box it covered. This
    // also overrides the 1 that the removal of its buttons has set. An empty list asks for 2, so
    // the screen is cleared.
    FullRedraw = was_dialog ? 0 : objHEAD ? 1 : 2;
}

void GUI_RemoveAllObjects() {
    while (objHEAD)
        GUI_RemoveObj(objHEAD);
    FullRedraw = 2;
}

void GUI_RemoveHierObjects(guiObject *obj) {
    guiObject *p = objHEAD;
    while (p && p != obj)
        p = p->next;
    // An object outside the main list, such as a row of a scrollable, leaves everything untouched.
    if (!p) return;
    // Remove from the tail back to obj, so that every removal unlinks the last object.
    while (obj->flags & OBJ_USED) {
        guiObject *last = obj;
        while (last->next)
            last = last->next;
        GUI_RemoveObj(last);
    }
    FullRedraw = 1;
}

bool GUI_IsEmpty() { return objHEAD == nullptr; }

// ---- state of one object -----------------------------------------------------------------------

void GUI_SetHidden(guiObject *obj, bool hide) {
    if (hide == hidden(obj)) return;
    if (hide)
        obj->flags |= OBJ_HIDDEN;
    else
        obj->flags &= ~OBJ_HIDDEN;
    // Both directions need the mark: a hidden dirty object has its box cleared once by the
    // refresh, a shown one is drawn.
    obj->flags |= OBJ_DIRTY;
}

void _GUI_Redraw(guiObject *obj) { obj->flags |= OBJ_DIRTY; }
bool GUI_ObjectNeedsRedraw(const guiObject *obj) { return dirty(obj); }
bool GUI_IsSelectable(const guiObject *obj) { return obj->flags & OBJ_SELECTABLE; }

void GUI_GetSize(const guiObject *obj, int *width, int *height) {
    *width = obj->box.width;
    *height = obj->box.height;
}

void GUI_SetSelectable(guiObject *obj, bool selectable) {
    if (selectable) {
        obj->flags |= OBJ_SELECTABLE;
        return;
    }
    obj->flags &= ~OBJ_SELECTABLE;
    // An object that can no longer be selected must not stay the selection, and it is drawn again
    // without its highlight.
    if (obj == objSELECTED) {
        objSELECTED = nullptr;
        obj->flags |= OBJ_DIRTY;
    }
}

// ---- selection ---------------------------------------------------------------------------------

guiObject *GUI_GetSelected() { return objSELECTED; }

void GUI_SetSelected(guiObject *obj) {
    // Null is ignored, so this cannot clear the selection; the code that does so sets objSELECTED
    // itself.
    if (!obj || obj == objSELECTED) return;
    // Objects look at objSELECTED while drawing, so the old selection has to be drawn again as
    // well as the new one.
    if (objSELECTED) objSELECTED->flags |= OBJ_DIRTY;
    objSELECTED = obj;
    if (select_notify) select_notify(obj);
    obj->flags |= OBJ_DIRTY;
}

void GUI_SelectionNotify(void (*notify)(guiObject *obj)) { select_notify = notify; }

void GUI_Select1stSelectableObj() {
    for (guiObject *obj = objHEAD; obj; obj = obj->next)
        if (obj->flags & OBJ_SELECTABLE) {
            GUI_SetSelected(obj);
            return;
        }
}

guiObject *GUI_IsModal() {
    // An open dialog comes before any other modal object. Without one, the first shown modal
    // object in list order counts.
    if (objDIALOG) return objDIALOG;
    for (guiObject *obj = objHEAD; obj; obj = obj->next)
        if ((obj->flags & (OBJ_USED | OBJ_MODAL)) == (OBJ_USED | OBJ_MODAL) && !hidden(obj)) return obj;
    return nullptr;
}

guiObject *GUI_GetNextSelectable(guiObject *current) {
    if (!objHEAD) return nullptr;
    if (current) {
        guiObject *child;
        if (guiScrollable *parent = container_of(current, &child)) {
            if (guiObject *next = GUI_ScrollableGetNextSelectable(parent, child)) return next;
            // Past the last row the walk goes on after the scrollable itself, because a row has no
            // place in the main list.
            current = &parent->header;
        }
    }
    guiObject *begin = walk_start();
    for (guiObject *obj = current ? current->next : begin; obj; obj = obj->next)
        if (selectable_shown(obj)) return enter_scrollable(obj, true);
    // From the last of A, B, C this gives A. When current is the sole choice the wrap comes back
    // to it, so callers compare the result with the selection.
    if (current) // wrap around
        for (guiObject *obj = begin; obj; obj = obj->next)
            if (selectable_shown(obj)) return enter_scrollable(obj, true);
    return nullptr;
}

// The links run forwards only, so one pass remembers the last candidate seen before current. Among
// A, B, C this gives A from B, wraps to C from A, and gives C when there is no current object.
guiObject *GUI_GetPrevSelectable(guiObject *current) {
    if (current) {
        guiObject *child;
        if (guiScrollable *parent = container_of(current, &child)) {
            if (guiObject *prev = GUI_ScrollableGetPrevSelectable(parent, child)) return prev;
            current = &parent->header;
        }
    }
    guiObject *last = nullptr;
    bool found = false;
    for (guiObject *obj = walk_start(); obj; obj = obj->next) {
        if (obj == current) {
            found = true;
            break;
        }
        if (selectable_shown(obj)) last = obj;
    }
    if (!last && found) // wrap around
        for (guiObject *obj = current->next; obj; obj = obj->next)
            if (selectable_shown(obj)) last = obj;
    if (!last) last = current;
    return last ? enter_scrollable(last, false) : nullptr;
}

// ---- drawing -----------------------------------------------------------------------------------

void GUI_DrawBackground(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    if (!w || !h) return;
    // During a full redraw the screen is cleared once; objects do not clear their own boxes.
    if (FullRedraw && !(x == 0 && y == 0 && w == LCD_WIDTH && h == LCD_HEIGHT)) return;
    // The inside of an open dialog is plain background too, so both cases fill with background.
    LCD_FillRect(x, y, w, h, 0);
}

void GUI_DrawImageHelper(uint16_t x, uint16_t y, const ImageProps *gimg, uint8_t idx) {
    // The pictures of one file are stacked downwards: with a height of 32 and y_off 0, index 2
    // starts at row 64.
    LCD_DrawWindowedImageFromFile(x, y, gimg->file, gimg->width, gimg->height, gimg->x_off,
                                  gimg->y_off + idx * gimg->height);
}

void GUI_DrawObject(guiObject *obj) {
    if (const GuiClass *c = class_of(obj); c && c->draw) c->draw(obj);
    // The mark is cleared after the drawing, so one set on this object by its own draw function is
    // lost.
    obj->flags &= ~OBJ_DIRTY;
}

void GUI_DrawObjects() { draw_list_all(objHEAD); }

// This just sets marks; the drawing happens at the next refresh.
void GUI_RedrawAllObjects() { mark_dirty_list(objHEAD); }

// Runs in steps whose order matters: a pending full redraw, the area of a closed dialog, boxes of
// hidden objects, then the dirty objects. It calls itself for the rows of a scrollable, with start
// as their first row; null means the main list.
void _GUI_RefreshScreen(guiObject *start) {
    guiObject *modal = GUI_IsModal();
    if (FullRedraw) {
        if (objDIALOG && FullRedraw != 2) {
            // Objects under an open dialog would be painted over it, so the request is dropped and
            // the refresh goes on with the dirty objects.
            FullRedraw = 0;
        } else {
            dialog_drawn = false;
            GUI_DrawBackground(0, 0, LCD_WIDTH, LCD_HEIGHT);
            // The value stays nonzero during the loop, which makes GUI_DrawBackground skip the
            // objects' own boxes on the freshly cleared screen.
            FullRedraw = 1;
            for (guiObject *obj = objHEAD; obj; obj = obj->next) {
                if (hidden(obj)) {
                    obj->flags &= ~OBJ_DIRTY;
                    continue;
                }
                if (obj->Type == GUIType::Dialog) {
                    dialog_drawn = true;
                    dialog_box = obj->box;
                    // The screen was cleared under it: draw its frame again, not only its text.
                    guiBox &text = reinterpret_cast<guiDialog *>(obj)->txtbox;
                    text.width = text.height = 0;
                }
                GUI_DrawObject(obj);
            }
            FullRedraw = 0;
            return;
        }
    }
    // The dialog has gone since the last drawing. FullRedraw is 0 by now, so the fill below takes
    // effect, and what lay under the box is marked for the loops further down. Labels are marked
    // wherever they are.
    if (dialog_drawn && !objDIALOG) {
        dialog_drawn = false;
        GUI_DrawBackground(dialog_box.x, dialog_box.y, dialog_box.width, dialog_box.height);
        for (guiObject *obj = objHEAD; obj; obj = obj->next)
            if (!hidden(obj) && (obj->Type == GUIType::Label || overlaps(obj->box, dialog_box)))
                obj->flags |= OBJ_DIRTY;
    }
    guiObject *first = start ? start : modal ? modal : objHEAD;
    // Hidden boxes are cleared in a pass of their own before anything is drawn, or the clearing
    // could wipe a neighbour drawn just before.
    for (guiObject *obj = first; obj; obj = obj->next)
        if (hidden(obj) && dirty(obj)) {
            clear_box(obj);
            obj->flags &= ~OBJ_DIRTY;
        }
    for (guiObject *obj = first; obj; obj = obj->next) {
        if (hidden(obj)) continue;
        // A scrollable with rows is refreshed through them and its own draw function is not called
        // here. An empty one takes the ordinary path below; passing its null head as start would
        // refresh the main list again.
        if (is_scrollable(obj) && as_scrollable(obj)->head) {
            guiScrollable *s = as_scrollable(obj);
            if (dirty(obj)) {
                // Clearing the box wipes every row, so every row is drawn again.
                clear_box(obj);
                obj->flags &= ~OBJ_DIRTY;
                mark_dirty_list(s->head);
            }
            _GUI_RefreshScreen(s->head);
            continue;
        }
        if (!dirty(obj)) continue;
        if (obj->flags & OBJ_TRANSPARENT) clear_box(obj);
        if (obj->Type == GUIType::Dialog) {
            dialog_drawn = true;
            // The box is copied because the dialog object may be gone or reused when its area has
            // to be restored.
            dialog_box = obj->box;
        }
        GUI_DrawObject(obj);
    }
}

void GUI_RefreshScreen() {
    _GUI_RefreshScreen(nullptr);
    LCD_ForceUpdate();
}

void GUI_DrawScreen() {
    // 2 rather than 1, so that the screen is repainted even while a dialog is open.
    FullRedraw = 2;
    GUI_RefreshScreen();
}

// ---- touches -----------------------------------------------------------------------------------

bool GUI_InBox(const guiBox *box, const guiPoint *pt) {
    // The right and bottom edges are outside: x 10 with width 5 takes 10..14. The separate test
    // for equality lets a box of width 0 still take its first column.
    return (pt->x == box->x || (pt->x > box->x && pt->x < box->x + box->width)) &&
           (pt->y == box->y || (pt->y > box->y && pt->y < box->y + box->height));
}

bool _GUI_CheckTouch(const guiPoint *point, int long_press, guiObject *start) {
    for (guiObject *obj = start ? start : walk_start(); obj; obj = obj->next) {
        // The keyboard owns the whole screen: its box is empty, yet it takes every point.
        if (hidden(obj) || (obj->Type != GUIType::Keyboard && !GUI_InBox(&obj->box, point))) continue;
        const GuiClass *c = class_of(obj);
        if (!c || !c->touch) continue;
        // While one object is held, a different one under the point ends the search. Scrollables
        // are let through because the held object may be one of their rows.
        if (objTOUCHED && objTOUCHED != obj && !is_scrollable(obj)) return false;
        const int r = c->touch(obj, point, long_press);
        // A negative answer passes the point on to the next object, 0 ends the search as not
        // taken, and a positive one ends it as taken.
        if (r >= 0) return r > 0;
    }
    return false;
}

bool GUI_CheckTouch(const guiPoint *point, int long_press) {
    return _GUI_CheckTouch(point, long_press, nullptr);
}

void GUI_TouchRelease() {
    guiObject *obj = objTOUCHED;
    if (!obj) return;
    // The release function may remove the object, a dialog button for example, so obj is not used
    // after this call.
    if (const GuiClass *c = class_of(obj); c && c->release) c->release(obj);
    objTOUCHED = nullptr;
}

// ---- input -------------------------------------------------------------------------------------

void GUI_HandleButtons(int enable) {
    if (enable)
        BUTTON_RegisterCallback(&button_action, NAV_MASK, HANDLER_FLAGS, handle_buttons, nullptr);
    else
        BUTTON_UnregisterCallback(&button_action);
}

void GUI_HandleModalButtons(int enable) {
    if (enable)
        BUTTON_RegisterCallback(&button_modalaction, ALL_BUTTONS, HANDLER_FLAGS, handle_modal, nullptr);
    else
        BUTTON_UnregisterCallback(&button_modalaction);
}

void GUI_HandleInput(int source) {
    guiObject *obj = objSELECTED;
    if (!obj || obj->Type != GUIType::TextSelect) return;
    auto *select = reinterpret_cast<guiTextSelect *>(obj);
    if (!select->InputValueCB) return;
    select->InputValueCB(obj, source, select->cb_data);
    obj->flags |= OBJ_DIRTY;
}

namespace {

unsigned handle_buttons(uint32_t buttons, uint8_t flags, void *) {
    // A nonzero return takes the button event. While something is modal, presses that have no use
    // here are taken too, so they go no further.
    const bool modal = GUI_IsModal() != nullptr;
    auto is = [buttons](Button b) { return (buttons & mask(b)) != 0; };
    if (flags & (BUTTON_PRESS | BUTTON_LONGPRESS)) {
        const bool long_press = flags & BUTTON_LONGPRESS;
        if (!objHEAD) return modal;
        // Navigation acts on the release, so its press is taken; held, it repeats nothing.
        if (is(BUT_DOWN) || is(BUT_UP) || is(BUT_EXIT)) return long_press ? modal : 1;
        if (is(BUT_ENTER) && long_press) return modal;
        guiObject *sel = objSELECTED;
        if (!sel) return modal;
        const bool textsel = sel->Type == GUIType::TextSelect;
        if (is(BUT_ENTER)) {
            // Another object is already held, so Enter is taken without pressing a second one.
            if (objTOUCHED && objTOUCHED != sel) return 1;
            if (textsel) {
                GUI_PressTextSelect(sel, BUT_ENTER, 0);
                // Marking it as touched lets the release of the button end the press through
                // GUI_TouchRelease, just as lifting a finger would.
                objTOUCHED = sel;
            } else {
                // Other objects get a simulated touch at the middle of their box: x 20 with width
                // 60 gives 50. It goes through the ordinary search, so a modal object limits it as
                // well.
                const guiPoint centre = {static_cast<uint16_t>(sel->box.x + sel->box.width / 2),
                                         static_cast<uint16_t>(sel->box.y + sel->box.height / 2)};
                _GUI_CheckTouch(&centre, 0, nullptr);
            }
            return 1;
        }
        if (is(BUT_LEFT) || is(BUT_RIGHT)) {
            // Left and Right change text selections alone, and just when nothing else is held. A
            // long press is passed on, so holding the button reaches the object too.
            if (textsel && (!objTOUCHED || objTOUCHED == sel)) {
                GUI_PressTextSelect(sel, is(BUT_RIGHT) ? BUT_RIGHT : BUT_LEFT, long_press);
                objTOUCHED = sel;
            }
            return 1;
        }
        return modal;
    }
    // Releases.
    if (objSELECTED && objSELECTED == objTOUCHED &&
        (buttons & (mask(BUT_LEFT) | mask(BUT_RIGHT) | mask(BUT_ENTER)))) {
        GUI_TouchRelease();
        return 1;
    }
    // A button that was held long does not move the selection when it is let go.
    if (flags & BUTTON_HAD_LONGPRESS) return 1;
    guiObject *sel = objSELECTED;
    // With nothing selected Up acts like Down, so both begin at the first selectable object.
    if (is(BUT_DOWN) || (is(BUT_UP) && !sel)) {
        guiObject *next = GUI_GetNextSelectable(sel);
        if (next && next != objSELECTED) GUI_SetSelected(next);
    } else if (is(BUT_UP)) {
        guiObject *prev = GUI_GetPrevSelectable(sel);
        if (prev && prev != objSELECTED) GUI_SetSelected(prev);
    } else if (is(BUT_EXIT) && sel) {
        if (objDIALOG) {
            DialogClose(reinterpret_cast<guiDialog *>(objDIALOG), 0);
        } else {
            sel->flags |= OBJ_DIRTY;
            // Set directly because GUI_SetSelected ignores null; the callback is then told with a
            // null object.
            objSELECTED = nullptr;
            if (select_notify) select_notify(nullptr);
        }
    }
    return 1;
}

// While a dialog is open: Exit presses its default button, Enter the selected object (or the
// default button); other buttons go on to the navigation handler and the trims.
unsigned handle_modal(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & mask(BUT_EXIT)) {
        // Pointing objTOUCHED at the button and releasing it runs its callback without a touch
        // before. A dialog without buttons leaves this null, and GUI_TouchRelease then does
        // nothing.
        objTOUCHED = objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    if (buttons & mask(BUT_ENTER)) {
        objTOUCHED = objSELECTED ? objSELECTED : objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    return 0;
}

} // namespace
