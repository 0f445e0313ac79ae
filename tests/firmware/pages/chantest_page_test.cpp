// The channel monitor over a made-up model: which bars each view lists and in what order, the
// values they show (final outputs for channels, raw values otherwise, truncated percent), the
// refresh that redraws only changed bars on screen but keeps every value, the view keys, and a
// stick input view of more than 30 bars.
#include <cstring>
#include <string>
#include <vector>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"

namespace {

// Drives the channel monitor through the page system and real key presses. A test fills Model,
// Channels or the raw mixer inputs, calls open(), and has later changes picked up with tick().
// Results are read in two places: `st` holds a value for each listed bar, on screen or not, while
// `o` holds only the GUI objects of the visible rows. Both refer to global memory shared between
// tests.
class Chantest : public guitest::Screen {
  protected:
    ChantestObjs &o = gui_objs.chantest;
    ChantestState &st = pagemem.chantest;
    void SetUp() override {
        Screen::SetUp();
        // A zeroed model has no templates and no PPM input, so each test lists only the bars it
        // asks for.
        memset(&Model, 0, sizeof Model);
        Transmitter.ignored_inputs = 0;
        Display.metrics.header_height = 10;
        Display.metrics.line_height = 10;
        Display.font[MICRO_FONT].font = FONT_GetFromString("micro");
        Model.mixer_mode = MIXER_ADVANCED;
        memset(MIXER_GetInputs(), 0, sizeof(MixerRaw));
        for (auto &c : Channels)
            c = 0;
        PAGE_Init();
    }
    void open() {
        PAGE_ChangeByID(PAGEID_CHANMON, 0);
        GUI_RefreshScreen();
    }
    // The event reads new values and marks changed bars, then the refresh draws them and clears
    // the marks. Tests that check the marks call PAGE_Event() alone.
    void tick() {
        PAGE_Event();
        GUI_RefreshScreen();
    }
    // A label without a callback carries its string in cb_data itself. The callback gets a null
    // object, so it has to work from cb_data alone.
    static std::string text(const guiLabel &l) {
        return l.strCallback ? l.strCallback(nullptr, l.cb_data) : static_cast<const char *>(l.cb_data);
    }
    static bool used(const guiObject &h) { return h.flags & OBJ_USED; }
    // Names of the bars on screen, row by row.
    std::vector<std::string> shown_names() {
        std::vector<std::string> v;
        for (auto &row : o.bar)
            for (auto &b : row)
                if (used(b.name.header)) v.push_back(text(b.name));
        return v;
    }
};

TEST_F(Chantest, MixerOutputViewListsChannelsWithATemplateInIndexOrder) {
    // Set out of order, so the expected order can only come from the channel index.
    Model.templates[2] = TEMPLATE_SIMPLE;
    Model.templates[0] = TEMPLATE_COMPLEX;
    Model.templates[NUM_OUT_CHANNELS + 1] = TEMPLATE_SIMPLE; // Virt2
    open();
    EXPECT_EQ(st.view, 0);
    EXPECT_EQ(st.num_bars, 3);
    EXPECT_EQ(shown_names(), (std::vector<std::string>{"Ch1", "Ch3", "Virt2"}));
    EXPECT_FALSE(used(o.bar[1][1].name.header)) << "an odd count leaves the last row's right half empty";
    EXPECT_EQ(text(o.arrow), "->");
}

TEST_F(Chantest, AModelWithoutTemplatesShowsAnEmptyMixerOutputView) {
    open();
    EXPECT_EQ(st.num_bars, 0);
    EXPECT_TRUE(shown_names().empty());
}

TEST_F(Chantest, StickInputViewListsExtendedPpmChannelsBeforeThePresentInputs) {
    Model.ppmin_mode = PPMIN_EXTEND;
    Model.num_ppmin = 4;
    // The mask has one bit per source number; a set bit drops that input from the list.
    Transmitter.ignored_inputs = 1u << SOURCE_ELE; // no elevator stick
    open();
    press(BUT_RIGHT);
    EXPECT_EQ(st.view, 1);
    EXPECT_EQ(st.num_bars, 4 + NUM_INPUTS - 1);
    const std::vector<std::string> names = shown_names();
    // Only rows on screen give names, and the range below would run past the end with fewer than
    // six.
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"PPM1", "PPM2", "PPM3", "PPM4", "AIL", "THR"}));
    EXPECT_EQ(text(o.arrow), "<-");
}

TEST_F(Chantest, EveryInputAndPpmChannelGetsABarBeyondThirty) {
    Model.ppmin_mode = PPMIN_EXTEND;
    Model.num_ppmin = NUM_PPM_INPUTS;
    open();
    press(BUT_RIGHT);
    ASSERT_EQ(st.num_bars, CHANMON_MAX_BARS);
    // Inputs count from 1, so NUM_INPUTS is itself a valid index. They follow the PPM channels,
    // which makes this one the last bar.
    MIXER_GetInputs()[NUM_INPUTS] = 4200; // the last input, the 38th bar
    tick();
    EXPECT_EQ(st.value[st.num_bars - 1], 42);
}

TEST_F(Chantest, BarsShowOutputsAndRawValuesInTruncatedPercent) {
    Model.templates[0] = TEMPLATE_SIMPLE;
    Model.templates[NUM_OUT_CHANNELS] = TEMPLATE_SIMPLE; // Virt1
    MIXER_GetInputs()[SOURCE_FIRST_CHANNEL] = 7000;      // Ch1 before its limit: not shown
    Channels[0] = -15000;
    // A virtual channel shows its raw value: 1299 / 100 gives 12, not 13.
    MIXER_GetInputs()[SOURCE_FIRST_VIRT] = 1299;
    open();
    tick();
    EXPECT_EQ(text(o.bar[0][0].value), "-150");
    EXPECT_EQ(text(o.bar[0][1].value), "12");
    EXPECT_EQ(o.bar[0][0].bar.CallBack(o.bar[0][0].bar.cb_data), -150);

    // The page is already open; the view change below builds the list from these new settings.
    Model.ppmin_mode = PPMIN_EXTEND;
    Model.num_ppmin = 1;
    // Truncation goes toward zero, so -9999 gives -99 where rounding would give -100.
    MIXER_GetInputs()[SOURCE_FIRST_PPM] = -9999;
    MIXER_GetInputs()[SOURCE_AIL] = 10000;
    press(BUT_RIGHT);
    tick();
    EXPECT_EQ(text(o.bar[0][0].value), "-99");
    EXPECT_EQ(text(o.bar[0][1].value), "100");
}

TEST_F(Chantest, RefreshRedrawsChangedBarsOnScreenAndKeepsTheOthersValues) {
    for (unsigned c = 0; c < 12; c++)
        Model.templates[c] = TEMPLATE_SIMPLE;
    open();
    const unsigned rows = o.scrollable.visible_rows;
    ASSERT_LT(rows, 6u) << "the last rows must be off screen";

    // Two bars per row: index 2 is row 2 / 2 = 1, column 2 % 2 = 0.
    Channels[2] = 5000;  // Ch3: left bar of the second row
    Channels[11] = 2500; // Ch12: off screen
    // No screen refresh here, since it would clear the marks checked next.
    PAGE_Event();
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&o.bar[1][0].value.header));
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&o.bar[1][0].bar.header));
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&o.bar[1][1].value.header)) << "Ch4 did not change";
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&o.bar[0][0].bar.header));
    EXPECT_EQ(st.value[11], 25);
    GUI_RefreshScreen();
    PAGE_Event();
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&o.bar[1][0].value.header)) << "an unchanged value is not redrawn";

    for (int i = 0; i < 3; i++)
        press(BUT_DOWN);
    GUI_RefreshScreen();
    // Ch12 has index 11, so it sits in list row 5, right column. Bars are indexed by screen row:
    // with cur_row 2 it would be row 3.
    const int last = 5 - o.scrollable.cur_row;
    ASSERT_GE(last, 0);
    ASSERT_LT(last, static_cast<int>(o.scrollable.visible_rows)) << "the last row scrolled in";
    EXPECT_EQ(text(o.bar[last][1].name), "Ch12");
    EXPECT_EQ(text(o.bar[last][1].value), "25");
}

TEST_F(Chantest, ViewKeysSwitchOnceAndResetTheShownValues) {
    Model.templates[0] = TEMPLATE_SIMPLE;
    Channels[0] = 3000;
    open();
    tick();
    ASSERT_EQ(st.value[0], 30);

    press(BUT_LEFT); // already the leftmost view
    EXPECT_EQ(st.view, 0);
    // A rebuilt view would have reset this to 0, so the key did nothing.
    EXPECT_EQ(st.value[0], 30);

    press(BUT_RIGHT);
    EXPECT_EQ(st.view, 1);
    EXPECT_EQ(st.value[0], 0) << "the new view starts from 0";
    // Without PPM channels the aileron is the first bar.
    MIXER_GetInputs()[SOURCE_AIL] = 5000;
    PAGE_Event();
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&o.bar[0][0].bar.header));
    GUI_RefreshScreen();

    press(BUT_RIGHT); // already the rightmost view
    EXPECT_EQ(st.view, 1);
    EXPECT_EQ(st.value[0], 50);

    press(BUT_LEFT);
    EXPECT_EQ(st.view, 0);
    // Channels[0] is still 3000, but the value stays 0 until the next page event reads it.
    EXPECT_EQ(st.value[0], 0);
    tick();
    EXPECT_EQ(st.value[0], 30);
}

TEST_F(Chantest, ExitReturnsToTheMenuWithTheDefaultLabelFont) {
    Model.templates[0] = TEMPLATE_SIMPLE;
    open();
    // labelDesc is shared, so a font left changed after drawing would carry over to other labels.
    EXPECT_EQ(labelDesc.font, Display.font[DEFAULT_FONT].font) << "put back after each bar";
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

} // namespace
