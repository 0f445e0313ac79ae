// The trims page and its editor driven by the navigation keys: the step selector's order, ends
// and texts, the input names through the stick mode, the editor disabling "Trim -" and "Switch"
// by step, absent buttons skipped, Save storing the copy (and the trim buttons following it) and
// Exit dropping it.
#include <cstring>
#include <string>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/inputs.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"

namespace {

class TrimPage : public guitest::Screen {
  protected:
    TrimObjs &o = gui_objs.trim;
    TrimEditObjs &e = gui_objs.trimedit;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.mode = MODE_2;
        Display.metrics = {10, 9, 10, 10};
        // The usual six trims: sticks 1..4 on the trim buttons, two unused.
        const uint8_t buttons[4][2] = {{BUT_TRIM_RH_POS, BUT_TRIM_RH_NEG},
                                       {BUT_TRIM_LV_POS, BUT_TRIM_LV_NEG},
                                       {BUT_TRIM_RV_POS, BUT_TRIM_RV_NEG},
                                       {BUT_TRIM_LH_POS, BUT_TRIM_LH_NEG}};
        for (unsigned t = 0; t < 4; t++)
            Model.trims[t] = {static_cast<uint8_t>(t + 1), buttons[t][0], buttons[t][1], 1, 0, {}};
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_TRIM, -1);
        GUI_RefreshScreen();
    }
    static std::string text(guiTextSelect &s) { return s.ValueCB(&s.header, 0, s.cb_data); }
    static std::string text(guiButton &b) { return b.strCallback(&b.header, b.cb_data); }
    static std::string text(guiLabel &l) { return l.strCallback(&l.header, l.cb_data); }
    void edit(unsigned trim) {
        GUI_SetSelected(GUI_ShowScrollableRowCol(&o.scrollable, static_cast<int>(trim), 0));
        press(BUT_ENTER);
        ASSERT_EQ(PAGE_GetModal(), 1);
    }
    // Selects editor row `row` with Down from the first.
    void go(unsigned row) {
        GUI_SetSelected(&e.value[0].header);
        for (unsigned i = 0; i < row; i++)
            press(BUT_DOWN);
        ASSERT_EQ(GUI_GetSelected(), &e.value[row].header);
    }
};

TEST(TrimStep, PositionsWalkSwitchModesThenTenthsThenPercent) {
    const std::pair<unsigned, unsigned> table[] = {
        {TRIM_ONOFF, 0}, {TRIM_TOGGLE, 1}, {TRIM_MOMENTARY, 2}, {TRIM_3POS, 3},
        {1, 4},          {99, 102},        {100, 103},          {190, 193},
    };
    for (const auto &[value, position] : table) {
        EXPECT_EQ(TRIMPAGE_StepPosition(value), position) << value;
        EXPECT_EQ(TRIMPAGE_StepValue(position), value) << position;
    }
}

TEST_F(TrimPage, ListShowsMappedInputsStepsAndUpButtons) {
    // Stick mode 2 swaps elevator and throttle.
    EXPECT_EQ(text(o.input[0]), "AIL");
    EXPECT_EQ(text(o.input[1]), "THR");
    EXPECT_EQ(text(o.input[2]), "ELE");
    EXPECT_EQ(text(o.step[0]), "0.1");
    EXPECT_EQ(text(o.pos[0]), "TRIMRH+");
    EXPECT_EQ(text(o.pos[4]), "None");
    EXPECT_EQ(o.step[0].desc.font, Display.font[TINY_FONT].font);
}

TEST_F(TrimPage, StepSelectorOrderAndEnds) {
    struct Case {
        uint8_t from;
        Button key;
        unsigned times;
        uint8_t to;
        const char *text;
    } cases[] = {
        {TRIM_ONOFF, BUT_LEFT, 1, TRIM_ONOFF, "On/Off"},
        {TRIM_ONOFF, BUT_RIGHT, 1, TRIM_TOGGLE, "Toggle"},
        {TRIM_3POS, BUT_RIGHT, 1, 1, "0.1"},
        {1, BUT_LEFT, 1, TRIM_3POS, "3 Pos"},
        {5, BUT_RIGHT, 0, 5, "0.5"},
        {99, BUT_RIGHT, 1, 100, "10"},
        {190, BUT_RIGHT, 1, 190, "100"},
        {TRIM_MOMENTARY, BUT_LEFT, 1, TRIM_TOGGLE, "Toggle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        Model.trims[0].step = c.from;
        GUI_SetSelected(&o.step[0].header);
        for (unsigned i = 0; i < c.times; i++)
            press(c.key);
        EXPECT_EQ(Model.trims[0].step, c.to);
        EXPECT_EQ(text(o.step[0]), c.text);
    }
    Model.trims[0].step = 1;
    GUI_SetSelected(&o.step[0].header);
    press(BUT_RIGHT, 700); // long press: five positions at a time
    EXPECT_GT(Model.trims[0].step, 1);
    EXPECT_EQ((Model.trims[0].step - 1) % 5, 0);
}

TEST_F(TrimPage, EditorDisablesTrimMinusAndSwitchBySwitchModes) {
    edit(0);
    EXPECT_EQ(text(e.value[0]), "AIL");
    struct Case {
        uint8_t step;
        bool neg, sw;
        const char *neg_text, *sw_text;
    } cases[] = {
        {TRIM_MOMENTARY, false, false, "None", "None"},
        {TRIM_TOGGLE, false, false, "None", "None"},
        {TRIM_ONOFF, true, false, "TRIMRH-", "None"},
        {TRIM_3POS, true, false, "TRIMRH-", "None"},
        {5, true, true, "TRIMRH-", "None"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        // Reach the step from the next position up, so that the selector's change does the enabling.
        pagemem.trim.trim.step = static_cast<uint8_t>(TRIMPAGE_StepValue(TRIMPAGE_StepPosition(c.step) + 1));
        go(1);
        press(BUT_LEFT);
        EXPECT_EQ(pagemem.trim.trim.step, c.step);
        EXPECT_EQ(GUI_IsTextSelectEnabled(&e.value[2]), c.neg);
        EXPECT_EQ(GUI_IsTextSelectEnabled(&e.value[4]), c.sw);
        EXPECT_EQ(text(e.value[2]), c.neg_text);
        EXPECT_EQ(text(e.value[4]), c.sw_text);
    }
    EXPECT_EQ(Model.trims[0].step, 1); // not saved
}

TEST_F(TrimPage, EditorStepsInputsButtonsAndSwitch) {
    Transmitter.ignored_buttons = 1u << BUT_TRIM_RH_POS; // absent: skipped by the button selectors
    edit(0);
    go(0);
    press(BUT_RIGHT); // shown in stick-mode order: AIL, ELE, THR ...
    EXPECT_EQ(text(e.value[0]), "ELE");
    EXPECT_EQ(pagemem.trim.trim.src, SOURCE_THR); // stored unmapped
    go(2);
    press(BUT_RIGHT); // TRIMRH- (7) up: 8 is absent, 9 is next
    EXPECT_EQ(pagemem.trim.trim.neg, BUT_TRIM_RH_POS + 1);
    press(BUT_LEFT);
    EXPECT_EQ(pagemem.trim.trim.neg, BUT_TRIM_RH_NEG);
    pagemem.trim.trim.neg = 0;
    press(BUT_LEFT); // nothing below "None"
    EXPECT_EQ(pagemem.trim.trim.neg, 0);
    EXPECT_EQ(text(e.value[2]), "None");
    Transmitter.ignored_buttons = ~0u & ~1u; // every button absent: the value stays
    press(BUT_RIGHT);
    EXPECT_EQ(pagemem.trim.trim.neg, 0);
    Transmitter.ignored_buttons = 0;
    go(4);
    press(BUT_RIGHT);
    EXPECT_EQ(pagemem.trim.trim.sw, INPUT_GetFirstSwitch(pagemem.trim.trim.sw));
    EXPECT_NE(pagemem.trim.trim.sw, 0);
}

TEST_F(TrimPage, SaveStoresTheCopyAndExitDropsIt) {
    Model.trims[1].step = 19;
    Model.trims[2].pos = Model.trims[2].neg = 0; // its buttons become free
    edit(1);
    go(1);
    press(BUT_RIGHT); // 1.9 -> 2.0
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TRIM);
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(Model.trims[1].step, 19);
    EXPECT_EQ(GUI_GetSelected(), &o.input[1].header); // the row the editor was opened from
    edit(1);
    go(1);
    press(BUT_RIGHT);
    go(3);
    press(BUT_RIGHT); // TRIMLV+ -> TRIMRV-
    GUI_SetSelected(&e.save.header);
    press(BUT_ENTER);
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(Model.trims[1].step, 20);
    EXPECT_EQ(Model.trims[1].pos, BUT_TRIM_RV_NEG);
    EXPECT_EQ(text(o.step[1]), "2.0");
    EXPECT_EQ(text(o.pos[1]), "TRIMRV-");
    // The trim buttons follow the saved record: the new up button moves the trim by its step.
    press(BUT_TRIM_RV_NEG);
    EXPECT_EQ(Model.trims[1].value[0], 2);
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

} // namespace
