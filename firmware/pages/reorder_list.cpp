// The reorder list: a full-screen sub-screen on which the user moves, copies, inserts and removes
// the entries of a short numbered list, then hands the result back to the page that opened it.
#include <cstring>

#include "buttons.h"
#include "config/language.h"
#include "pages.h"

namespace {

// One static instance holds the whole state, so only one reorder list can be open at a time.
struct ReorderState {
    ReorderReturnCB return_cb;
    ReorderTextCB text_cb;
    // The caller's own buffer, edited in place: it must outlive the screen and have room for max
    // places.
    uint8_t *list;
    uint8_t count;    // entries in use
    uint8_t selected; // the highlighted entry
    uint8_t max;      // places in the list
    uint8_t copyto;   // the copy target
};
ReorderState rl;
ButtonAction action;

ReorderObjs &obj = gui_objs.reorder;

constexpr uint32_t mask(Button b) { return CHAN_ButtonMask(b); }

// The callback gets the stored value, not the place: an original entry's number counted from 1, 0
// for an unused place, or REORDER_INSERTED.
const char *entry_text(unsigned place) { return place < rl.max ? rl.text_cb(rl.list[place]) : ""; }

// Highlights an entry, scrolling the list box so that it is in view.
void highlight(unsigned entry) {
    // With 6 entries per page and cur_pos 0, entry 6 moves cur_pos to 1 and becomes the bottom
    // row; an entry already in view leaves the scroll position alone.
    guiListbox &lb = obj.list;
    if (entry < lb.cur_pos)
        lb.cur_pos = static_cast<uint8_t>(entry);
    else if (lb.entries_per_page && entry >= lb.cur_pos + lb.entries_per_page)
        lb.cur_pos = static_cast<uint8_t>(entry - lb.entries_per_page + 1);
    GUI_SetScrollbar(&lb.scrollbar, lb.cur_pos);
    GUI_ListBoxSelect(&lb, static_cast<uint16_t>(entry));
}

// The list box's selection callback: a place beyond the entries is refused.
void select_cb(guiObject *, uint16_t selected, void *) {
    if (selected >= rl.count) {
        obj.list.selected = rl.selected;
        obj.list.header.flags |= OBJ_DIRTY;
        return;
    }
    rl.selected = static_cast<uint8_t>(selected);
    // The target follows the highlight, so Copy To does nothing until another target is picked.
    rl.copyto = rl.selected;
    _GUI_Redraw(&obj.copy_target.header);
}

const char *list_text_cb(uint8_t idx, void *) { return entry_text(idx); }

const char *copy_value_cb(guiObject *, int dir, void *) {
    // The count test keeps the upper limit, count - 1, from going negative on an empty list; a dir
    // of 0 only fetches the text.
    if (dir && rl.count) {
        int changed;
        rl.copyto =
            static_cast<uint8_t>(GUI_TextSelectHelper(rl.copyto, 0, rl.count - 1, dir, 1, 5, &changed));
    }
    return entry_text(rl.copyto);
}

void move_up_cb(guiObject *, const void *) {
    const unsigned h = rl.selected;
    if (h == 0 || h >= rl.count) return;
    const uint8_t t = rl.list[h - 1];
    rl.list[h - 1] = rl.list[h];
    rl.list[h] = t;
    highlight(h - 1);
}

void move_down_cb(guiObject *, const void *) {
    const unsigned h = rl.selected;
    if (h + 1 >= rl.count) return;
    const uint8_t t = rl.list[h + 1];
    rl.list[h + 1] = rl.list[h];
    rl.list[h] = t;
    highlight(h + 1);
}

void copy_cb(guiObject *, const void *) {
    if (rl.selected == rl.copyto || rl.selected >= rl.count || rl.copyto >= rl.count) return;
    // The target's number is overwritten: 1, 2, 3 with the first copied to the third becomes 1, 2,
    // 1, and entry 3 is gone from the result.
    rl.list[rl.copyto] = rl.list[rl.selected];
    obj.list.header.flags |= OBJ_DIRTY;
}

// A new entry at the highlighted place; the highlight stays on the entry it was on.
void insert_cb(guiObject *, const void *) {
    const unsigned h = rl.selected;
    if (rl.count >= rl.max || h > rl.count) return;
    // Shifting starts at the end so that no entry is overwritten before it has moved: 1, 2, 3 with
    // h = 1 becomes 1, new, 2, 3.
    for (unsigned i = rl.count; i > h; i--)
        rl.list[i] = rl.list[i - 1];
    rl.list[h] = REORDER_INSERTED;
    rl.count++;
    // The count has to grow first, since select_cb refuses a place at or past it.
    highlight(h + 1);
}

void remove_cb(guiObject *, const void *) {
    unsigned h = rl.selected;
    if (rl.count < 2 || h >= rl.count) return;
    for (unsigned i = h; i + 1 < rl.count; i++)
        rl.list[i] = rl.list[i + 1];
    rl.list[rl.count - 1] = 0;
    rl.count--;
    // Removing the last of three leaves both count and h at 2, one past the end, so the highlight
    // steps back to 1.
    if (h == rl.count) h--;
    highlight(h);
}

// A null result means cancelled. The return callback runs last, once the button handler and the
// objects are gone, so that it can build its own page or open this list again.
void close(uint8_t *result) {
    BUTTON_UnregisterCallback(&action);
    PAGE_RemoveAllObjects();
    rl.return_cb(result);
}

void save_cb(guiObject *, const void *) { close(rl.list); }

unsigned reorder_action_cb(uint32_t buttons, uint8_t, void *) {
    if (buttons & mask(BUT_EXIT)) {
        // Exit does not restore the buffer, which keeps the numbering and any edits made so far;
        // the null is what tells the caller so.
        close(nullptr);
        return 1;
    }
    if ((buttons & (mask(BUT_LEFT) | mask(BUT_RIGHT))) && GUI_GetSelected() == &obj.copy_target.header) {
        copy_value_cb(nullptr, (buttons & mask(BUT_LEFT)) ? 1 : -1, nullptr);
        _GUI_Redraw(&obj.copy_target.header);
        return 1;
    }
    return 0; // the list box moves the highlight, the GUI walks and presses the buttons
}

} // namespace

void PAGE_ShowReorderList(uint8_t *list, uint8_t count, uint8_t selected, uint8_t max, ReorderTextCB text_cb,
                          ReorderReturnCB return_cb) {
    rl.return_cb = return_cb;
    rl.text_cb = text_cb;
    rl.list = list;
    rl.count = count;
    rl.selected = count == 0 ? 0 : selected < count ? selected : static_cast<uint8_t>(count - 1);
    rl.copyto = rl.selected;
    rl.max = max > count ? max : count;
    PAGE_RemoveAllObjects();
    PAGE_SetModal(1);
    // The caller's contents are replaced by place numbers, so the result tells where each entry
    // came from: count 3 and max 5 give 1, 2, 3, 0, 0.
    for (unsigned i = 0; i < rl.max; i++)
        list[i] = i < count ? static_cast<uint8_t>(i + 1) : 0;

    const LabelDesc &desc = Display.font[DEFAULT_FONT];
    const uint16_t L = static_cast<uint16_t>(PAGE_LineHeight());
    GUI_CreateButtonPlateText(&obj.up, 0, 0, 25, L, &desc, nullptr, move_up_cb, _tr("Up"));
    GUI_CreateButtonPlateText(&obj.down, 27, 0, 25, L, &desc, nullptr, move_down_cb, _tr("Dn"));
    GUI_CreateTextSelectPlate(&obj.copy_target, 0, L, 55, L, &desc, nullptr, copy_value_cb, nullptr);
    GUI_CreateButtonPlateText(&obj.copy, 0, static_cast<uint16_t>(2 * L), 55, L, &desc, nullptr, copy_cb,
                              _tr("Copy To"));
    uint16_t save_y = static_cast<uint16_t>(3 * L + 1);
    // This tests the parameter, not rl.max: a max of 0 means a list of fixed length, without + and
    // -, and Save moves up a line.
    if (max) {
        GUI_CreateButtonPlateText(&obj.insert, 0, static_cast<uint16_t>(3 * L), 25, L, &desc, nullptr,
                                  insert_cb, "+");
        GUI_CreateButtonPlateText(&obj.remove, 27, static_cast<uint16_t>(3 * L), 25, L, &desc, nullptr,
                                  remove_cb, "-");
        save_y = static_cast<uint16_t>(4 * L + 1);
    }
    GUI_CreateButtonPlateText(&obj.save, 0, save_y, 55, L, &desc, nullptr, save_cb, _tr("Save"));
    GUI_CreateListBoxPlateText(&obj.list, 58, 0, 69, LCD_HEIGHT, rl.max, rl.selected, &desc, 1, list_text_cb,
                               select_cb, nullptr, nullptr);
    GUI_SetSelectable(&obj.list.header, false);
    GUI_SetSelected(&obj.up.header);

    PAGE_SetActionCB(nullptr);
    BUTTON_RegisterCallback(&action,
                            mask(BUT_LEFT) | mask(BUT_RIGHT) | mask(BUT_UP) | mask(BUT_DOWN) |
                                mask(BUT_ENTER) | mask(BUT_EXIT),
                            BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY, reorder_action_cb, nullptr);
}
