// The standard-mixer pages over the bundled helicopter template: a model whose rules do not fit a
// page's function gets "Invalid model ini!" and nothing else (never a read or write past the rule
// sets), the generated curve points, the pitch hold rule added and dropped, the gyro gain and the
// swash mix as stored.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"
#include "firmware/stdmixer.h"

namespace {

// A test starts from a freshly loaded helicopter template, bends Model or mapped_std_channels
// where it needs another shape, and then opens a page through open(), so that the page finds the
// changed rules as it comes up. From there the tests call the widgets' ValueCB and SelectCB
// callbacks directly or press keys. They compare the returned text with the rules now in
// Model.mixers, because a page edits those rules in place. The constants here are source numbers
// that go into a rule's sw field or a switch slot.
constexpr uint8_t HOLD0 = 7, SWA0 = 11, SWA1 = 12, SWA2 = 13;

class StdPages : public guitest::Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        Transmitter = {}; // every switch fitted
        Display.metrics = {10, 9, 10, 10};
        Display.font[TINY_FONT].font = small;
        PAGE_Init();
        heli();
    }
    static void heli() {
        clear_model(1);
        Model.num_channels = 7;
        // A failed ASSERT returns from heli() alone: the test is marked failed but its caller runs
        // on.
        ASSERT_TRUE(CONFIG_ReadTemplate("heli_std.ini"));
    }
    // Going through the menu first means the page is entered from another page even when the test
    // already had it open.
    static void open(unsigned page) {
        PAGE_ChangeByID(PAGEID_MENU, 0);
        PAGE_ChangeByID(page, 0);
        GUI_RefreshScreen();
    }
    // The page shows the one label and nothing else.
    static bool invalid_shown() {
        // The label must be the head of the object list and have no successor, so one extra widget
        // makes this false. The callback is ruled out before cb_data is read as text.
        return objHEAD == &gui_objs.stdfields.msg.header && !objHEAD->next &&
               !gui_objs.stdfields.msg.strCallback &&
               std::string(static_cast<const char *>(gui_objs.stdfields.msg.cb_data)) == "Invalid model ini!";
    }
    // Makes `times` calls and returns the text of the last one, which is why the loop stops one
    // short: 20 steps are 19 discarded calls and a final one. With dir 0 the tests read a value
    // without stepping it.
    static std::string step(guiTextSelect &s, int dir = 0, int times = 1) {
        for (int i = 0; i < times - 1; i++)
            s.ValueCB(&s.header, dir, s.cb_data);
        return s.ValueCB(&s.header, dir, s.cb_data);
    }
    static void set_rules(unsigned dest, std::vector<uint8_t> switches) {
        std::vector<Mixer> list;
        for (uint8_t sw : switches) {
            Mixer m{};
            m.src = SOURCE_THR;
            m.dest = static_cast<uint8_t>(dest);
            m.sw = sw;
            // The size before the push numbers the rules 10, 11, 12 and so on, so a test can tell
            // which rule a copy came from.
            m.scalar = static_cast<int8_t>(10 + list.size());
            m.curve.type = CURVE_9POINT;
            list.push_back(m);
        }
        if (list.empty()) {
            for (Mixer &m : Model.mixers)
                if (m.dest == dest) m = Mixer{};
            MIXER_SetMixers(nullptr, 0);
        } else {
            MIXER_SetMixers(list.data(), static_cast<unsigned>(list.size()));
        }
    }
    // Lists the switches in the order the rules stand in the model. A rule with src 0 counts as an
    // empty slot; without that test zeroed slots, whose dest is 0 as well, would pass for rules of
    // the first channel.
    static std::vector<int> sw_of(unsigned dest) {
        std::vector<int> v;
        for (const Mixer &m : Model.mixers)
            if (m.src && m.dest == dest) v.push_back(m.sw);
        return v;
    }
};

} // namespace

TEST_F(StdPages, MisshapenRuleSetsAreAnsweredNotOverrun) {
    struct Shape {
        const char *name;
        void (*make)();
        // Pages not listed here must not show the message, so an empty list means that no page may
        // refuse the shape.
        std::vector<unsigned> invalid_pages;
    };
    const Shape shapes[] = {
        {"the template as it is", [] {}, {}},
        {"no rules at all",
         [] { memset(Model.mixers, 0, sizeof Model.mixers); },
         {PAGEID_DREXP, PAGEID_THROCURVES, PAGEID_PITCURVES, PAGEID_GYROSENSE}},
        {"six throttle rules",
         [] {
             set_rules(mapped_std_channels.throttle, {0, 10, 10, 10, 10, 10});
         },
         {PAGEID_THROCURVES}},
        {"fly-mode slot on a stick",
         [] { mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = SOURCE_THR; },
         {PAGEID_THROCURVES, PAGEID_PITCURVES}},
        {"five gyro rules on Ch7",
         [] {
             // Destinations count from 0, so 6 is Ch7, the last of the seven channels set in
             // heli().
             set_rules(6, {0, 10, 10, 10, 10});
         },
         {PAGEID_GYROSENSE}},
        {"rules on Virt10",
         [] {
             set_rules(25, {0, 8, 10, 12});
         },
         {}},
        {"pitch hold rule past four rules",
         [] {
             mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = SWA0;
             // set_rules is given destination 18 alone, so the throttle rules stay as loaded while
             // the fly-mode slot changes, and the throttle page is the one expected to refuse.
             set_rules(18, {0, SWA1, SWA2, HOLD0 | SOURCE_INVERTED, HOLD0 | SOURCE_INVERTED});
         },
         {PAGEID_THROCURVES}},
    };
    for (const Shape &s : shapes) {
        for (unsigned page = PAGEID_REVERSE; page <= PAGEID_SWITCHASSIGN; page++) {
            SCOPED_TRACE(std::string(s.name) + ", page " + std::to_string(page));
            // The template is reloaded for each page because the keys pressed in the previous pass
            // may have edited the model. The shape has to be made after the reload and before the
            // page opens.
            heli();
            s.make();
            open(page);
            const bool expected =
                std::find(s.invalid_pages.begin(), s.invalid_pages.end(), page) != s.invalid_pages.end();
            EXPECT_EQ(invalid_shown(), expected);
            // Keys on whatever the page shows stay within its rule sets (the sanitizers watch).
            for (Button b :
                 {BUT_DOWN, BUT_RIGHT, BUT_LEFT, BUT_ENTER, BUT_DOWN, BUT_RIGHT, BUT_UP, BUT_RIGHT})
                press(b);
            // Draws once more after the keys, so the drawing code also runs over whatever state
            // they left.
            GUI_RefreshScreen();
        }
    }
}

TEST_F(StdPages, CurvePointsBetweenAnchorsAreGenerated) {
    set_rules(mapped_std_channels.throttle, {0, 10});
    Mixer *normal = &Model.mixers[0];
    // The pointer above assumes that the throttle rule stands first in the model; stop here if it
    // does not.
    ASSERT_EQ(normal->dest, mapped_std_channels.throttle);
    normal->curve.points[0] = -100;
    normal->curve.points[8] = 100;
    open(PAGEID_THROCURVES);
    StdCurvesObjs &o = gui_objs.stdcurves;
    ASSERT_EQ(step(o.mode), "Normal");
    // The end points were written straight into the model. An edit through the page is used to
    // have the points between generated, and a step up and back leaves the end point where it was.
    step(o.value[0], 1);
    step(o.value[0], -1); // L back to -100: everything between follows the line
    auto points = [&] { return std::vector<int>(normal->curve.points, normal->curve.points + 9); };
    // Eight equal intervals from -100 to 100 give 25 a point.
    EXPECT_EQ(points(), (std::vector<int>{-100, -75, -50, -25, 0, 25, 50, 75, 100}));
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&o.value[4]));
    EXPECT_EQ(step(o.value[4], 1), "0");                         // a generated point is not edited
    o.value[4].SelectCB(&o.value[4].header, o.value[4].cb_data); // M set by hand
    EXPECT_EQ(step(o.value[4], 1, 20), "20");
    // The middle is now an anchor, so there are two lines: (20 + 100) / 4 = 30 a point on the left
    // and (100 - 20) / 4 = 20 on the right.
    EXPECT_EQ(points(), (std::vector<int>{-100, -70, -40, -10, 20, 40, 60, 80, 100}));
    o.value[4].SelectCB(&o.value[4].header, o.value[4].cb_data); // generated again
    EXPECT_EQ(points(), (std::vector<int>{-100, -75, -50, -25, 0, 25, 50, 75, 100}));
}

TEST_F(StdPages, PitchHoldRuleIsAddedAndDropped) {
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = SWA0;
    STDMIXER_SaveSwitches();
    set_rules(18, {0, SWA1, SWA2}); // three positions, no hold rule
    open(PAGEID_PITCURVES);
    StdCurvesObjs &o = gui_objs.stdcurves;
    EXPECT_TRUE(o.hold.header.flags & OBJ_HIDDEN);
    // Three steps on from the first mode reach the hold curve. Without a hold rule there is
    // nothing to edit, so the values and the graph are hidden until the rule is switched on.
    EXPECT_EQ(step(o.mode, 1, 3), "Thr hold");
    EXPECT_FALSE(o.hold.header.flags & OBJ_HIDDEN);
    EXPECT_EQ(step(o.hold), "Off");
    EXPECT_TRUE(o.value[0].header.flags & OBJ_HIDDEN);
    EXPECT_TRUE(o.graph.header.flags & OBJ_HIDDEN);

    EXPECT_EQ(step(o.hold, 1), "On");
    EXPECT_EQ(sw_of(18), (std::vector<int>{0, SWA1, SWA2, HOLD0 | SOURCE_INVERTED}));
    const Mixer *hold = pagemem.stdmix.cur_mixer;
    // Checked with ASSERT because the next lines read through the pointer.
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->sw, HOLD0 | SOURCE_INVERTED);
    EXPECT_EQ(hold->scalar, 10); // a copy of the first rule
    EXPECT_FALSE(o.value[0].header.flags & OBJ_HIDDEN);

    EXPECT_EQ(step(o.hold, -1), "Off");
    EXPECT_EQ(sw_of(18), (std::vector<int>{0, SWA1, SWA2}));
}

TEST_F(StdPages, GyroGainAndSwashMixAsStored) {
    open(PAGEID_GYROSENSE);
    StdFieldsObjs &o = gui_objs.stdfields;
    EXPECT_EQ(step(o.value[2]), "75%");
    EXPECT_EQ(step(o.value[2], -1, 25), "50%");
    EXPECT_EQ(sw_of(4).size(), 2u);
    // Finds the i-th rule of a destination. k advances on matching rules alone, since it stands
    // last in the && chain; -1000 lies outside the int8_t range and cannot be mistaken for a
    // stored scalar.
    auto scalar = [](unsigned dest, unsigned i) {
        unsigned k = 0;
        for (const Mixer &m : Model.mixers)
            if (m.src && m.dest == dest && k++ == i) return static_cast<int>(m.scalar);
        return -1000;
    };
    // 50% is stored as 0 and 100% as 100, so one percent on screen is two units of the scalar.
    EXPECT_EQ(scalar(4, 0), 0);
    EXPECT_EQ(step(o.value[2], 1, 60), "100%"); // held at 100 %
    EXPECT_EQ(scalar(4, 0), 100);
    // Choosing another channel moves both gyro rules with their gain from destination 4 to 6, and
    // the template mark goes with them, leaving the old channel empty.
    EXPECT_EQ(step(o.value[0], 1), "AUX2/Ch7");
    EXPECT_TRUE(sw_of(4).empty());
    EXPECT_EQ(sw_of(6).size(), 2u);
    EXPECT_EQ(scalar(6, 0), 100);
    EXPECT_EQ(Model.templates[6], TEMPLATE_EXPO_DR);
    EXPECT_EQ(Model.templates[4], TEMPLATE_NONE);
    EXPECT_EQ(step(o.value[0], -1), "GEAR/Ch5");
    EXPECT_EQ(sw_of(4).size(), 2u);

    open(PAGEID_SWASH);
    EXPECT_EQ(step(o.value[1], -1, 120), "-60"); // AIL Mix
    // The mix is stored as a size, 60, with its sign kept apart in swash_invert; back at 0 the
    // invert bit is cleared.
    EXPECT_EQ(Model.swash_mix[0], 60);
    EXPECT_TRUE(Model.swash_invert & SWASH_INV_AILERON);
    EXPECT_EQ(step(o.value[1], 1, 60), "0");
    EXPECT_FALSE(Model.swash_invert & SWASH_INV_AILERON);
    EXPECT_EQ(step(o.type, -1), "1Servo");
    for (unsigned i = 0; i < 3; i++) {
        EXPECT_FALSE(GUI_IsTextSelectEnabled(&o.value[i]));
        EXPECT_EQ(step(o.value[i]), "None");
    }
}
