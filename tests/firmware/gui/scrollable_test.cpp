// Scrollable lists and list boxes: only the rows on screen are built, the selection walks through
// the rows and scrolls at the edges, leaves the list at its ends and wraps, rows of several units,
// stored positions, the scroll bar's position, and the list box with its own keys.
#include <cstdio>
#include <string>
#include <vector>

#include "gui_screen.h"

namespace {

enum { ROWS_MAX = 8 };

// A page of rows: each row a name label and a selectable value label (one selectable per row),
// built by the scrollable on demand. Rows listed in `two_units` are two row units tall.
struct Page {
    guiScrollable list;
    guiLabel name[ROWS_MAX], value[ROWS_MAX];
    char text[ROWS_MAX][2][16];
    int absrow[ROWS_MAX];
    std::vector<int> two_units;
    bool no_selectable = false;
    int built = 0; // rows built since the start
};
Page *page;

void pressed(guiObject *, int8_t, const void *) {}

int row_cb(int absrow, int relrow, int y, void *data) {
    Page *p = static_cast<Page *>(data);
    LabelDesc plain{};
    plain.font_color = 0xFFFF;
    snprintf(p->text[relrow][0], 16, "Row %d", absrow);
    snprintf(p->text[relrow][1], 16, "v%d", absrow);
    p->absrow[relrow] = absrow;
    p->built++;
    GUI_CreateLabelBox(&p->name[relrow], 0, y, 60, 9, &plain, nullptr, nullptr, p->text[relrow][0]);
    if (p->no_selectable) return 0;
    GUI_CreateLabelBox(&p->value[relrow], 64, y, 50, 9, &plain, nullptr, pressed, p->text[relrow][1]);
    return 1;
}
guiObject *getobj_cb(int relrow, int col, void *data) {
    Page *p = static_cast<Page *>(data);
    return col == 0 ? &p->name[relrow].header : &p->value[relrow].header;
}
int size_cb(int absrow, void *data) {
    const auto &two = static_cast<Page *>(data)->two_units;
    return std::find(two.begin(), two.end(), absrow) != two.end() ? 2 : 1;
}

class Scroll : public guitest::Screen {
  protected:
    Page p;
    guiButton after;
    void SetUp() override {
        Screen::SetUp();
        page = &p;
    }
    // The list at (0, 0), 128 x 50 with the bar, rows of 10 pixels (5 units on screen).
    void build(int rows, bool sized = false) {
        GUI_CreateScrollable(&p.list, 0, 0, 128, 50, 10, rows, row_cb, getobj_cb, sized ? size_cb : nullptr,
                             &p);
        GUI_CreateButton(&after, 45, 50, BUTTON_PLATE, nullptr, nullptr, "Done");
    }
    // The absolute row of the selected value label, -1 when the selection is not a row.
    int selected_row() {
        for (int j = 0; j < p.list.visible_rows; j++)
            if (GUI_GetSelected() == &p.value[j].header) return p.absrow[j];
        return -1;
    }
    std::vector<int> shown_rows() { return std::vector<int>(p.absrow, p.absrow + p.list.visible_rows); }
};

TEST_F(Scroll, WalkingALongListToTheEndAndBack) {
    build(10);
    EXPECT_EQ(shown_rows(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(p.built, 5); // only the rows on screen are built
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&p.list, 0));
    GUI_RefreshScreen();
    guitest::expect_frame("scroll_top");

    struct Step {
        int row, cur_row, bar;
    };
    const Step down[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 1, 3},
                         {6, 2, 4}, {7, 3, 5}, {8, 4, 6}, {9, 5, 9}};
    for (const auto &s : down) {
        press(BUT_DOWN);
        EXPECT_EQ(selected_row(), s.row);
        EXPECT_EQ(GUI_ScrollableCurrentRow(&p.list), s.cur_row) << "row " << s.row;
        EXPECT_EQ(p.list.scrollbar.cur_pos, s.bar) << "row " << s.row;
    }
    EXPECT_EQ(shown_rows(), (std::vector<int>{5, 6, 7, 8, 9}));
    GUI_RefreshScreen();
    guitest::expect_frame("scroll_bottom");

    // At the end the walk leaves the list for the button after it, then wraps to the first row.
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &after.header);
    press(BUT_DOWN);
    EXPECT_EQ(selected_row(), 0);
    EXPECT_EQ(GUI_ScrollableCurrentRow(&p.list), 0);
    // And back: Up wraps to the button, then enters the list at its last row.
    press(BUT_UP);
    EXPECT_EQ(GUI_GetSelected(), &after.header);
    press(BUT_UP);
    EXPECT_EQ(selected_row(), 9);
    for (int row = 8; row >= 0; row--) {
        press(BUT_UP);
        ASSERT_EQ(selected_row(), row);
        EXPECT_LE(GUI_ScrollableCurrentRow(&p.list), row);
        EXPECT_GT(GUI_ScrollableCurrentRow(&p.list) + GUI_ScrollableVisibleRows(&p.list), row);
    }
    EXPECT_EQ(GUI_ScrollableCurrentRow(&p.list), 0);
    EXPECT_EQ(p.list.scrollbar.cur_pos, 0);
    GUI_RefreshScreen();
    guitest::expect_frame("scroll_top");
}

TEST_F(Scroll, RowsOfSeveralUnitsAreWalkedInOrderAndFitTheBox) {
    p.two_units = {2, 5, 6, 9};
    build(11, true);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&p.list, 0));
    auto check_view = [&](int want_row) {
        ASSERT_EQ(selected_row(), want_row);
        int units = 0;
        for (int r : shown_rows())
            units += size_cb(r, &p);
        EXPECT_LE(units, 5) << "row " << want_row;
        const std::vector<int> rows = shown_rows();
        for (size_t i = 1; i < rows.size(); i++)
            EXPECT_EQ(rows[i], rows[i - 1] + 1);
    };
    for (int row = 1; row < 11; row++) {
        press(BUT_DOWN);
        check_view(row);
    }
    EXPECT_EQ(shown_rows().back(), 10);
    EXPECT_EQ(p.list.scrollbar.cur_pos, 10);
    for (int row = 9; row >= 0; row--) {
        press(BUT_UP);
        check_view(row);
    }
    EXPECT_EQ(GUI_ScrollableCurrentRow(&p.list), 0);
}

TEST_F(Scroll, StoredPositionsAndShortLists) {
    build(10);
    // Row 8 of 10 with 5 on screen shows rows 5..9.
    guiObject *obj = GUI_ShowScrollableRowOffset(&p.list, (8 << 8) | 2);
    EXPECT_EQ(shown_rows(), (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(obj, &p.value[2].header);
    EXPECT_EQ(GUI_ScrollableGetObjRowOffset(&p.list, obj), (5 << 8) | 2);
    EXPECT_EQ(GUI_ScrollableGetObjRowOffset(&p.list, &after.header), -1);
    EXPECT_EQ(GUI_GetScrollableObj(&p.list, 6, 0), &p.name[1].header);
    EXPECT_EQ(GUI_GetScrollableObj(&p.list, 2, 0), nullptr);                // not built
    EXPECT_EQ(GUI_ShowScrollableRowCol(&p.list, 1, 1), &p.value[0].header); // row 1 is now the first
    EXPECT_EQ(GUI_ScrollableCurrentRow(&p.list), 1);
    EXPECT_EQ(GUI_FindScrollableParent(&p.value[1].header), &p.list);
    EXPECT_FALSE(p.list.scrollbar.header.flags & OBJ_HIDDEN);

    // Removing the list removes its rows and its scroll bar.
    GUI_RemoveObj(&p.list.header);
    EXPECT_EQ(objHEAD, &after.header);
    EXPECT_EQ(after.header.next, nullptr);
    EXPECT_FALSE(p.value[1].header.flags & OBJ_USED);

    // A list whose rows all fit hides its scroll bar.
    GUI_RemoveAllObjects();
    build(3);
    EXPECT_EQ(GUI_ScrollableVisibleRows(&p.list), 3);
    EXPECT_TRUE(p.list.scrollbar.header.flags & OBJ_HIDDEN);
}

TEST_F(Scroll, AListWithoutSelectableRowsIsTheSelectionAndScrollsRowByRow) {
    p.no_selectable = true;
    build(8);
    EXPECT_EQ(GUI_GetSelected(), &p.list.header);
    for (int want : {1, 2, 3}) {
        press(BUT_DOWN);
        EXPECT_EQ(GUI_ScrollableCurrentRow(&p.list), want);
        EXPECT_EQ(GUI_GetSelected(), &p.list.header);
    }
    press(BUT_DOWN); // at the end: the walk goes on to the button
    EXPECT_EQ(GUI_GetSelected(), &after.header);
}

// ---- list box ----------------------------------------------------------------------------------

const char *entries[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
const char *entry_cb(uint8_t idx, void *) { return idx < 10 ? entries[idx] : "?"; }
std::vector<int> selects, longpresses;
void select_cb(guiObject *, uint16_t idx, void *) { selects.push_back(idx); }
void longpress_cb(guiObject *, uint16_t idx, void *) { longpresses.push_back(idx); }

class ListBox : public guitest::Screen {
  protected:
    guiListbox lb;
    void SetUp() override {
        Screen::SetUp();
        selects.clear();
        longpresses.clear();
    }
    // 10 entries in the small font (7 pixels), 4 to a page.
    guiListbox *make(int selected, uint32_t key_style) {
        LabelDesc d = style(LABEL_NO_BOX, small);
        GUI_CreateListBoxPlateText(&lb, 10, 4, 70, 28, 10, static_cast<int16_t>(selected), &d, key_style,
                                   entry_cb, select_cb, longpress_cb, nullptr);
        return &lb;
    }
};

TEST_F(ListBox, TheFirstEntryShownFollowsTheSelection) {
    const int cases[][2] = {{8, 6}, {3, 1}, {-1, 0}, {0, 0}, {9, 6}};
    for (const auto &c : cases) {
        GUI_RemoveAllObjects();
        make(c[0], 0);
        EXPECT_EQ(lb.entries_per_page, 4);
        EXPECT_EQ(lb.cur_pos, c[1]) << "selected " << c[0];
        EXPECT_EQ(lb.scrollbar.cur_pos, c[1]);
    }
}

TEST_F(ListBox, ItsOwnKeysMoveTheHighlightAndScroll) {
    make(-1, 0);
    press(BUT_DOWN); // nothing highlighted: entry 0
    EXPECT_EQ(lb.selected, 0);
    for (int i = 0; i < 4; i++)
        press(BUT_DOWN);
    EXPECT_EQ(lb.selected, 4);
    EXPECT_EQ(lb.cur_pos, 1);
    EXPECT_EQ(lb.scrollbar.cur_pos, 1);
    for (int i = 0; i < 10; i++)
        press(BUT_DOWN);
    EXPECT_EQ(lb.selected, 9); // Down on the last entry changes nothing
    EXPECT_EQ(lb.cur_pos, 6);
    GUI_SetSelected(&lb.header);
    GUI_RefreshScreen();
    guitest::expect_frame("listbox_end");

    press(BUT_ENTER); // the list box is selected: its long-press callback
    EXPECT_EQ(longpresses, std::vector<int>{9});
    selects.clear();
    for (int i = 0; i < 9; i++)
        press(BUT_UP);
    EXPECT_EQ(lb.selected, 0);
    EXPECT_EQ(lb.cur_pos, 0);
    press(BUT_UP);
    EXPECT_EQ(lb.selected, 0);
    EXPECT_EQ(selects.back(), 0);
    // The keys were the list box's: the GUI's selection did not move.
    EXPECT_EQ(GUI_GetSelected(), &lb.header);
}

TEST_F(ListBox, KeyStyleOneUsesLeftAndRightAndLeavesUpDownToTheGui) {
    guiButton other;
    make(2, 1);
    GUI_CreateButton(&other, 80, 40, BUTTON_PLATE, nullptr, nullptr, "Other");
    press(BUT_RIGHT);
    EXPECT_EQ(lb.selected, 3);
    press(BUT_LEFT);
    press(BUT_LEFT);
    EXPECT_EQ(lb.selected, 1);
    press(BUT_DOWN); // the GUI's walk
    EXPECT_EQ(GUI_GetSelected(), &lb.header);
    EXPECT_EQ(lb.selected, 1);
    press(BUT_ENTER); // no longer offered once the selection is elsewhere
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &other.header);
    longpresses.clear();
    press(BUT_ENTER);
    EXPECT_TRUE(longpresses.empty());
    // Removing the list box removes its handler and scroll bar with it.
    GUI_RemoveObj(&lb.header);
    EXPECT_EQ(objHEAD, &other.header);
    press(BUT_RIGHT);
    EXPECT_EQ(lb.selected, 1);
}

} // namespace
