// Scroll bars: a 4-pixel column at the right of a list with a thumb at the list's position.
#include <cstring>

#include "gui_class.h"
#include "lcd/lcd.h"

namespace {

constexpr uint16_t LIT = 0xFFFF;
// Each released code is twice its pressed code. HELD is added on top of a pressed code once a long
// press has arrived.
constexpr uint8_t UP_PRESSED = 1, UP_RELEASED = 2, DOWN_PRESSED = 4, DOWN_RELEASED = 8, HELD = 0x80;

guiScrollbar *as_bar(guiObject *obj) { return reinterpret_cast<guiScrollbar *>(obj); }

int touch_scrollbar(guiObject *obj, const guiPoint *point, int long_press) {
    objTOUCHED = obj;
    return GUI_TouchScrollbar(obj, point, long_press) ? 1 : 0;
}

void release_scrollbar(guiObject *obj) { GUI_TouchScrollbar(obj, nullptr, -1); }

// Asks the owner to move; a non-negative answer becomes the position. Whether it moved.
bool ask(guiScrollbar *bar, int8_t direction) {
    // The direction is -1 or 1 for a short press and -2 or 2 for a long one. A negative answer
    // leaves the position alone.
    if (!bar->callback) return false;
    const int pos = bar->callback(bar->parent, bar->cur_pos, direction, bar->cb_data);
    if (pos < 0) return false;
    const bool moved = pos != bar->cur_pos;
    bar->cur_pos = static_cast<uint8_t>(pos);
    return moved;
}

} // namespace

const GuiClass GUI_SCROLLBAR_CLASS = {GUI_DrawScrollbar, touch_scrollbar, release_scrollbar, nullptr};

guiObject *GUI_CreateScrollbar(guiScrollbar *scrollbar, uint16_t x, uint16_t y, uint16_t height,
                               uint8_t num_items, guiObject *parent,
                               int (*press_cb)(guiObject *, uint8_t, int8_t, void *), void *data) {
    memset(scrollbar, 0, sizeof(*scrollbar));
    // This equals UP_RELEASED | DOWN_RELEASED, so a release that comes before any press matches no
    // pressed code and does nothing.
    scrollbar->state = 10;
    scrollbar->num_items = num_items;
    scrollbar->parent = parent;
    scrollbar->callback = press_cb;
    scrollbar->cb_data = data;
    GUI_LinkObject(&scrollbar->header, GUIType::Scrollbar, x, y, 4, height);
    return &scrollbar->header;
}

void GUI_SetScrollbar(guiScrollbar *scrollbar, uint8_t pos) {
    // Skipping an unchanged position avoids a needless redraw.
    if (scrollbar->cur_pos == pos) return;
    scrollbar->cur_pos = pos;
    scrollbar->header.flags |= OBJ_DIRTY;
}

uint8_t GUI_GetScrollbarNumItems(const guiScrollbar *scrollbar) { return scrollbar->num_items; }

void GUI_DrawScrollbar(guiObject *obj) {
    guiScrollbar *bar = as_bar(obj);
    // With one item there is nowhere to move, and the thumb formula would divide by zero.
    if (bar->num_items < 2) return;
    const guiBox &b = obj->box;
    GUI_DrawBackground(b.x, b.y, b.width, b.height);
    LCD_DrawRect(b.x, b.y, b.width, b.height, LIT);
    const unsigned pos = bar->cur_pos < bar->num_items ? bar->cur_pos : bar->num_items - 1;
    // The 6-pixel thumb travels height - 6 pixels, staying inside the bar. At height 100 with 11
    // items, position 5 puts it at 5 * 94 / 10 = 47.
    LCD_FillRect(b.x, b.y + pos * (b.height - 6) / (bar->num_items - 1), 4, 6, LIT);
}

bool GUI_TouchScrollbar(guiObject *obj, const guiPoint *point, int press_type) {
    guiScrollbar *bar = as_bar(obj);
    // On release point is null, so this branch must finish before the box tests. A short press
    // takes its single step here; a held one has already moved.
    if (press_type < 0) {
        const uint8_t state = bar->state;
        if (state & HELD) {
            bar->state = (state & 0x7F) == UP_PRESSED ? UP_RELEASED : DOWN_RELEASED;
        } else if (state == UP_PRESSED || state == DOWN_PRESSED) {
            ask(bar, state == UP_PRESSED ? -1 : 1);
            bar->state = state == UP_PRESSED ? UP_RELEASED : DOWN_RELEASED;
        } else {
            return false;
        }
        obj->flags |= OBJ_DIRTY;
        return true;
    }
    if (bar->num_items < 2) return false;
    const guiBox &b = obj->box;
    // The border between the halves follows the middle of the thumb: with height 100, 11 items and
    // position 5 it is 5 * 88 / 10 + 6 = 50, for a thumb that starts at 47.
    const uint16_t u = bar->cur_pos * (b.height - 12) / (bar->num_items - 1) + 6;
    const guiBox upper = {b.x, b.y, 4, u};
    const guiBox lower = {b.x, static_cast<uint16_t>(b.y + u), 4, static_cast<uint16_t>(b.height - u)};
    const bool in_upper = GUI_InBox(&upper, point);
    if (!in_upper && !GUI_InBox(&lower, point)) return false;
    if (press_type == 0) {
        bar->state = in_upper ? UP_PRESSED : DOWN_PRESSED;
        obj->flags |= OBJ_DIRTY;
        return true;
    }
    // Set before the owner is asked, so the release adds no single step even when the owner did
    // not move.
    bar->state |= HELD;
    if (!ask(bar, in_upper ? -2 : 2)) return false;
    obj->flags |= OBJ_DIRTY;
    return true;
}
