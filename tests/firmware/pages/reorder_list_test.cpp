// The reorder list opened by a made-up caller: moves, copies, inserts and removes driven by the
// navigation keys, the refused highlight past the last entry, Save and Exit handing the result (or
// none) back, the list without "+" and "-", empty lists, and frames of the screen.
#include <cstring>
#include <string>
#include <vector>

#include "../gui/gui_screen.h"
#include "firmware/pages/pages.h"

namespace {

// The caller: entry names for the list, and what the return callback was given.
enum { PLACES = 10 };
uint8_t buffer[PLACES + 2];
bool returned;
std::vector<uint8_t> result; // empty after Exit
std::string name;

const char *text_cb(uint8_t entry) {
    if (entry == REORDER_INSERTED) return "New";
    name = entry ? "Ch" + std::to_string(entry) : "";
    return name.c_str();
}
void return_cb(uint8_t *list) {
    returned = true;
    result.clear();
    if (list) result.assign(list, list + PLACES);
}

// The objects of the sub-screen in navigation order, from "Up" down.
enum Target { UP, DN, COPY_TARGET, COPY, PLUS, MINUS, SAVE };
constexpr Target SAVE_NO_INSERT = PLUS; // Save's place without "+" and "-"

class Reorder : public guitest::Screen {
  protected:
    ReorderObjs &o = gui_objs.reorder;
    void SetUp() override {
        Screen::SetUp();
        Display.metrics.line_height = 10;
        returned = false;
        result.clear();
        memset(buffer, 0xEE, sizeof buffer);
    }
    void open(uint8_t count, uint8_t selected, uint8_t max) {
        PAGE_ShowReorderList(buffer, count, selected, max, text_cb, return_cb);
        GUI_RefreshScreen();
    }
    // Walks the selection from "Up" to the target with Down.
    void go(Target t) {
        GUI_SetSelected(&o.up.header);
        for (int i = 0; i < t; i++)
            press(BUT_DOWN);
    }
    void push(Target t) {
        go(t);
        press(BUT_ENTER);
    }
    std::vector<uint8_t> entries(unsigned n) const { return std::vector<uint8_t>(buffer, buffer + n); }
};

TEST_F(Reorder, OperationsOnThreeEntries) {
    // Opened with count 3, maximum 10 and the second entry highlighted; Left and Right (with a
    // button selected) move the highlight in the list box.
    struct Case {
        const char *what;
        std::vector<int> keys; // Target pushed, or -BUT_LEFT / -BUT_RIGHT pressed
        std::vector<uint8_t> list;
        int highlighted;
    } cases[] = {
        {"plus", {PLUS}, {1, 255, 2, 3, 0}, 2},
        {"plus twice", {PLUS, PLUS}, {1, 255, 255, 2, 3, 0}, 3},
        {"minus", {MINUS}, {1, 3, 0}, 1},
        {"minus on the last", {-BUT_RIGHT, MINUS}, {1, 2, 0}, 1},
        {"up", {UP}, {2, 1, 3}, 0},
        {"up on the first", {-BUT_LEFT, UP}, {1, 2, 3}, 0},
        {"down", {DN}, {1, 3, 2}, 2},
        {"down on the last", {-BUT_RIGHT, DN}, {1, 2, 3}, 2},
        {"past the last is refused", {-BUT_RIGHT, -BUT_RIGHT}, {1, 2, 3, 0}, 2},
        {"copy onto itself", {COPY}, {1, 2, 3}, 1},
        {"down then plus", {DN, PLUS}, {1, 3, 255, 2, 0}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(3, 1, PLACES);
        for (int k : c.keys) {
            if (k < 0) {
                GUI_SetSelected(&o.up.header);
                press(static_cast<Button>(-k));
            } else {
                push(static_cast<Target>(k));
            }
        }
        EXPECT_EQ(o.list.selected, c.highlighted);
        EXPECT_EQ(PAGE_GetModal(), 1);
        push(SAVE);
        ASSERT_TRUE(returned);
        EXPECT_EQ(std::vector<uint8_t>(result.begin(), result.begin() + c.list.size()), c.list);
        EXPECT_TRUE(GUI_IsEmpty());
        returned = false;
    }
}

TEST_F(Reorder, CopyTargetStepsWithLeftForwardAndRightBack) {
    open(4, 0, 0);
    go(COPY_TARGET);
    press(BUT_LEFT); // forward
    press(BUT_LEFT);
    press(BUT_LEFT);
    press(BUT_LEFT);               // held at the last entry
    EXPECT_EQ(o.list.selected, 0); // the highlight did not move
    press(BUT_RIGHT);              // back: the third entry
    GUI_RefreshScreen();
    guitest::expect_frame("reorder_copy_target");
    push(COPY);
    EXPECT_EQ(entries(4), (std::vector<uint8_t>{1, 2, 1, 4}));
    // Highlighting an entry makes it the copy target too.
    GUI_SetSelected(&o.up.header);
    press(BUT_RIGHT);
    push(COPY); // onto itself: nothing
    EXPECT_EQ(entries(4), (std::vector<uint8_t>{1, 2, 1, 4}));
    push(SAVE_NO_INSERT);
    ASSERT_TRUE(returned);
    EXPECT_EQ(std::vector<uint8_t>(result.begin(), result.begin() + 4), (std::vector<uint8_t>{1, 2, 1, 4}));
}

TEST_F(Reorder, WithoutMaximumThereIsNoInsertOrRemove) {
    open(3, 2, 0);
    EXPECT_FALSE(o.insert.header.flags & OBJ_USED);
    EXPECT_FALSE(o.remove.header.flags & OBJ_USED);
    EXPECT_EQ(o.list.item_count, 3);
    EXPECT_FALSE(GUI_IsSelectable(&o.list.header));
    guitest::expect_frame("reorder_no_insert");
}

TEST_F(Reorder, ExitHandsBackNothing) {
    open(3, 1, PLACES);
    push(UP);
    push(PLUS);
    press(BUT_EXIT);
    ASSERT_TRUE(returned);
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(GUI_IsEmpty());
    // The handler left with the list: keys no longer reach it.
    returned = false;
    press(BUT_EXIT);
    EXPECT_FALSE(returned);
}

TEST_F(Reorder, InsertUntilFullThenRemoveToOne) {
    open(2, 0, 4);
    for (int i = 0; i < 4; i++)
        push(PLUS); // the third and fourth are refused: the list is full
    EXPECT_EQ(entries(4), (std::vector<uint8_t>{255, 255, 1, 2}));
    EXPECT_EQ(buffer[4], 0xEE); // nothing beyond the places
    GUI_RefreshScreen();
    guitest::expect_frame("reorder_full");
    for (int i = 0; i < 5; i++)
        push(MINUS);                                             // the last one stays
    EXPECT_EQ(entries(4), (std::vector<uint8_t>{255, 0, 0, 0})); // removals at the highlight, then the last
    EXPECT_EQ(o.list.selected, 0);
}

TEST_F(Reorder, EmptyListsStayInBounds) {
    open(0, 5, 0);
    for (Target t : {UP, DN, COPY})
        push(t);
    press(BUT_RIGHT);
    EXPECT_EQ(buffer[0], 0xEE); // no place to write
    push(SAVE_NO_INSERT);
    ASSERT_TRUE(returned);

    returned = false;
    open(0, 0, 3);
    push(PLUS);
    push(MINUS); // one entry is kept
    EXPECT_EQ(entries(3), (std::vector<uint8_t>{255, 0, 0}));
}

TEST_F(Reorder, LongListScrollsToTheHighlight) {
    uint8_t big[26];
    PAGE_ShowReorderList(big, 26, 0, 0, text_cb, return_cb);
    for (int i = 0; i < 20; i++)
        push(DN);
    EXPECT_EQ(o.list.selected, 20);
    EXPECT_LE(o.list.cur_pos, 20);
    EXPECT_GT(o.list.cur_pos + o.list.entries_per_page, 20);
    EXPECT_EQ(big[20], 1); // the first entry walked down
    GUI_RefreshScreen();
    guitest::expect_frame("reorder_scrolled");
}

} // namespace
