// The toggle icon chooser opened for a made-up layout element: the chooser order of the strips'
// icons, the positions a source offers and their walk, a chosen icon reaching the element, Revert,
// Exit to the layout editor, and frames of the screen.
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/pages/pages.h"

namespace {

LayoutElement &elem0() { return Model.layout.elements[0]; }

class Chooser : public guitest::Screen {
  protected:
    ToggleIconObjs &o = gui_objs.toggleicon;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        Display.metrics.header_height = 10;
        PAGE_Init(); // the page key handler, which the chooser installs its keys in
        PAGE_ChangeByID(PAGEID_MAINCFG, 0);
        ELEM_SET_WORD(elem0(), (uint32_t{ELEM_TOGGLE} << 18) | 10 | (20 << 9));
        elem0().word[3] = 11; // a three-position switch
        const uint8_t icons[3] = {3, 65, 130};
        memcpy(elem0().extra, icons, 3);
    }
    // Selects with Right, counting from no selection (the first Right selects "Revert").
    void select(int rights) {
        for (int i = 0; i < rights; i++)
            press(BUT_RIGHT);
    }
    std::vector<uint8_t> icons() const { return {elem0().extra[0], elem0().extra[1], elem0().extra[2]}; }
};

TEST_F(Chooser, OrderWalksEveryStripOfTheTree) {
    // The bundled strips hold 15, 11, 13 and 12 icons.
    EXPECT_EQ(get_toggle_icon_count(), 51u);
    const struct {
        unsigned code;
        int next;
    } steps[] = {{0, 1}, {13, 14}, {14, 64}, {74, 128}, {140, 192}, {202, 203}, {203, -1}};
    for (const auto &s : steps)
        EXPECT_EQ(get_next_icon(s.code), s.next) << s.code;
    uint16_t x_off;
    EXPECT_STREQ(TGLICO_GetImage(130, &x_off), "media/toggle2.bmp");
    EXPECT_EQ(x_off, 16);
    EXPECT_STREQ(TGLICO_GetImage(15, &x_off), "media/toggle0.bmp"); // past its strip: the first icon
    EXPECT_EQ(x_off, 0);
}

TEST_F(Chooser, StripsWithoutIconsAreSkipped) {
    // Strips of 5, 0, 3 and 0 icons (the second file missing, the fourth narrower than an icon).
    char dir[] = "/tmp/tglico_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    ASSERT_EQ(chdir(dir), 0);
    ASSERT_EQ(mkdir("media", 0755), 0);
    const auto strip = [](const char *file, uint32_t w) {
        const uint32_t stride = (w * 2 + 3) & ~3u, h = 11;
        std::vector<uint8_t> b(54 + stride * h, 0);
        const auto put = [&b](size_t at, uint32_t v, int n) {
            for (int i = 0; i < n; i++)
                b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        b[0] = 'B', b[1] = 'M';
        put(2, static_cast<uint32_t>(b.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, w, 4);
        put(22, h, 4), put(26, 1, 2), put(28, 16, 2), put(34, stride * h, 4);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), b.size());
    };
    strip("media/toggle0.bmp", 40);
    strip("media/toggle2.bmp", 24);
    strip("media/toggle3.bmp", 7);
    EXPECT_EQ(get_toggle_icon_count(), 8u);
    std::vector<int> order{0};
    while (order.back() >= 0)
        order.push_back(get_next_icon(static_cast<unsigned>(order.back())));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 128, 129, 130, -1}));
    TGLICO_Select(nullptr, 0);
    EXPECT_EQ(o.grid.item_count, 1);
    EXPECT_EQ(o.row_icons[0], 8);
    EXPECT_EQ(GUI_GetScrollableObj(&o.grid, 0, 99), &o.grid_icon[0][7].header); // the row's last
}

TEST_F(Chooser, PositionsOfTheSourceAndTheirWalk) {
    struct Case {
        uint8_t source;
        std::vector<int> after_up; // positions after each Up from 0
        std::vector<int> after_down;
    } cases[] = {
        {11, {2, 1, 0}, {1, 2, 0}}, // three positions
        {7, {1, 0}, {1, 0}},        // a two-position switch
        {3, {1, 0}, {1, 0}},        // a stick: two positions too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        elem0().word[3] = c.source;
        TGLICO_Select(nullptr, 0);
        const bool three = c.after_up.size() == 3;
        EXPECT_EQ((o.pos[2].header.flags & OBJ_USED) != 0, three);
        for (Button key : {BUT_UP, BUT_DOWN}) {
            const auto &want = key == BUT_UP ? c.after_up : c.after_down;
            for (int pos : want) {
                press(key);
                EXPECT_EQ(o.pos[pos].desc.style, LABEL_INVERTED) << pos; // the position being edited
            }
        }
    }
}

TEST_F(Chooser, ChosenIconsReachTheElementAndRevertRestoresThem) {
    TGLICO_Select(nullptr, 0);
    GUI_RefreshScreen();
    guitest::expect_frame("tglico_open");
    select(2); // Revert, then the first icon of the grid
    press(BUT_ENTER);
    EXPECT_EQ(icons(), (std::vector<uint8_t>{0, 65, 130})); // code 0: no icon on the main page
    press(BUT_DOWN);                                        // position 1
    select(2 + 17);                                         // the second icon of the third row
    press(BUT_ENTER);
    EXPECT_EQ(icons(), (std::vector<uint8_t>{0, 66, 130})); // after the 15 of strip 0, strip 1's third
    EXPECT_EQ(o.pos[1].desc.style, LABEL_INVERTED);         // the chooser stays on the position
    GUI_RefreshScreen();
    guitest::expect_frame("tglico_chosen");
    select(1); // Revert
    press(BUT_ENTER);
    EXPECT_EQ(icons(), (std::vector<uint8_t>{3, 65, 130}));
    EXPECT_EQ(o.pos[0].desc.style, LABEL_INVERTED);
    // Left from Revert wraps to the last icon of the grid.
    select(1);
    press(BUT_LEFT);
    press(BUT_ENTER);
    EXPECT_EQ(icons()[0], 203);
    // Exit keeps the choice and goes back to the layout editor.
    press(BUT_EXIT);
    EXPECT_TRUE(gui_objs.layoutlist.scrollable.header.flags & OBJ_USED); // the layout editor's list
    EXPECT_EQ(icons()[0], 203);
}

TEST_F(Chooser, ElementWithoutSourceOpensNothing) {
    // The layout editor's list (built before the element was set: six rows) stays as it was.
    const guiScrollable &list = gui_objs.layoutlist.scrollable;
    elem0().word[3] = 0;
    TGLICO_Select(nullptr, 0);
    EXPECT_TRUE((list.header.flags & OBJ_USED) && list.item_count == 6);
    TGLICO_Select(nullptr, NUM_ELEMS);
    EXPECT_TRUE((list.header.flags & OBJ_USED) && list.item_count == 6);
}

} // namespace
