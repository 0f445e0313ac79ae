// The limits editor opened by a made-up mixer list for Ch3: every row's value, steps and presses
// driven by the navigation keys, the safety switch enabling "Safe Val", the negative scale
// following the positive one, changes reaching the model on the 100 ms page step, Revert giving
// back the opening record byte for byte, Exit, the channel names and frames of the screen.
#include <cstring>
#include <string>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/mixer.h"
#include "firmware/misc.h"
#include "firmware/pages/pages.h"

namespace {

constexpr unsigned CH = 2;

class Limits : public guitest::Screen {
  protected:
    LimitsObjs &o = gui_objs.limits;
    MixerPageState &mp = pagemem.mixer;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        Model.num_channels = 6;
        Display.metrics = {10, 9, 10, 10}; // header, header widgets, line height, line spacing
        for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++)
            MIXER_SetDefaultLimit(&Model.limits[c]);
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_MIXER, 0);
    }
    // What the mixer list does when a channel's name is pressed.
    void open() {
        mp.channel = CH;
        MIXER_GetLimit(CH, &mp.limit);
        MIXPAGE_EditLimits();
        GUI_RefreshScreen();
    }
    // Selects a row with Down from the first.
    void go(unsigned row) {
        GUI_SetSelected(GUI_ShowScrollableRowOffset(&o.scrollable, 0));
        for (unsigned i = 0; i < row; i++)
            press(BUT_DOWN);
    }
    // The text a row shows now.
    std::string shown(unsigned row) {
        guiTextSelect *s = reinterpret_cast<guiTextSelect *>(GUI_GetScrollableObj(&o.scrollable, row, 0));
        if (!s) return "(not on screen)";
        return s->ValueCB(&s->header, 0, s->cb_data);
    }
    uint32_t model_crc() const { return Crc(&Model, sizeof Model); }
    const Limit &stored() const { return Model.limits[CH]; }
};

TEST_F(Limits, OpensOnTheFirstRowWithTheChannelsValues) {
    Model.limits[CH].subtrim = -5;
    open();
    EXPECT_EQ(GUI_GetSelected(), &o.value[0].header);
    EXPECT_EQ(shown(0), "Normal");
    EXPECT_EQ(shown(1), "Off");
    EXPECT_EQ(shown(3), "0");
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&o.value[3]));
    EXPECT_EQ(shown(4), "-150"); // the field holds the magnitude
    guitest::expect_frame("limits_open");
    go(9);
    EXPECT_EQ(shown(8), "-0.5");
    EXPECT_EQ(shown(9), "0");
}

TEST_F(Limits, KeysStepEachRow) {
    struct Case {
        const char *what;
        unsigned row;
        std::vector<Button> keys;
        Button held; // a long press after the keys, or BUT_LAST for none
        const char *text;
        bool (*check)(const Limit &);
    } cases[] = {
        {"reverse with Right",
         0,
         {BUT_RIGHT},
         BUT_LAST,
         "Reversed",
         [](const Limit &l) { return (l.flags & LIMIT_REVERSE) != 0; }},
        {"normal again with Left",
         0,
         {BUT_RIGHT, BUT_LEFT},
         BUT_LAST,
         "Normal",
         [](const Limit &l) { return l.flags == 0; }},
        {"Enter toggles reverse",
         0,
         {BUT_ENTER},
         BUT_LAST,
         "Reversed",
         [](const Limit &l) { return (l.flags & LIMIT_REVERSE) != 0; }},
        {"fail-safe off ignores steps",
         1,
         {BUT_RIGHT},
         BUT_LAST,
         "Off",
         [](const Limit &l) { return l.failsafe == 0 && l.flags == 0; }},
        {"fail-safe enabled and stepped",
         1,
         {BUT_ENTER, BUT_LEFT},
         BUT_LAST,
         "-1",
         [](const Limit &l) { return l.failsafe == -1 && l.flags == LIMIT_FAILSAFE_EN; }},
        {"fail-safe long press",
         1,
         {BUT_ENTER},
         BUT_RIGHT,
         "",
         [](const Limit &l) { return l.failsafe > 5 && l.failsafe % 5 == 0; }},
        {"min limit steps as a negative number",
         4,
         {BUT_RIGHT},
         BUT_LAST,
         "-149",
         [](const Limit &l) { return l.min == 149; }},
        {"min limit down",
         4,
         {BUT_LEFT, BUT_LEFT},
         BUT_LAST,
         "-152",
         [](const Limit &l) { return l.min == 152; }},
        {"max limit", 5, {BUT_LEFT}, BUT_LAST, "149", [](const Limit &l) { return l.max == 149; }},
        {"negative scale of its own",
         6,
         {BUT_RIGHT},
         BUT_LAST,
         "101",
         [](const Limit &l) { return l.scalar_neg == 101; }},
        {"negative scale back to the positive follows it",
         6,
         {BUT_RIGHT, BUT_LEFT},
         BUT_LAST,
         "100",
         [](const Limit &l) { return l.scalar_neg == 0; }},
        {"positive scale",
         7,
         {BUT_LEFT},
         BUT_LAST,
         "99",
         [](const Limit &l) { return l.scalar == 99 && l.scalar_neg == 0; }},
        {"subtrim", 8, {BUT_LEFT}, BUT_LAST, "-0.1", [](const Limit &l) { return l.subtrim == -1; }},
        {"speed long press",
         9,
         {},
         BUT_RIGHT,
         "",
         [](const Limit &l) { return l.speed >= 5 && l.speed % 5 == 0; }},
        {"speed held at 0", 9, {BUT_LEFT}, BUT_LAST, "0", [](const Limit &l) { return l.speed == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MIXER_SetDefaultLimit(&Model.limits[CH]);
        Model.limits[CH].flags = 0;
        Model.limits[CH].failsafe = 0;
        Model.limits[CH].speed = 0;
        open();
        go(c.row);
        for (Button k : c.keys)
            press(k);
        if (c.held != BUT_LAST) press(c.held, 700);
        EXPECT_TRUE(c.check(mp.limit));
        if (*c.text) EXPECT_EQ(shown(c.row), c.text);
        // Every step that moved a value flags the limit, even one that went back again.
        const bool unchanged =
            !strcmp(c.what, "fail-safe off ignores steps") || !strcmp(c.what, "speed held at 0");
        EXPECT_EQ(mp.limit_changed == 0, unchanged);
        MIXPAGE_LimitsEvent(); // what the page does every 100 ms
        EXPECT_EQ(memcmp(&mp.limit, &stored(), sizeof(Limit)), 0);
    }
}

TEST_F(Limits, NegativeScaleFollowsThePositiveScaleUntilSetApart) {
    open();
    go(6);
    press(BUT_RIGHT);
    press(BUT_LEFT); // back to the positive scale: stored as 0
    EXPECT_EQ(mp.limit.scalar_neg, 0);
    go(7);
    press(BUT_RIGHT);
    press(BUT_RIGHT);
    EXPECT_EQ(shown(6), "102"); // follows
    go(6);
    press(BUT_LEFT);
    EXPECT_EQ(mp.limit.scalar_neg, 101);
    go(7);
    press(BUT_RIGHT);
    EXPECT_EQ(shown(6), "101"); // set apart: stays
}

TEST_F(Limits, SafetySwitchEnablesSafeValueAndClearingZeroesIt) {
    open();
    go(2);
    press(BUT_ENTER); // no switch: nothing to invert
    EXPECT_EQ(mp.limit.safetysw, 0);
    EXPECT_EQ(mp.limit_changed, 0);
    press(BUT_RIGHT);
    const uint8_t sw = mp.limit.safetysw;
    ASSERT_NE(sw, 0);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&o.value[3]));
    press(BUT_ENTER);
    EXPECT_EQ(mp.limit.safetysw, sw | 0x80);
    EXPECT_EQ(shown(2)[0], '!');
    go(3);
    press(BUT_RIGHT, 700);
    EXPECT_GE(mp.limit.safetyval, 5);
    EXPECT_EQ(shown(3), std::to_string(mp.limit.safetyval));
    go(2);
    press(BUT_ENTER);
    press(BUT_LEFT); // back to none
    EXPECT_EQ(mp.limit.safetysw, 0);
    EXPECT_EQ(mp.limit.safetyval, 0);
    EXPECT_EQ(shown(3), "0");
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&o.value[3]));
}

TEST_F(Limits, ChangesReachTheModelOnThePageStepAndRevertRestoresIt) {
    const uint32_t before = model_crc();
    open();
    go(5);
    press(BUT_LEFT);
    press(BUT_LEFT);
    EXPECT_EQ(stored().max, 150); // not before the page step
    PAGE_Event();                 // the 100 ms step of the page shown
    EXPECT_EQ(stored().max, 148);
    EXPECT_EQ(mp.limit_changed, 0);
    go(0);
    press(BUT_RIGHT);
    PAGE_Event();
    EXPECT_TRUE(stored().flags & LIMIT_REVERSE);
    EXPECT_STREQ(o.title.strCallback(&o.title.header, o.title.cb_data), "!Ch3"); // the title marks it
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&o.title.header));
    EXPECT_NE(model_crc(), before);
    GUI_RefreshScreen();
    guitest::expect_frame("limits_changed");
    // Revert: Up from the first row reaches the title's button.
    GUI_SetSelected(&o.revert.header);
    press(BUT_ENTER);
    EXPECT_EQ(model_crc(), before); // at once, byte for byte
    EXPECT_EQ(shown(0), "Normal");
    EXPECT_EQ(mp.limit.max, 150);
    PAGE_Event();
    EXPECT_EQ(model_crc(), before);
}

TEST_F(Limits, ExitStoresTheLastChangeAndReturnsToTheMixerPage) {
    open();
    go(9);
    press(BUT_RIGHT);
    press(BUT_EXIT);
    EXPECT_EQ(stored().speed, 1); // within the same 100 ms
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    const Limit now = stored();
    press(BUT_RIGHT); // the editor's rows are gone
    PAGE_Event();
    EXPECT_EQ(memcmp(&now, &stored(), sizeof now), 0);
}

TEST_F(Limits, ScrollingShowsTheLastRows) {
    Model.limits[CH].subtrim = 123;
    open();
    go(9);
    EXPECT_EQ(shown(8), "12.3");
    GUI_RefreshScreen();
    guitest::expect_frame("limits_bottom");
}

TEST_F(Limits, ChannelNames) {
    auto name = [](unsigned c) {
        return std::string(MIXPAGE_ChanNameProtoCB(nullptr, reinterpret_cast<void *>(uintptr_t{c})));
    };
    EXPECT_EQ(name(0), "Ch1"); // no protocol: no channel order
    Model.limits[0].flags = LIMIT_REVERSE;
    EXPECT_EQ(name(0), "!Ch1");
    EXPECT_EQ(name(7), "Ch8");
    Model.limits[7].flags = LIMIT_REVERSE; // reversed, but beyond the channel count
    EXPECT_EQ(name(7), "Ch8");
    EXPECT_EQ(name(16), "Virt1");
    Model.protocol = 1; // an elevator, aileron, throttle, rudder, gear order
    const std::string first = name(0), fifth = name(4), sixth = name(5);
    EXPECT_EQ(first.substr(0, 3), "!1-");
    EXPECT_EQ(fifth.substr(0, 2), "5-");
    EXPECT_EQ(sixth, "Ch6");
    Model.type = MODELTYPE_HELI;
    EXPECT_EQ(name(17), "Virt2");
    Model.templates[3] = TEMPLATE_CYCLIC2;
    EXPECT_EQ(name(16), "CYC-AIL");
    EXPECT_EQ(name(17), "CYC-ELE");
    EXPECT_EQ(name(18), "CYC-COL");
    EXPECT_EQ(name(19), "Virt4");
}

} // namespace
