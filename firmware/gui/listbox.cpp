// List boxes: a list of text entries with one highlighted entry, moved by the list box's own
// button handler, and a scroll bar beside it.
#include <cstring>

#include "gui_class.h"
#include "lcd/lcd.h"

namespace {

// Keeps a highlighted entry (selected) and the first entry shown (cur_pos), and draws one page of
// texts fetched from string_cb. Buttons, touches and the scroll bar change these two values and
// mark the box dirty, and the next draw reads them. Creation fixes the page size from the font
// height, places the page around the initial selection, and registers the button handler. The
// scroll bar is a separate object stored inside the list box's record, so the record must stay in
// place while either is linked.
guiListbox *as_listbox(guiObject *obj) { return reinterpret_cast<guiListbox *>(obj); }

void notify_select(guiListbox *lb) {
    if (lb->select_cb) lb->select_cb(&lb->header, static_cast<uint16_t>(lb->selected), lb->cb_data);
}

// The scroll bar's callback: moves the first entry shown by one entry or one page.
int scroll_cb(guiObject *parent, uint8_t, int8_t direction, void *) {
    guiListbox *lb = as_listbox(parent);
    const int page = lb->entries_per_page;
    if (direction > 0) {
        // A direction of 1 moves one entry and a larger one a whole page. The last page stays
        // full: with 20 entries, 6 per page and cur_pos 12, a page step gives 18, cut to 14.
        const int step = direction > 1 ? page : 1;
        int pos = lb->cur_pos + step;
        if (pos > lb->item_count - page) pos = lb->item_count - page;
        if (pos < 0) pos = 0;
        if (pos != lb->cur_pos) {
            lb->cur_pos = static_cast<uint8_t>(pos);
            // The highlight is pulled along to the first line shown, so scrolling does not leave
            // it above the page.
            if (lb->selected < pos) lb->selected = static_cast<int16_t>(pos);
            lb->header.flags |= OBJ_DIRTY;
        }
    } else if (direction < 0) {
        const int step = direction < -1 ? page : 1;
        int pos = lb->cur_pos - step;
        if (pos < 0) pos = 0;
        if (pos != lb->cur_pos) {
            lb->cur_pos = static_cast<uint8_t>(pos);
            // Scrolling back pulls the highlight up to the last line shown: with 6 per page and a
            // new position of 4, entry 12 becomes entry 9.
            if (lb->selected >= pos + page) lb->selected = static_cast<int16_t>(pos + page - 1);
            lb->header.flags |= OBJ_DIRTY;
        }
    }
    // This runs even when the position did not move, so select_cb must accept being told of the
    // same entry again.
    GUI_ListBoxSelect(lb, static_cast<uint16_t>(lb->selected));
    return lb->cur_pos;
}

unsigned press_cb(uint32_t buttons, uint8_t flags, void *data) {
    guiListbox *lb = static_cast<guiListbox *>(data);
    // Returning 1 marks the button as taken; releases are taken as well, without acting.
    if (flags & BUTTON_RELEASE) return 1;
    const uint32_t next = CHAN_ButtonMask(lb->key_style ? BUT_RIGHT : BUT_DOWN);
    const uint32_t prev = CHAN_ButtonMask(lb->key_style ? BUT_LEFT : BUT_UP);
    if (buttons & next) {
        if (lb->selected < lb->item_count - 1) {
            lb->selected++;
            // The selection moves first, then the page follows by one entry. On a page showing 0
            // to 5, stepping to 6 moves cur_pos to 1, and the returned position keeps the bar in
            // step.
            if (lb->selected >= lb->cur_pos + lb->entries_per_page)
                GUI_SetScrollbar(&lb->scrollbar, static_cast<uint8_t>(scroll_cb(&lb->header, 0, 1, nullptr)));
            notify_select(lb);
            lb->header.flags |= OBJ_DIRTY;
        }
        // The button is taken even at the end of the list, where nothing moves.
        return 1;
    }
    if (buttons & prev) {
        if (lb->selected > 0) {
            lb->selected--;
            if (lb->selected < lb->cur_pos)
                GUI_SetScrollbar(&lb->scrollbar,
                                 static_cast<uint8_t>(scroll_cb(&lb->header, 0, -1, nullptr)));
            notify_select(lb);
            lb->header.flags |= OBJ_DIRTY;
        }
        return 1;
    }
    // Enter counts only while this list box is the selected object; otherwise 0 leaves it to
    // others. The direction buttons have no such condition. A longpress_cb receives short presses
    // of Enter too, in place of select_cb.
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && objSELECTED == &lb->header) {
        if (lb->selected >= 0) {
            if (lb->longpress_cb)
                lb->longpress_cb(&lb->header, static_cast<uint16_t>(lb->selected), lb->cb_data);
            else
                notify_select(lb);
        }
        return 1;
    }
    return 0;
}

void draw_listbox(guiObject *obj) { GUI_DrawListbox(obj, 1); }

int touch_listbox(guiObject *obj, const guiPoint *point, int long_press) {
    objTOUCHED = obj;
    return GUI_TouchListbox(obj, point, long_press) ? 1 : 0;
}

void remove_listbox(guiObject *obj) {
    guiListbox *lb = as_listbox(obj);
    // The registration holds a pointer to this record, so it has to end before the record is
    // reused.
    BUTTON_UnregisterCallback(&lb->action);
    // The scroll bar lives in the list box's record: it leaves with it.
    if (lb->scrollbar.header.flags & OBJ_USED) GUI_RemoveObj(&lb->scrollbar.header);
}

} // namespace

// There is no release step: a touch has its whole effect when it is pressed.
const GuiClass GUI_LISTBOX_CLASS = {draw_listbox, touch_listbox, nullptr, remove_listbox};

guiObject *GUI_CreateListBoxPlateText(guiListbox *listbox, uint16_t x, uint16_t y, uint16_t width,
                                      uint16_t height, uint8_t item_count, int16_t selected,
                                      const LabelDesc *desc, uint32_t key_style,
                                      const char *(*string_cb)(uint8_t, void *),
                                      void (*select_cb)(guiObject *, uint16_t, void *),
                                      void (*longpress_cb)(guiObject *, uint16_t, void *), void *data) {
    memset(listbox, 0, sizeof(*listbox));
    guiObject *obj = &listbox->header;
    obj->flags |= OBJ_SELECTABLE;
    // The last four columns of the given width belong to the scroll bar.
    GUI_LinkObject(obj, GUIType::Listbox, x, y, width - 4, height);
    listbox->item_count = item_count;
    listbox->selected = selected;
    listbox->string_cb = string_cb;
    listbox->select_cb = select_cb;
    listbox->longpress_cb = longpress_cb;
    listbox->cb_data = data;
    listbox->key_style = key_style;

    uint16_t w, h;
    if (desc) {
        listbox->desc = *desc;
        LCD_SetFont(GUI_DescFont(desc));
        LCD_GetCharDimensions('A', &w, &h);
        // A height of 0 is replaced by 1 because the next line divides by it.
        listbox->text_height = static_cast<uint8_t>(h ? h : 1);
        listbox->entries_per_page = static_cast<uint8_t>(height / listbox->text_height);
    } else {
        listbox->desc = Display.font[DEFAULT_FONT];
        if (Display.listbox.font) listbox->desc.font = Display.listbox.font;
        LCD_SetFont(GUI_DescFont(&listbox->desc));
        LCD_GetCharDimensions('A', &w, &h);
        listbox->text_height = static_cast<uint8_t>(h + 1);
        // Here a line has one spare pixel row, and the last line may reach up to two pixels past
        // the box: height 62 with lines of 8 gives 8 entries, not 7.
        listbox->entries_per_page = static_cast<uint8_t>((height + 2) / listbox->text_height);
    }
    const int page = listbox->entries_per_page;
    // The selection starts near the middle of the page where possible. With 20 entries and 6 per
    // page, entry 10 gives cur_pos 7, entry 2 gives 0, and entries from 14 on give 14, the last
    // full page.
    if (page < item_count) {
        if (selected < 0)
            listbox->cur_pos = 0;
        else if (selected >= item_count - page)
            listbox->cur_pos = static_cast<uint8_t>(item_count - page);
        else
            listbox->cur_pos = static_cast<uint8_t>(selected - page / 2 > 0 ? selected - page / 2 : 0);
    } else {
        // A short list shrinks the page to its own length, so drawing does not ask string_cb for
        // entries past the end.
        listbox->entries_per_page = item_count;
        listbox->cur_pos = 0;
    }
    const bool all_fit = listbox->entries_per_page >= item_count;
    // The bar counts page positions, not entries: 20 entries with 6 per page have 15 positions, 0
    // to 14.
    GUI_CreateScrollbar(
        &listbox->scrollbar, x + width - 4, y, height,
        static_cast<uint8_t>(all_fit ? item_count + 1 : item_count - listbox->entries_per_page + 1), obj,
        scroll_cb, nullptr);
    GUI_SetScrollbar(&listbox->scrollbar, listbox->cur_pos);
    // The bar is created even when it is not needed, so drawing and removal can rely on its
    // record.
    if (all_fit) GUI_SetHidden(&listbox->scrollbar.header, true);
    // These masks must match the choice of keys in press_cb, which acts on no others.
    const uint32_t keys =
        key_style ? CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) | CHAN_ButtonMask(BUT_ENTER)
                  : CHAN_ButtonMask(BUT_DOWN) | CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_ENTER);
    BUTTON_RegisterCallback(&listbox->action, keys, BUTTON_PRIORITY | BUTTON_PRESS | BUTTON_LONGPRESS,
                            press_cb, listbox);
    return obj;
}

guiObject *GUI_CreateListBox(guiListbox *listbox, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                             uint8_t item_count, int16_t selected, const char *(*string_cb)(uint8_t, void *),
                             void (*select_cb)(guiObject *, uint16_t, void *),
                             void (*longpress_cb)(guiObject *, uint16_t, void *), void *data) {
    // Without a descriptor the display's list font is used, and key style 1 means left and right
    // move the highlight.
    return GUI_CreateListBoxPlateText(listbox, x, y, width, height, item_count, selected, nullptr, 1,
                                      string_cb, select_cb, longpress_cb, data);
}

// The page does not follow: an entry outside it becomes selected without being highlighted. The
// caller must keep the index below item_count.
void GUI_ListBoxSelect(guiListbox *listbox, uint16_t selected) {
    listbox->selected = static_cast<int16_t>(selected);
    notify_select(listbox);
    listbox->header.flags |= OBJ_DIRTY;
}

void GUI_DrawListbox(guiObject *obj, uint8_t redraw_all) {
    guiListbox *lb = as_listbox(obj);
    const guiBox &b = obj->box;
    // Visibility is worked out again at each draw from the current counts.
    GUI_SetHidden(&lb->scrollbar.header, lb->entries_per_page >= lb->item_count);
    if (redraw_all) LCD_FillRect(b.x, b.y, b.width, b.height, 0);
    const bool is_selected = obj == objSELECTED;
    const int rel = lb->selected - lb->cur_pos;
    const bool shown = lb->selected >= 0 && rel >= 0 && rel < lb->entries_per_page;
    if (shown) {
        const uint16_t ly = b.y + lb->text_height * rel;
        if (is_selected)
            LCD_FillRect(b.x, ly, b.width, lb->text_height, 1);
        else
            LCD_DrawRect(b.x, ly, b.width, lb->text_height, 1);
    }
    LCD_SetFont(GUI_DescFont(&lb->desc));
    for (int i = 0; i < lb->entries_per_page; i++) {
        const char *text =
            lb->string_cb ? lb->string_cb(static_cast<uint8_t>(lb->cur_pos + i), lb->cb_data) : "";
        // Colour 0 is used only on the filled bar; in an unselected list box the entry has just a
        // frame and keeps colour 1.
        LCD_SetFontColor(shown && is_selected && i == rel ? 0 : 1);
        LCD_PrintStringXY(b.x, b.y + i * lb->text_height + 1, text ? text : "");
    }
}

bool GUI_TouchListbox(guiObject *obj, const guiPoint *point, int long_press) {
    guiListbox *lb = as_listbox(obj);
    const guiBox &b = obj->box;
    for (int i = 0; i < lb->entries_per_page; i++) {
        const guiBox line = {b.x, static_cast<uint16_t>(b.y + i * lb->text_height), b.width, lb->text_height};
        if (!GUI_InBox(&line, point)) continue;
        const int entry = lb->cur_pos + i;
        // A long press reaches longpress_cb only on the entry already selected; on another entry
        // it just selects. False makes the touch taken but without action.
        if (entry == lb->selected) {
            if (long_press && lb->longpress_cb)
                lb->longpress_cb(obj, static_cast<uint16_t>(entry), lb->cb_data);
            return false;
        }
        lb->selected = static_cast<int16_t>(entry);
        notify_select(lb);
        obj->flags |= OBJ_DIRTY;
        return true;
    }
    return false;
}
