// The main page layout editor over a made-up layout: rows grouped and numbered by kind, each kind's
// source selector (telemetry skipped by the protocol's state, the delete marker), deleting, adding,
// the quick pages, the toggle button, the graphical view's selection and pixel moves, and a layout
// file with unknown names loading what it can.
#include <cstring>
#include <string>
#include <vector>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"
#include "firmware/protocol/spi/spi.h"
#include "tests/firmware/config/file_tree.h"

namespace {

LayoutElement make(unsigned kind, unsigned x, unsigned y, unsigned src = 0) {
    LayoutElement e{};
    ELEM_SET_XY(e, x, y);
    ELEM_SET_TYPE(e, kind);
    ELEM_SET_SRC(e, src);
    return e;
}

class LayoutEditor : public guitest::Screen {
  protected:
    LayoutListObjs &l = gui_objs.layoutlist;
    LayoutViewObjs &v = gui_objs.layoutview;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        Display.metrics.header_height = 10;
        Display.metrics.line_height = 10;
        Display.metrics.line_space = 11;
        Display.font[MICRO_FONT].font = FONT_GetFromString("micro");
        PAGE_Init();
    }
    // Slots in this order: Toggle on SW A, Big-box Timer1, H-trim 2, Small-box Ch1, Bargraph Ch3,
    // Small-box none, Model.
    void mixed_layout() {
        const LayoutElement elems[] = {
            make(ELEM_TOGGLE, 10, 45, 11),  make(ELEM_BIGBOX, 10, 12, 1), make(ELEM_HTRIM, 10, 59, 2),
            make(ELEM_SMALLBOX, 70, 1, 63), make(ELEM_BAR, 100, 20, 3),   make(ELEM_SMALLBOX, 10, 30, 0),
            make(ELEM_MODELICO, 66, 10),
        };
        memcpy(Model.layout.elements, elems, sizeof elems);
    }
    // Opened from the menu, as the user does: the quick-page keys are off.
    void open() {
        PAGE_ChangeByID(PAGEID_MENU, 0);
        PAGE_ChangeByID(PAGEID_MAINCFG, -1);
        GUI_RefreshScreen();
    }
    std::string text(const guiLabel &label) { return label.strCallback(nullptr, label.cb_data); }
    std::string text(const guiButton &button) { return button.strCallback(nullptr, button.cb_data); }
    std::string text(guiTextSelect &select) { return select.ValueCB(&select.header, 0, select.cb_data); }
    // The names of the rows on screen, in order.
    std::vector<std::string> row_names() {
        std::vector<std::string> names;
        for (int r = 0; r < GUI_ScrollableVisibleRows(&l.scrollable); r++)
            names.push_back(l.row[r].name.button.header.Type == GUIType::Button ? text(l.row[r].name.button)
                                                                                : text(l.row[r].name.label));
        return names;
    }
    // Selects the selector of list row `absrow` and steps it with `key`.
    void step(int absrow, Button key, int times = 1) {
        for (int i = 0; i < times; i++) {
            guiObject *sel = GUI_ShowScrollableRowCol(&l.scrollable, absrow, 5); // the row's last
            if (sel->Type == GUIType::Button) sel = GUI_ShowScrollableRowCol(&l.scrollable, absrow, 0);
            GUI_SetSelected(sel);
            press(key);
        }
    }
    guiTextSelect &selector(int absrow) {
        GUI_ShowScrollableRowCol(&l.scrollable, absrow, 0);
        return l.row[absrow - GUI_ScrollableCurrentRow(&l.scrollable)].value;
    }
    unsigned count() const {
        unsigned n = 0;
        while (n < NUM_ELEMS && ELEM_USED(Model.layout.elements[n]))
            n++;
        return n;
    }
    void long_enter() { press(BUT_ENTER, 700); }
};

TEST_F(LayoutEditor, RowsAreGroupedByKindAndNumberedWithinTheirGroup) {
    mixed_layout();
    open();
    EXPECT_EQ(l.scrollable.item_count, 7 + 6);
    // Boxes first (both kinds, list order), then toggles, bars, trims and the model icon.
    EXPECT_EQ(row_names(), (std::vector<std::string>{"Box1", "Box2", "Box3", "Toggle1", "Bar1"}));
    EXPECT_EQ(text(l.row[0].value), "Timer1");
    EXPECT_EQ(text(l.row[1].value), "Ch1");
    EXPECT_EQ(l.row[3].name.button.header.Type, GUIType::Button); // a toggle's name opens the chooser
    GUI_RefreshScreen();
    guitest::expect_frame("layout_list");
    GUI_ShowScrollableRowCol(&l.scrollable, 12, 0);
    GUI_RefreshScreen();
    guitest::expect_frame("layout_list_end"); // quick pages on two lines, the new kind, Add, Load
}

TEST_F(LayoutEditor, SourceSelectorOfEachKind) {
    struct Case {
        const char *what;
        LayoutElement elem;
        Button key;
        int times;
        unsigned src;
        const char *shown;
    } cases[] = {
        {"box up from none", make(ELEM_SMALLBOX, 1, 1, 0), BUT_RIGHT, 1, 1, "Timer1"},
        {"box past the timers, no telemetry", make(ELEM_BIGBOX, 1, 1, 4), BUT_RIGHT, 1, 63, "Ch1"},
        {"box down from the channels, no telemetry", make(ELEM_BIGBOX, 1, 1, 63), BUT_LEFT, 1, 4, "Timer4"},
        {"box at its top", make(ELEM_SMALLBOX, 1, 1, 88), BUT_RIGHT, 1, 88, "Virt10"},
        {"toggle steps whole switches", make(ELEM_TOGGLE, 1, 1, 11), BUT_RIGHT, 1, 14, "SW B"},
        {"toggle back", make(ELEM_TOGGLE, 1, 1, 14), BUT_LEFT, 1, 11, "SW A"},
        {"bar", make(ELEM_BAR, 1, 1, 0), BUT_RIGHT, 2, 2, "Ch2"},
        {"bar onto the virtual channels", make(ELEM_BAR, 1, 1, 26), BUT_RIGHT, 1, 26, "Virt10"},
        {"trim", make(ELEM_VTRIM, 1, 1, 5), BUT_RIGHT, 3, 6, "Trim6"},
        {"trim none", make(ELEM_HTRIM, 1, 1, 1), BUT_LEFT, 1, 0, "None"},
        {"model icon", make(ELEM_MODELICO, 1, 1), BUT_RIGHT, 1, 0, "None"},
        {"battery", make(ELEM_BATTERY, 1, 1), BUT_RIGHT, 1, 0, "None"},
        {"below none: delete", make(ELEM_TXPOWER, 1, 1), BUT_LEFT, 2, 255, "Delete"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model.layout.elements[0] = c.elem;
        open();
        step(0, c.key, c.times);
        EXPECT_EQ(ELEM_SRC(Model.layout.elements[0]), c.src);
        EXPECT_EQ(text(selector(0)), c.shown);
    }
    // Up from Delete comes back to none.
    Model.layout.elements[0] = make(ELEM_BAR, 1, 1, 0);
    open();
    step(0, BUT_LEFT);
    step(0, BUT_RIGHT);
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[0]), 0u);
    EXPECT_EQ(text(selector(0)), "None");
}

TEST_F(LayoutEditor, TelemetrySourcesFollowTheProtocolsValues) {
    // A protocol whose telemetry is always on, with the 23 values of its layout.
    constexpr uint8_t AFHDS2A = 10; // its row of the protocol table
    Model.protocol = AFHDS2A;
    Transmitter.module_enable[MODULE_A7105].port = 1;
    PROTOCOL_Load(1);
    ASSERT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_ON);
    Model.layout.elements[0] = make(ELEM_BIGBOX, 1, 1, 4);
    open();
    step(0, BUT_RIGHT);
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[0]), 5u); // telemetry value 1
    Model.layout.elements[0] = make(ELEM_BIGBOX, 1, 1, 27);
    open();
    step(0, BUT_RIGHT);
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[0]), 63u); // past the last value: channel 1
    step(0, BUT_LEFT);
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[0]), 27u); // and back to the last value
}

TEST_F(LayoutEditor, DeletingMovesTheLaterElementsDownAndRenumbers) {
    const LayoutElement elems[] = {make(ELEM_SMALLBOX, 1, 1, 1), make(ELEM_SMALLBOX, 2, 2, 2),
                                   make(ELEM_BATTERY, 3, 3), make(ELEM_SMALLBOX, 4, 4, 3)};
    memcpy(Model.layout.elements, elems, sizeof elems);
    open();
    step(1, BUT_LEFT); // Box2: Timer2 -> Timer1
    step(1, BUT_LEFT); // -> None
    EXPECT_FALSE(selector(1).enable & 2);
    step(1, BUT_LEFT); // -> Delete, which can be pressed
    EXPECT_TRUE(selector(1).enable & 2);
    GUI_SetSelected(&selector(1).header);
    press(BUT_ENTER);
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(ELEM_TYPE(Model.layout.elements[1]), unsigned{ELEM_BATTERY});
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[2]), 3u);
    EXPECT_EQ(ELEM_X(Model.layout.elements[2]), 4u);
    EXPECT_EQ(row_names(), (std::vector<std::string>{"Box1", "Box2", "Battery1", "Menu 1"}));
    EXPECT_EQ(text(l.row[1].value), "Timer3");
    EXPECT_EQ(GUI_GetSelected(), &l.row[1].value.header); // the list stays at the deleted row
    // Deleting every element: the list then starts with the quick pages.
    while (count()) {
        while (text(selector(0)) != "Delete")
            step(0, BUT_LEFT);
        GUI_SetSelected(&selector(0).header);
        press(BUT_ENTER);
    }
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(l.scrollable.item_count, 6);
}

// "Delete" is a state of the selected row only: however the row is left, the element keeps the
// source it had (none), so the model never holds the marker the model file cannot write.
TEST_F(LayoutEditor, LeavingADeleteRowKeepsTheElement) {
    struct Case {
        const char *what;
        void (*leave)(LayoutEditor &);
    } cases[] = {
        {"Down to the next row", [](LayoutEditor &) { press(BUT_DOWN); }},
        {"Up to the row before", [](LayoutEditor &) { press(BUT_UP); }},
        {"Exit to the menu", [](LayoutEditor &) { press(BUT_EXIT); }},
        {"long Enter to the graphical view", [](LayoutEditor &) { press(BUT_ENTER, 700); }},
        {"a page change", [](LayoutEditor &) { PAGE_ChangeByID(PAGEID_MAIN, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const LayoutElement elems[] = {make(ELEM_SMALLBOX, 1, 1, 1), make(ELEM_TOGGLE, 2, 2, 0),
                                       make(ELEM_BAR, 3, 3, 0), make(ELEM_VTRIM, 4, 4, 0)};
        memset(&Model.layout, 0, sizeof Model.layout);
        memcpy(Model.layout.elements, elems, sizeof elems);
        open();
        step(2, BUT_LEFT); // the bar: none -> Delete
        ASSERT_EQ(ELEM_SRC(Model.layout.elements[2]), 255u);
        c.leave(*this);
        EXPECT_EQ(count(), 4u);
        for (unsigned i = 0; i < 4; i++)
            EXPECT_EQ(ELEM_SRC(Model.layout.elements[i]), ELEM_SRC(elems[i])) << i;
    }
    // On the list, the row left behind shows its source again and no longer deletes when pressed.
    open();
    step(3, BUT_LEFT);
    EXPECT_EQ(text(selector(3)), "Delete");
    step(0, BUT_RIGHT); // another element's selector
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[3]), 0u);
    EXPECT_EQ(text(selector(3)), "None");
    EXPECT_FALSE(selector(3).enable & 2);
    // Add, with Delete shown on an element: the new element comes, the old one stays.
    step(3, BUT_LEFT);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&l.scrollable, 4 + NUM_QUICKPAGES, 1));
    press(BUT_ENTER);
    EXPECT_EQ(count(), 5u);
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[3]), 0u);
}

TEST_F(LayoutEditor, AddCentresANewElementOfTheChosenKind) {
    Model.layout.elements[0] = make(ELEM_BATTERY, 92, 49);
    open();
    const int kind_row = 1 + NUM_QUICKPAGES;
    step(kind_row, BUT_RIGHT); // Big-box
    EXPECT_EQ(text(selector(kind_row)), "Big-box");
    GUI_SetSelected(GUI_ShowScrollableRowCol(&l.scrollable, kind_row, 1));
    press(BUT_ENTER);
    ASSERT_EQ(count(), 2u);
    const LayoutElement &e = Model.layout.elements[1];
    EXPECT_EQ(ELEM_TYPE(e), unsigned{ELEM_BIGBOX});
    EXPECT_EQ(ELEM_X(e), 40u);
    EXPECT_EQ(ELEM_Y(e), 30u);
    EXPECT_EQ(ELEM_SRC(e), 0u);
    EXPECT_EQ(l.scrollable.item_count, 2 + 6);
    EXPECT_EQ(text(selector(kind_row + 1)), "Big-box"); // the kind stays chosen
    // Each kind at its default size, centred below the top row.
    const struct {
        unsigned kind, x, y;
    } sizes[] = {{ELEM_SMALLBOX, 40, 32}, {ELEM_TOGGLE, 60, 31}, {ELEM_BAR, 62, 25},
                 {ELEM_VTRIM, 62, 12},    {ELEM_HTRIM, 39, 35},  {ELEM_MODELICO, 38, 19},
                 {ELEM_BATTERY, 51, 34},  {ELEM_TXPOWER, 51, 34}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(s.kind);
        memset(&Model.layout, 0, sizeof Model.layout);
        open();
        while (text(selector(0 + NUM_QUICKPAGES)) != GetElemName(s.kind))
            step(NUM_QUICKPAGES, BUT_RIGHT);
        GUI_SetSelected(GUI_ShowScrollableRowCol(&l.scrollable, NUM_QUICKPAGES, 1));
        press(BUT_ENTER);
        EXPECT_EQ(ELEM_TYPE(Model.layout.elements[0]), s.kind);
        EXPECT_EQ(ELEM_X(Model.layout.elements[0]), s.x);
        EXPECT_EQ(ELEM_Y(Model.layout.elements[0]), s.y);
    }
    // With all 27 slots used Add does nothing.
    for (LayoutElement &el : Model.layout.elements)
        el = make(ELEM_BATTERY, 5, 5);
    const PageLayout before = Model.layout;
    open();
    GUI_SetSelected(GUI_ShowScrollableRowCol(&l.scrollable, NUM_ELEMS + NUM_QUICKPAGES, 1));
    press(BUT_ENTER);
    EXPECT_EQ(memcmp(&before, &Model.layout, sizeof before), 0);
}

TEST_F(LayoutEditor, QuickPagesSkipPagesTheModelCannotShow) {
    open();
    const int row = 0; // no elements: the quick pages come first
    EXPECT_EQ(text(selector(row)), "None");
    step(row, BUT_RIGHT);
    EXPECT_EQ(Model.layout.quickpage[0], 13); // the advanced mixer skips the standard pages 2..12
    EXPECT_EQ(text(selector(row)), "Mixer");
    // Back to the start page, which reads "None": stored as 0, the value of no quick page.
    step(row, BUT_LEFT);
    EXPECT_EQ(Model.layout.quickpage[0], 0);
    EXPECT_EQ(text(selector(row)), "None");
    step(row, BUT_LEFT);
    EXPECT_EQ(Model.layout.quickpage[0], 0); // the first page stays
    Model.layout.quickpage[2] = PAGEID_MENU; // "None" too, stepping as the start page
    open();
    step(row + 2, BUT_RIGHT);
    EXPECT_EQ(Model.layout.quickpage[2], 13);
    // The standard mixer skips "Mixer" both ways.
    Model.mixer_mode = MIXER_STANDARD;
    Model.layout.quickpage[3] = 12;
    open();
    step(row + 3, BUT_RIGHT);
    EXPECT_EQ(Model.layout.quickpage[3], 14);
    step(row + 3, BUT_LEFT);
    EXPECT_EQ(Model.layout.quickpage[3], 12);
    // Up from USB (27) would reach only the start-up page (28): nothing is stored.
    Model.layout.quickpage[1] = 27;
    open();
    step(row + 1, BUT_RIGHT);
    EXPECT_EQ(Model.layout.quickpage[1], 27);
}

TEST_F(LayoutEditor, ToggleButtonOpensTheIconChooserAndExitComesBack) {
    mixed_layout();
    open();
    step(0, BUT_RIGHT); // Box1 to Timer2, to leave the list elsewhere than its first row
    GUI_SetSelected(GUI_ShowScrollableRowCol(&l.scrollable, 3, 0));
    press(BUT_ENTER);
    EXPECT_TRUE(gui_objs.toggleicon.revert.header.flags & OBJ_USED);
    EXPECT_EQ(pagemem.toggleicon.element, 0);
    press(BUT_EXIT);
    EXPECT_TRUE(l.scrollable.header.flags & OBJ_USED);
    EXPECT_EQ(GUI_GetSelected(), &l.row[3].name.button.header); // the row it was left on
    // A toggle without a source opens nothing.
    ELEM_SET_SRC(Model.layout.elements[0], 0);
    GUI_SetSelected(GUI_ShowScrollableRowCol(&l.scrollable, 3, 0));
    press(BUT_ENTER);
    EXPECT_TRUE(l.scrollable.header.flags & OBJ_USED);
}

TEST_F(LayoutEditor, GraphicalViewSelectsAndMovesElements) {
    mixed_layout();
    open();
    long_enter();
    ASSERT_TRUE(v.elem[0].header.flags & OBJ_USED);
    EXPECT_EQ(GUI_GetSelected(), &v.elem[0].header); // the first element's box
    EXPECT_EQ(text(v.x_value), "10");
    EXPECT_EQ(text(v.y_value), "45");
    EXPECT_EQ(text(v.elem[0]), "1");
    EXPECT_EQ(text(v.elem[5]), "3"); // the third box
    EXPECT_EQ(text(v.elem[6]), "Model");
    EXPECT_TRUE(v.arrow[0].header.flags & OBJ_HIDDEN);
    press(BUT_DOWN); // the GUI moves between boxes
    EXPECT_EQ(GUI_GetSelected(), &v.elem[1].header);
    EXPECT_EQ(text(v.x_value), "10");
    EXPECT_EQ(text(v.y_value), "12");
    press(BUT_ENTER);
    EXPECT_FALSE(v.arrow[0].header.flags & OBJ_HIDDEN);
    press(BUT_RIGHT);
    press(BUT_RIGHT);
    press(BUT_DOWN);
    EXPECT_EQ(ELEM_X(Model.layout.elements[1]), 12u);
    EXPECT_EQ(ELEM_Y(Model.layout.elements[1]), 13u);
    EXPECT_EQ(GUI_GetSelected(), &v.elem[1].header); // selected again after the boxes are rebuilt
    EXPECT_EQ(text(v.x_value), "12");
    GUI_RefreshScreen();
    guitest::expect_frame("layout_view_moved");
    // A long press moves 10 pixels per step; the element stays on the screen, y at least 1.
    press(BUT_RIGHT, 1500);                           // one press, then long presses
    EXPECT_EQ(ELEM_X(Model.layout.elements[1]), 80u); // 128 - 48
    press(BUT_UP, 700);
    press(BUT_UP, 700);
    EXPECT_EQ(ELEM_Y(Model.layout.elements[1]), 1u);
    press(BUT_LEFT, 1300);
    EXPECT_EQ(ELEM_X(Model.layout.elements[1]), 0u);
    press(BUT_DOWN, 1300);
    EXPECT_EQ(ELEM_Y(Model.layout.elements[1]), 50u); // 64 - 14
    // Exit ends the move; Up and Down go back to choosing boxes.
    press(BUT_EXIT);
    EXPECT_TRUE(v.arrow[0].header.flags & OBJ_HIDDEN);
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &v.elem[2].header);
    EXPECT_EQ(ELEM_Y(Model.layout.elements[1]), 50u);
    // A second Exit rebuilds the list at the row the view was opened from.
    press(BUT_EXIT);
    EXPECT_TRUE(l.scrollable.header.flags & OBJ_USED);
    EXPECT_EQ(GUI_GetSelected(), &l.row[0].value.header);
}

TEST_F(LayoutEditor, GraphicalViewOfAnEmptyLayoutStillLeaves) {
    open();
    long_enter();
    EXPECT_FALSE(v.elem[0].header.flags & OBJ_USED);
    press(BUT_ENTER);
    press(BUT_EXIT);
    EXPECT_TRUE(l.scrollable.header.flags & OBJ_USED);
}

TEST_F(LayoutEditor, LeavingTheViewByAPageChangeDropsItsSelectionHook) {
    mixed_layout();
    open();
    long_enter();
    PAGE_ChangeByID(PAGEID_MAIN, 0); // the quick-page keys can leave the view like this
    press(BUT_ENTER);                // the main page's objects share the storage: nothing of the view runs
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    open();
    EXPECT_EQ(GUI_GetSelected(), &l.row[0].value.header);
}

TEST_F(LayoutEditor, LayoutFileWithUnknownNamesLoadsWhatItCan) {
    FileTree tree;
    FileTree::write("layout/odd.ini", "[gui-128x64]\n"
                                      "Big-box=10,12,Timer9\n"    // no such source: the box shows none
                                      "Gauge=1,1\n"               // no such kind: dropped
                                      "Toggle=10,45,1,2,3,SW Z\n" // no such switch: the toggle has none
                                      "Bargraph=5,5,Ch99\n"       // no such channel: dropped
                                      "Battery=92,49\n"
                                      "quickpage1=No page\n" // no such page: unset
                                      "quickpage2=Timers\n");
    EXPECT_TRUE(CONFIG_ReadLayout("layout/odd.ini"));
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(ELEM_TYPE(Model.layout.elements[0]), unsigned{ELEM_BIGBOX});
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[0]), 0u);
    EXPECT_EQ(ELEM_TYPE(Model.layout.elements[1]), unsigned{ELEM_TOGGLE});
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[1]), 0u);
    EXPECT_EQ(Model.layout.elements[1].extra[1], 2);
    EXPECT_EQ(ELEM_TYPE(Model.layout.elements[2]), unsigned{ELEM_BATTERY});
    EXPECT_EQ(Model.layout.quickpage[0], 0);
    EXPECT_EQ(Model.layout.quickpage[1], PAGEID_TIMER);
}

} // namespace
