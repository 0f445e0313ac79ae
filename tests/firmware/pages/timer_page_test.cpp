// The timers page and the set-permanent-timer screen driven by the navigation keys: which widgets
// each kind shows (advanced and standard mixer), the kind selector's steps and wrap, the control
// selectors, the start value, the "Reset" confirmation, and setting or adding to a permanent
// timer with the 100-hour wrap and no cancel.
#include <cstring>
#include <string>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/pages/pages.h"
#include "firmware/timer.h"

namespace {

// A test fills Model.timers first and then calls open(), which runs TIMER_Init before the page
// appears, so that the running values match the stored settings. Keys then move through the
// widgets, and the results are read in three places that must agree: the model, TIMER_GetValue and
// the widget's text. The widgets in o belong to the timer on screen, so another timer has to be
// scrolled into view before they act on it. The set-permanent-timer screen has its own widgets in
// so but runs under the same page id.
class TimerPage : public guitest::Screen {
  protected:
    TimerObjs &o = gui_objs.timer;
    SetTimerObjs &so = gui_objs.settimer;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        memset(&Transmitter, 0, sizeof Transmitter);
        Display.metrics = {10, 9, 10, 10};
        PAGE_Init();
    }
    void open() {
        TIMER_Init();
        PAGE_ChangeByID(PAGEID_TIMER, -1);
        GUI_RefreshScreen();
    }
    static std::string text(guiTextSelect &s) { return s.ValueCB(&s.header, 0, s.cb_data); }
    static std::string text(guiLabel &l) {
        return l.strCallback ? l.strCallback(&l.header, l.cb_data) : static_cast<const char *>(l.cb_data);
    }
    static std::string text(guiButton &b) { return b.strCallback(&b.header, b.cb_data); }
    // A widget can exist and still be hidden, so both flags count.
    static bool shown(const guiObject &obj) { return (obj.flags & OBJ_USED) && !(obj.flags & OBJ_HIDDEN); }
    // The selectable widgets of the timer on screen, in selection order.
    std::vector<guiObject *> order() {
        // Walks the columns of the current row until the page returns null, so hidden widgets must
        // be left out by the page itself for the comparison to hold.
        std::vector<guiObject *> v;
        for (int col = 0;
             guiObject *p = GUI_GetScrollableObj(&o.scrollable, GUI_ScrollableCurrentRow(&o.scrollable), col);
             col++)
            v.push_back(p);
        return v;
    }
    // Selects the widget with Down from the kind selector.
    void go(guiObject *target) {
        GUI_SetSelected(&o.kind.header);
        // The limit of six presses ends the search when the target is hidden or not selectable;
        // the ASSERT then reports it.
        for (int i = 0; i < 6 && GUI_GetSelected() != target; i++)
            press(BUT_DOWN);
        ASSERT_EQ(GUI_GetSelected(), target);
    }
};

TEST_F(TimerPage, EachKindShowsItsWidgets) {
    struct Expect {
        MixerMode mode;
        TimerType type;
        const char *switch_label;
        bool resetsrc, start, reset;
        unsigned start_line;
    } cases[] = {
        {MIXER_ADVANCED, TIMER_STOPWATCH, "Switch", true, false, false, 3},
        {MIXER_ADVANCED, TIMER_STOPWATCH_PROP, "Control", true, false, false, 3},
        {MIXER_ADVANCED, TIMER_COUNTDOWN, "Switch", true, true, false, 3},
        {MIXER_ADVANCED, TIMER_COUNTDOWN_PROP, "Control", true, true, false, 3},
        {MIXER_ADVANCED, TIMER_PERMANENT, "Switch", false, false, true, 3},
        {MIXER_STANDARD, TIMER_COUNTDOWN, "Switch", false, true, false, 2},
        {MIXER_STANDARD, TIMER_PERMANENT, "Switch", false, false, true, 2},
    };
    for (const Expect &c : cases) {
        SCOPED_TRACE(std::string(TIMER_TYPE_WORDS[c.type]) + (c.mode ? " standard" : " advanced"));
        Model.mixer_mode = c.mode;
        Model.timers[0].type = c.type;
        // Opened again for each case, after the mode and type are set, because the page picks its
        // widgets from them.
        open();
        EXPECT_EQ(text(o.kind), TIMER_TYPE_WORDS[c.type]);
        EXPECT_EQ(text(o.src_label), c.switch_label);
        EXPECT_EQ(shown(o.resetsrc.header), c.resetsrc);
        EXPECT_EQ(shown(o.start.header), c.start);
        EXPECT_EQ(shown(o.start_label.header), c.start);
        EXPECT_EQ(shown(o.reset.header), c.reset);
        EXPECT_EQ(shown(o.setto.header), c.reset);
        EXPECT_EQ(o.start.header.box.y, PAGE_HeaderHeight() + c.start_line * Display.metrics.line_space);
        // Built in the order Down visits the widgets; order() is compared by address, so a swapped
        // pair fails as well.
        std::vector<guiObject *> expected = {&o.kind.header, &o.src.header};
        if (c.resetsrc) expected.push_back(&o.resetsrc.header);
        if (c.start) expected.push_back(&o.start.header);
        if (c.reset) expected.insert(expected.end(), {&o.reset.header, &o.setto.header});
        EXPECT_EQ(order(), expected);
    }
}

TEST_F(TimerPage, ChangingTheKindResetsTheTimerAndRebuildsTheScreen) {
    // The third value is the start in seconds and the fourth the stored permanent time in
    // milliseconds: 60 gives 60000 and 36000000 is ten hours.
    Model.timers[0] = {0, 0, 60, 36000000, TIMER_COUNTDOWN};
    open();
    EXPECT_EQ(TIMER_GetValue(0), 60000);
    press(BUT_RIGHT);
    press(BUT_RIGHT); // countdown -> cntdn-prop -> permanent
    EXPECT_EQ(Model.timers[0].type, TIMER_PERMANENT);
    EXPECT_EQ(TIMER_GetValue(0), 36000000); // the stored value
    EXPECT_FALSE(shown(o.start.header));
    EXPECT_FALSE(shown(o.resetsrc.header));
    EXPECT_TRUE(shown(o.reset.header));
    EXPECT_EQ(text(o.reset), "10:00:00");
    press(BUT_RIGHT); // stays at the last kind
    EXPECT_EQ(Model.timers[0].type, TIMER_PERMANENT);
    press(BUT_ENTER); // pressing wraps to the first
    EXPECT_EQ(Model.timers[0].type, TIMER_STOPWATCH);
    // A stopwatch starts at 0 and does not take over the stored permanent value.
    EXPECT_EQ(TIMER_GetValue(0), 0);
    EXPECT_EQ(text(o.kind), "stopwatch");
}

TEST_F(TimerPage, ControlSelectorsStepPressAndResetTheTimer) {
    Model.timers[0] = {0, 0, 30, 0, TIMER_COUNTDOWN};
    open();
    go(&o.src.header);
    press(BUT_ENTER); // nothing to invert yet
    EXPECT_EQ(Model.timers[0].src, 0);
    press(BUT_RIGHT);
    EXPECT_EQ(Model.timers[0].src, 1);
    EXPECT_EQ(text(o.src), "AIL");
    press(BUT_ENTER);
    // The top bit, 0x80, marks the inversion, so source 1 becomes 0x81.
    EXPECT_EQ(Model.timers[0].src, 0x81);
    EXPECT_EQ(text(o.src), "!AIL");
    press(BUT_LEFT); // back to none: no inverted none, which the model file cannot hold
    EXPECT_EQ(Model.timers[0].src, 0);
    EXPECT_EQ(text(o.src), "None");
    press(BUT_RIGHT);
    press(BUT_ENTER);
    go(&o.resetsrc.header);
    press(BUT_RIGHT);
    EXPECT_EQ(Model.timers[0].resetsrc, 1);
    go(&o.start.header);
    // The countdown runs for a second so that it has left its start value. Reading exactly 35000
    // afterwards then proves that the change reset it.
    TIMER_StartStop(0);
    run(1000);
    press(BUT_RIGHT); // a change resets the countdown to the new start
    EXPECT_EQ(Model.timers[0].time, 35);
    EXPECT_EQ(TIMER_GetValue(0), 35000);
    EXPECT_EQ(text(o.start), "00:35");
    press(BUT_RIGHT, 700); // long press: 30 s at a time
    // The number of repeats in 700 ms is left open; the checks ask for some movement and for whole
    // steps of 30 s from 35.
    EXPECT_GT(Model.timers[0].time, 35);
    EXPECT_EQ((Model.timers[0].time - 35) % 30, 0);
    // Five seconds below the top: the first press reaches 5940 s, which is 99 minutes or 01:39:00,
    // and the second must not go past it.
    Model.timers[0].time = 5935;
    press(BUT_RIGHT);
    press(BUT_RIGHT);
    EXPECT_EQ(Model.timers[0].time, 5940);
    EXPECT_EQ(text(o.start), "01:39:00");
}

TEST_F(TimerPage, StandardHelicopterControlIsNoneOrTheThrottleChannel) {
    Model.mixer_mode = MIXER_STANDARD;
    Model.type = MODELTYPE_HELI;
    open();
    go(&o.src.header);
    press(BUT_LEFT);
    EXPECT_EQ(Model.timers[0].src, 0);
    press(BUT_RIGHT);
    EXPECT_EQ(Model.timers[0].src, SOURCE_FIRST_CHANNEL + 2); // Ch3 in the default channel order
    press(BUT_ENTER);
    press(BUT_RIGHT); // already there: keeps the inversion
    EXPECT_EQ(Model.timers[0].src, 0x80 | (SOURCE_FIRST_CHANNEL + 2));
    // One step down goes straight from the channel to none and takes the inversion bit with it.
    press(BUT_LEFT);
    EXPECT_EQ(Model.timers[0].src, 0);
}

TEST_F(TimerPage, ResetAsksFirstAndZeroesTheStoredValue) {
    Model.timers[1] = {0, 0, 0, 7200000, TIMER_PERMANENT};
    open();
    // Brings the second timer into view first, so that the reset button in o acts on timers[1].
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&o.scrollable, 1 << 8));
    go(&o.reset.header);
    press(BUT_ENTER);
    // Stop if no dialog came up, because the next Enter would then press the page's own button.
    ASSERT_TRUE(PAGE_DialogVisible());
    press(BUT_ENTER); // Cancel is the default
    EXPECT_EQ(Model.timers[1].val, 7200000);
    go(&o.reset.header);
    press(BUT_ENTER);
    // Up moves from Cancel to the other button.
    press(BUT_UP);
    press(BUT_ENTER); // Ok
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timers[1].val, 0);
    // The stored value and the running one must both be zero, or the old time would come back from
    // whichever was missed.
    EXPECT_EQ(TIMER_GetValue(1), 0);
}

TEST_F(TimerPage, SetPermanentTimerAddsSetsAndStoresOnExit) {
    struct Case {
        const char *what;
        int32_t start;
        // Down and Up move between unit, amount and mode, while Left and Right change the selected
        // one. For 1:02:03 the keys enter 1 hour, go back up to choose minutes and enter 2, do the
        // same for 3 seconds, and then switch the mode to "Set" and press it.
        std::vector<Button> keys; // from the unit selector ("Hour")
        // In milliseconds: 10 h + 2 h is 43200000, and 1:02:03 is 3723 s or 3723000. The third
        // case starts at 99 h, and adding 2 h gives 0, not the 1 h left over. The last case enters
        // an amount but does not press the mode, so the old value stays.
        int32_t stored;
    } cases[] = {
        {"add 2 hours", 36000000, {BUT_DOWN, BUT_RIGHT, BUT_RIGHT, BUT_DOWN, BUT_ENTER}, 43200000},
        {"set 1:02:03",
         36000000,
         {BUT_DOWN, BUT_RIGHT, BUT_UP, BUT_LEFT, BUT_DOWN, BUT_RIGHT, BUT_RIGHT, BUT_UP, BUT_LEFT, BUT_DOWN,
          BUT_RIGHT, BUT_RIGHT, BUT_RIGHT, BUT_DOWN, BUT_LEFT, BUT_ENTER},
         3723000},
        {"past 100 hours wraps to 0", 356400000, {BUT_DOWN, BUT_RIGHT, BUT_RIGHT, BUT_DOWN, BUT_ENTER}, 0},
        {"no press keeps the value", 36000000, {BUT_DOWN, BUT_RIGHT}, 36000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model.timers[0] = {0, 0, 0, c.start, TIMER_PERMANENT};
        open();
        go(&o.setto.header);
        press(BUT_ENTER);
        // The screen has changed but the page id has not, so the selected widget is what shows
        // that the set screen is up.
        EXPECT_EQ(PAGE_GetID(), PAGEID_TIMER);
        EXPECT_EQ(GUI_GetSelected(), &so.unit.header);
        EXPECT_EQ(text(so.unit), "Hour");
        EXPECT_EQ(text(so.mode), "Add");
        for (Button k : c.keys)
            press(k);
        press(BUT_EXIT);
        EXPECT_EQ(Model.timers[0].val, c.stored);
        EXPECT_EQ(TIMER_GetValue(0), c.stored);
        // Back on the timers page at the "Set to" button.
        EXPECT_EQ(GUI_GetSelected(), &o.setto.header);
    }
}

TEST_F(TimerPage, SetPermanentTimerScreenShowsItsValues) {
    Model.timers[2] = {0, 0, 0, 36000000, TIMER_PERMANENT};
    TIMER_Init();
    PAGE_ChangeByID(PAGEID_TIMER, -1);
    // The set screen is opened directly for the third timer, so the timers page's widgets are
    // removed by hand before it creates its own.
    PAGE_RemoveAllObjects();
    PAGE_SetTimerInit(2);
    EXPECT_EQ(text(so.current), "10:00:00");
    press(BUT_DOWN);
    press(BUT_RIGHT, 700); // long press: ten hours at a time
    const int hours = std::stoi(text(so.amount));
    EXPECT_GT(hours, 0);
    // How often a 700 ms press repeats is left open; a multiple of ten shows that no single-hour
    // step was mixed in.
    EXPECT_EQ(hours % 10, 0);
    EXPECT_EQ(text(so.duration), std::to_string(hours) + ":00:00");
    press(BUT_UP);
    press(BUT_LEFT);
    EXPECT_EQ(text(so.unit), "Minute");
    // Each unit keeps its own amount, so minutes start at 0 although hours were entered.
    EXPECT_EQ(text(so.amount), "0");
    press(BUT_DOWN);
    // Held long enough to run into the upper end: minutes stop at 59 and do not carry into the
    // hours.
    press(BUT_RIGHT, 6000);
    EXPECT_EQ(text(so.amount), "59");
    press(BUT_DOWN);
    press(BUT_LEFT);
    EXPECT_EQ(text(so.mode), "Set");
    // Choosing "Set" does not apply the entered time; the result still shows the timer's ten
    // hours.
    EXPECT_EQ(text(so.result), "10:00:00"); // until pressed
}

TEST_F(TimerPage, ExitGoesBackToTheMenu) {
    open();
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

} // namespace
