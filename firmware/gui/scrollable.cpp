// Scrollable lists: a container that has the page build the objects of only the rows on screen,
// rebuilds them when the view moves, and walks the selection through the rows.
#include <cstring>

#include "gui_class.h"

namespace {

// Valid only for objects of type Scrollable, and only while header is the first member of
// guiScrollable.
guiScrollable *as_scrollable(guiObject *obj) { return reinterpret_cast<guiScrollable *>(obj); }

// Sizes are in units of row_height, not pixels; without a size callback each row counts as one
// unit.
int row_size(const guiScrollable *s, int row) { return s->size_cb ? s->size_cb(row, s->data) : 1; }

// Both index functions below filter with this test, so an index from one finds the same object in
// the other. The counts returned by row_cb must follow the same rule, because they are added to
// and compared with these indices.
bool selectable_shown(const guiObject *obj) {
    return (obj->flags & OBJ_SELECTABLE) && !(obj->flags & OBJ_HIDDEN);
}

// Index of obj among the shown selectable rows' objects, or -1.
int get_selectable_idx(const guiScrollable *s, const guiObject *obj) {
    if (!obj) return -1;
    int idx = 0;
    for (const guiObject *p = s->head; p; p = p->next) {
        if (!selectable_shown(p)) continue;
        if (p == obj) return idx;
        idx++;
    }
    return -1;
}

// The shown selectable object with that index, or the scrollable itself.
guiObject *set_selectable_idx(guiScrollable *s, int idx) {
    int i = 0;
    for (guiObject *p = s->head; p; p = p->next) {
        if (!selectable_shown(p)) continue;
        if (i == idx) return p;
        i++;
    }
    return &s->header;
}

// The first row to show for a request of row a moving in direction d (d > 0 down, < 0 up).
int adjust_row(const guiScrollable *s, int a, int d) {
    // Here m is a budget of row units, so a row of size 2 uses up two of them.
    const int n = s->item_count, m = s->max_visible_rows;
    if (a < 0) a = 0;
    // a equal to n is allowed: the first loop then takes nothing and the view is filled upward
    // from the end of the list.
    if (a > n) a = n;
    int rem = m, start = a, r = a;
    while (r < n && rem > 0) {
        rem -= row_size(s, r);
        r++;
    }
    if (rem < 0) {
        // The last row taken does not fit whole.
        r--;
        // Going up or jumping, the row that does not fit is given back and its space is offered to
        // rows above. Going down, a row that has to come into view becomes the last one and the
        // start is worked out backward from it. With m = 4, rows 0 to 3 shown, row 4 of size 2 and
        // d = 1, r ends at 5 and the upward fill takes rows 4, 3 and 2, so the view starts at 2.
        if (d <= 0) {
            rem += row_size(s, r);
        } else if (s->cur_row + s->visible_rows + d > r) {
            r++;
            start = r;
            rem = m;
        }
    }
    // Fill upward; when the last row taken there does not fit whole, the view starts below it.
    const int fill_from = start;
    // Keeps the end of the list from leaving blank space. With 10 rows of size 1, m = 4 and a = 8,
    // rows 8 and 9 leave rem = 2, so start moves up to 6.
    while (start != 0 && rem > 0) {
        start--;
        rem -= row_size(s, start);
    }
    if (d <= 0 && start - rem == a) return a;
    if (rem < 0 && start < fill_from) return start + 1;
    return start;
}

// Builds the rows of the view at row a (direction d) and returns the new index of the selected
// child (-1 when it is not among the rows).
int create_scrollable_objs(guiScrollable *s, int a, int d) {
    // The index must be read before the old objects are removed, since it is found by walking
    // their list.
    int sel = get_selectable_idx(s, objSELECTED);
    int last = s->visible_rows - 1;
    // Row 0 with a direction means a move relative to the current view; with d = 0 the row is
    // absolute, so (0, 0) goes to the top.
    if (a == 0 && d != 0) a = s->cur_row + d;
    a = adjust_row(s, a, d);
    int diff = a - s->cur_row;
    // last becomes the position, in the new view, of the last row that was already shown. Rows
    // after it are new.
    last -= diff;
    // An unmoved view keeps its objects. The visible_rows test lets the first build through, when
    // cur_row is already 0.
    if (s->visible_rows && diff == 0) return sel;

    s->cur_row = static_cast<uint8_t>(a);
    // Saved around the removal so that swapping rows leaves the page's redraw state as it was.
    const uint8_t full_redraw = FullRedraw;
    GUI_RemoveScrollableObjs(s);
    FullRedraw = full_redraw;
    guiObject *saved_head = objHEAD;
    objHEAD = nullptr; // the row callbacks' objects form the new list
    int y = s->header.box.y;
    const int bottom = s->header.box.y + s->header.box.height;
    int j = 0, total = 0;
    while (y < bottom && a < s->item_count && j < s->max_visible_rows) {
        const int k = s->row_cb ? s->row_cb(a, j, y, s->data) : 0;
        y += s->row_height * row_size(s, a);
        // A row may overhang the bottom by up to row_height - 4 pixels and still count. With
        // 16-pixel rows in a 40-pixel box, the third row ends 8 pixels below, within the allowed
        // 12.
        if (y > bottom + s->row_height - 4) break; // this row's objects stay but it is not counted
        if (diff < 0 && sel != -1) {
            sel += k; // rows that came in above shift the selected index
            diff++;
        }
        // Together with the correction after the loop, this lowers sel by the number of selectable
        // objects that left at the top. With four one-object rows, the last selected and a move
        // down by one, the new row takes sel from 3 to 2, and the equal totals add nothing.
        if (diff > 0 && j > last) sel -= k;
        total += k;
        a++;
        j++;
    }
    // num_selectable still holds the old view's count here, so it must not be updated before this
    // line.
    if (diff > 0) sel += total - s->num_selectable;
    s->num_selectable = static_cast<uint8_t>(total);
    s->visible_rows = static_cast<uint8_t>(j);
    s->head = objHEAD;
    objHEAD = saved_head;
    for (guiObject *p = s->head; p; p = p->next)
        p->flags |= OBJ_IN_SCROLLABLE;

    guiScrollbar *bar = &s->scrollbar;
    if (s->item_count <= j) {
        GUI_SetHidden(&bar->header, true);
    } else {
        GUI_SetHidden(&bar->header, false);
        int pos;
        // The ends are handled apart so that the thumb reaches both stops; in between it follows
        // the middle row. With 20 items and 5 shown, row 7 gives (14 + 5) / 2 = 9 and row 15 gives
        // 19.
        if (s->cur_row == 0)
            pos = 0;
        else if (s->cur_row + j == s->item_count)
            pos = s->item_count - 1;
        else
            pos = (2 * s->cur_row + j) / 2;
        GUI_SetScrollbar(bar, static_cast<uint8_t>(pos));
    }
    s->header.flags |= OBJ_DIRTY;
    // A selection that fell off the bottom is reported as one past the last index, so a step back
    // from it lands on the last object.
    if (sel >= total) return total;
    return sel < 0 ? -1 : sel;
}

bool more_below(const guiScrollable *s) { return s->cur_row < s->item_count - s->visible_rows; }

int touch_scrollable(guiObject *obj, const guiPoint *point, int long_press) {
    guiScrollable *s = as_scrollable(obj);
    if (!s->head) return -1;
    // Only the rows' own list is searched, and a miss gets the same answer as an empty list.
    return _GUI_CheckTouch(point, long_press, s->head) ? 1 : -1;
}

void remove_scrollable(guiObject *obj) {
    guiScrollable *s = as_scrollable(obj);
    GUI_RemoveScrollableObjs(s);
    // The scroll bar is linked as an object of its own, not among the rows, so it has to be
    // removed separately, and only while it is still in use.
    if (s->scrollbar.header.flags & OBJ_USED) GUI_RemoveObj(&s->scrollbar.header);
}

} // namespace

const GuiClass GUI_SCROLLABLE_CLASS = {GUI_DrawScrollable, touch_scrollable, nullptr, remove_scrollable};

guiObject *GUI_CreateScrollable(guiScrollable *scrollable, uint16_t x, uint16_t y, uint16_t width,
                                uint16_t height, uint8_t row_height, uint8_t item_count,
                                int (*row_cb)(int, int, int, void *),
                                guiObject *(*getobj_cb)(int, int, void *), int (*size_cb)(int, void *),
                                void *data) {
    memset(scrollable, 0, sizeof(*scrollable));
    guiObject *obj = &scrollable->header;
    obj->flags |= OBJ_SELECTABLE;
    // The last 4 pixels of the width are left to the scroll bar created below.
    GUI_LinkObject(obj, GUIType::Scrollable, x, y, width - 4, height);
    scrollable->item_count = item_count;
    scrollable->row_height = row_height ? row_height : 1;
    // Rounds to the nearest row, so a last row that is at least half visible is included. The
    // limit to item_count also keeps the result within 8 bits.
    int max_rows = (height + scrollable->row_height / 2) / scrollable->row_height;
    if (max_rows > item_count) max_rows = item_count;
    scrollable->max_visible_rows = static_cast<uint8_t>(max_rows);
    scrollable->row_cb = row_cb;
    scrollable->getobj_cb = getobj_cb;
    scrollable->size_cb = size_cb;
    scrollable->data = data;
    // No callback is given, so touching this bar does not move the list; its position is only set
    // by create_scrollable_objs.
    GUI_CreateScrollbar(&scrollable->scrollbar, x + width - 4, y, height, item_count, obj, nullptr, nullptr);
    // Must come last: it calls the row callbacks and updates the scroll bar, so both have to be
    // set up already.
    create_scrollable_objs(scrollable, 0, 0);
    // With nothing selectable in the rows, the list itself takes the selection.
    if (!scrollable->num_selectable) objSELECTED = obj;
    return obj;
}

guiObject *GUI_GetScrollableObj(guiScrollable *s, int row, int col) {
    if (!s->getobj_cb || row < s->cur_row || row >= s->cur_row + s->visible_rows) return nullptr;
    // Callers pass the row's number in the whole list, while the callback gets its position in the
    // view.
    return s->getobj_cb(row - s->cur_row, col, s->data);
}

int GUI_ScrollableGetObjRowOffset(guiScrollable *s, guiObject *obj) {
    const int idx = get_selectable_idx(s, obj);
    // Packs the first row above the low 8 bits and the index into them: row 3, index 2 gives 770.
    // GUI_ShowScrollableRowOffset unpacks it.
    return idx < 0 ? -1 : (s->cur_row << 8) | idx;
}

guiObject *GUI_ShowScrollableRowOffset(guiScrollable *s, int row_idx) {
    create_scrollable_objs(s, row_idx >> 8, 0);
    int idx = row_idx & 0xFF;
    // The rebuilt view may hold fewer objects than when the offset was taken. With none, idx
    // becomes -1 and the scrollable itself is returned.
    if (idx > s->num_selectable - 1) idx = s->num_selectable - 1;
    return set_selectable_idx(s, idx);
}

guiObject *GUI_ShowScrollableRowCol(guiScrollable *s, int absrow, int col) {
    if (absrow < s->cur_row || absrow >= s->cur_row + s->visible_rows) create_scrollable_objs(s, absrow, 0);
    // A row beyond the list is not built even after the rebuild.
    if (!s->getobj_cb || absrow < s->cur_row || absrow >= s->cur_row + s->visible_rows) return nullptr;
    return s->getobj_cb(absrow - s->cur_row, col, s->data);
}

int GUI_ScrollableCurrentRow(const guiScrollable *s) { return s->cur_row; }
int GUI_ScrollableVisibleRows(const guiScrollable *s) { return s->visible_rows; }

guiObject *GUI_ScrollableGetNextSelectable(guiScrollable *s, guiObject *obj) {
    int i;
    if (obj) {
        // An object that is not in the rows has index -1, so the step starts at the first one.
        i = get_selectable_idx(s, obj) + 1;
    } else if (s->num_selectable) {
        create_scrollable_objs(s, 0, 0);
        i = 0;
        return i < s->num_selectable || more_below(s) ? set_selectable_idx(s, i) : nullptr;
    } else {
        i = -1;
    }
    // Taken before the view moves, so the step that reaches the last row still returns an object.
    // Null comes back only when there is nothing further down.
    const bool below = more_below(s);
    if ((i == -1 || i == s->num_selectable) && below) {
        // Moves by one row; the index that comes back belongs to objSELECTED, not to obj. Without
        // selectable objects i stays -1 and the list scrolls row by row with itself as the result.
        const int sel = create_scrollable_objs(s, 0, 1);
        i = sel < s->num_selectable - 1 ? sel + 1 : s->num_selectable - 1;
    }
    if ((i >= 0 && i < s->num_selectable) || below) return set_selectable_idx(s, i);
    return nullptr;
}

guiObject *GUI_ScrollableGetPrevSelectable(guiScrollable *s, guiObject *obj) {
    int i;
    if (obj) {
        const int idx = get_selectable_idx(s, obj);
        i = idx < 0 ? -1 : idx - 1;
    } else if (s->num_selectable) {
        // Asking for the row past the end makes adjust_row fill the last view upward.
        create_scrollable_objs(s, s->item_count, 0);
        i = s->num_selectable - 1;
        return i >= 0 || s->cur_row > 0 ? set_selectable_idx(s, i) : nullptr;
    } else {
        i = -1;
    }
    if (i == -1 && s->cur_row > 0) {
        const int sel = create_scrollable_objs(s, 0, -1);
        i = sel > 0 ? sel - 1 : 0;
    }
    if (i >= 0 || s->cur_row > 0) return set_selectable_idx(s, i);
    return nullptr;
}

guiScrollable *GUI_FindScrollableParent(const guiObject *obj) {
    // Only the list at objHEAD is searched, so this finds nothing while objHEAD is switched to a
    // scrollable's own rows.
    for (guiObject *p = objHEAD; p; p = p->next) {
        if (p->Type != GUIType::Scrollable) continue;
        for (const guiObject *c = as_scrollable(p)->head; c; c = c->next)
            if (c == obj) return as_scrollable(p);
    }
    return nullptr;
}

void GUI_DrawScrollable(guiObject *obj) {
    guiScrollable *s = as_scrollable(obj);
    guiObject *saved = objHEAD;
    // GUI_DrawObjects works on objHEAD, so the rows are put there for the call and the page's list
    // is restored afterward.
    objHEAD = s->head;
    GUI_DrawObjects();
    objHEAD = saved;
}

void GUI_RemoveScrollableObjs(guiScrollable *s) {
    guiObject *saved = objHEAD;
    objHEAD = s->head;
    GUI_RemoveAllObjects();
    s->head = nullptr;
    objHEAD = saved;
}
