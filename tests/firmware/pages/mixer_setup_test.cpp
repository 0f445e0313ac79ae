// The mixer setup editor opened for channels of a made-up advanced-mixer model: sync_mixers for
// each template, the key paths of the Simple, Expo&DR and Complex bodies, Save (button and long
// Enter), Exit leaving the model byte-identical, and frames of the editors.
#include <cstring>
#include <string>
#include <vector>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"

// The setup editor has gone back to the mixer list (whose start clears the editor's state).
bool mixer_list_shown() { return !pagemem.mixer.setup_shown && PAGE_GetModal() == 0; }

namespace {

Mixer rule(unsigned dest, uint8_t src, uint8_t curve_type, int8_t scalar, uint8_t sw = 0, unsigned mux = 0) {
    Mixer m{};
    m.dest = static_cast<uint8_t>(dest);
    m.src = src;
    m.curve.type = curve_type & 0x7F;
    m.scalar = scalar;
    m.sw = sw;
    m.flags = static_cast<uint8_t>(mux);
    return m;
}

std::vector<Mixer> model_rules(unsigned dest) {
    std::vector<Mixer> out(10);
    out.resize(MIXER_GetMixers(dest, out.data(), 10));
    return out;
}

class Editor : public guitest::Screen {
  protected:
    MixerSetupObjs &o = gui_objs.mixsetup;
    MixerPageState &st = pagemem.mixer;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        Model.type = MODELTYPE_PLANE;
        Model.mixer_mode = MIXER_ADVANCED;
        Display.metrics.header_height = 10;
        Display.metrics.header_widget_height = 10;
        Display.metrics.line_height = 10;
        Display.xygraph = {0, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0};
        Display.bargraph.fg_color_pos = Display.bargraph.fg_color_neg = 0xFFFF;
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_MAINCFG, 0);
        // Ch1 Simple, Ch2 Expo&DR with one rule, Ch3 Complex with three rules, Ch4 None.
        Mixer rules[] = {rule(0, SOURCE_AIL, CURVE_EXPO, 100), rule(1, SOURCE_ELE, CURVE_EXPO, 90),
                         rule(2, SOURCE_THR, CURVE_MIN_MAX, 100),
                         rule(2, SOURCE_RUD, CURVE_EXPO, 50, 0, MUX_ADD),
                         rule(2, SOURCE_AIL, CURVE_EXPO, 25, 0, MUX_ADD)};
        rules[0].curve.points[0] = 20;
        memcpy(Model.mixers, rules, sizeof rules);
        const MixerTemplate tmpl[] = {TEMPLATE_SIMPLE, TEMPLATE_EXPO_DR, TEMPLATE_COMPLEX, TEMPLATE_NONE};
        for (unsigned c = 0; c < 4; c++) {
            Model.templates[c] = tmpl[c];
            MIXER_SetDefaultLimit(&Model.limits[c]);
        }
        CONFIG_StoreModelCrc();
    }
    void open(unsigned channel) {
        templateselect_cb(nullptr, reinterpret_cast<void *>(static_cast<uintptr_t>(channel)));
        GUI_RefreshScreen();
    }
    static void down(int n) {
        for (int i = 0; i < n; i++)
            press(BUT_DOWN);
    }
    // The row widget of a field on screen.
    guiTextSelect &value(unsigned field) {
        for (int r = 0; r < o.list.visible_rows && r < MIXSET_ROWS; r++)
            if (o.row_field[r] == field && (o.value[r].header.flags & OBJ_USED)) return o.value[r];
        ADD_FAILURE() << "field " << field << " not shown";
        return o.value[0];
    }
    guiObject *selected() { return GUI_GetSelected(); }
};

TEST(MixerSync, EachTemplateMakesTheWorkingCopyConsistent) {
    MixerPageState &st = pagemem.mixer;
    const auto reset = [] {
        memset(&st, 0, sizeof st);
        st.mixer[0] = rule(4, SOURCE_AIL, CURVE_EXPO, 80, 9, unsigned{MUX_ADD} | MIXER_USETRIM);
        st.mixer[0].offset = 7;
        st.mixer[0].curve.points[0] = 33;
        st.mixer[1] = rule(4, 0, CURVE_MIN_MAX, 60, 0, 0xE0 | unsigned{MUX_MAX});
        st.mixer[1].offset = 5;
        st.mixer[2] = rule(4, 0, CURVE_ZERO_MAX, 40);
        st.num_complex_mixers = 3;
    };
    struct Case {
        MixerTemplate tmpl;
        uint8_t sw1, sw2, links;
        unsigned num;
        uint8_t src1, src2; // the rate rules' sources after the synchronisation
    } cases[] = {
        {TEMPLATE_NONE, 0, 0, 3, 0, 0, 0},     {TEMPLATE_CYCLIC2, 0, 0, 3, 0, 0, 0},
        {TEMPLATE_SIMPLE, 0, 0, 3, 1, 0, 0},   {TEMPLATE_EXPO_DR, 0, 0, 3, 1, 0, 0},
        {TEMPLATE_EXPO_DR, 8, 0, 1, 2, 1, 0},  {TEMPLATE_EXPO_DR, 8, 10, 0, 3, 1, 1},
        {TEMPLATE_EXPO_DR, 0, 10, 2, 2, 0, 1}, // only Switch2: two rules in use, the first free
        {TEMPLATE_COMPLEX, 0, 0, 0, 3, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tmpl) << " sw " << int(c.sw1) << "/" << int(c.sw2));
        reset();
        st.tmpl = c.tmpl;
        st.mixer[1].sw = c.sw1;
        st.mixer[2].sw = c.sw2;
        st.link_curves = c.links;
        sync_mixers();
        EXPECT_EQ(st.num_mixers, c.num);
        const Mixer &m0 = st.mixer[0];
        if (c.tmpl == TEMPLATE_SIMPLE || c.tmpl == TEMPLATE_EXPO_DR) {
            EXPECT_EQ(m0.sw, 0);
            EXPECT_EQ(MIXER_MUX(m0), MUX_REPLACE);
            EXPECT_TRUE(MIXER_APPLY_TRIM(m0));
            EXPECT_EQ(m0.offset, c.tmpl == TEMPLATE_SIMPLE ? 7 : 0);
        } else {
            EXPECT_EQ(m0.sw, 9); // untouched
            EXPECT_EQ(MIXER_MUX(m0), MUX_ADD);
        }
        if (c.tmpl != TEMPLATE_EXPO_DR) continue;
        EXPECT_EQ(st.mixer[1].src, c.src1);
        EXPECT_EQ(st.mixer[2].src, c.src2);
        if (c.sw1) {
            EXPECT_EQ(st.mixer[1].offset, 0);
            EXPECT_EQ(st.mixer[1].flags, 0xE0 | MIXER_USETRIM); // replace, the trim bit of the high rate
        }
        for (unsigned r = 1; r <= 2; r++) {
            const bool linked = c.links & (1u << (r - 1));
            EXPECT_EQ(memcmp(&st.mixer[r].curve, &m0.curve, sizeof(Curve)) == 0, linked) << r;
        }
    }
}

TEST_F(Editor, SimpleKeysEditTheCopyAndSaveStoresOneRule) {
    open(0);
    EXPECT_EQ(PAGE_GetModal(), 1);
    EXPECT_TRUE(o.graph.header.flags & OBJ_USED);
    EXPECT_FALSE(o.bar.header.flags & OBJ_USED);
    EXPECT_EQ(o.list.item_count, 4);
    guitest::expect_frame("mixset_simple");
    down(3); // template, Save, Src
    EXPECT_EQ(selected(), &value(0).header);
    press(BUT_RIGHT);
    press(BUT_ENTER); // inverts the source
    EXPECT_EQ(st.mixer[0].src, SOURCE_ELE | SOURCE_INVERTED);
    down(1);
    press(BUT_ENTER); // an expo curve: the curve editor of the working rule
    EXPECT_EQ(st.curve_mixer, &st.mixer[0]);
    press(BUT_EXIT); // back, the working rule untouched
    GUI_SetSelected(&value(1).header);
    press(BUT_LEFT);
    press(BUT_LEFT);
    EXPECT_EQ(st.mixer[0].curve.type, CURVE_LESS_THAN_0);
    down(1);
    press(BUT_RIGHT, 700); // held: steps of 5
    EXPECT_GE(st.mixer[0].scalar, 105);
    EXPECT_EQ(st.mixer[0].scalar % 5, 0);
    for (int i = 0; i < 40; i++)
        press(BUT_RIGHT);
    EXPECT_EQ(st.mixer[0].scalar, 125); // stops at the range's end
    down(1);
    press(BUT_LEFT);
    EXPECT_EQ(st.mixer[0].offset, -1);
    EXPECT_FALSE(CONFIG_IsModelChanged()); // nothing reaches the model before Save
    down(1);                               // wraps to the template selector
    down(1);
    press(BUT_ENTER); // Save
    EXPECT_TRUE(mixer_list_shown());
    EXPECT_EQ(PAGE_GetModal(), 0);
    const auto rules = model_rules(0);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].src, SOURCE_ELE | SOURCE_INVERTED);
    EXPECT_EQ(rules[0].curve.type, CURVE_LESS_THAN_0);
    EXPECT_EQ(rules[0].scalar, 125);
    EXPECT_EQ(rules[0].offset, -1);
    EXPECT_EQ(rules[0].sw, 0);
    EXPECT_EQ(MIXER_MUX(rules[0]), MUX_REPLACE);
}

TEST_F(Editor, TitleNamesTheChannelAsTheMixerList) {
    Model.num_channels = 4;
    Model.protocol = 1; // a protocol with a channel order
    Model.limits[1].flags = LIMIT_REVERSE;
    for (unsigned channel : {1u, 16u}) {
        SCOPED_TRACE(channel);
        open(channel);
        const void *data = reinterpret_cast<void *>(uintptr_t{channel});
        ASSERT_NE(o.chan.strCallback, nullptr);
        EXPECT_STREQ(o.chan.strCallback(&o.chan.header, o.chan.cb_data),
                     MIXPAGE_ChanNameProtoCB(nullptr, data));
    }
    EXPECT_EQ(std::string(o.chan.strCallback(&o.chan.header, o.chan.cb_data)), "Virt1");
    open(1);
    EXPECT_EQ(std::string(o.chan.strCallback(&o.chan.header, o.chan.cb_data)).substr(0, 3), "!2-");
}

TEST_F(Editor, NoneShowsNoBodyAndSimpleThenStartsFromAFreeRule) {
    open(3);
    EXPECT_FALSE(o.list.header.flags & OBJ_USED);
    EXPECT_FALSE(o.graph.header.flags & OBJ_USED);
    down(1);
    press(BUT_RIGHT); // Simple
    EXPECT_EQ(st.tmpl, TEMPLATE_SIMPLE);
    GUI_RefreshScreen();
    EXPECT_STREQ(value(0).ValueCB(&value(0).header, 0, value(0).cb_data), "None");
    EXPECT_EQ(st.mixer[0].curve.type, CURVE_EXPO);
    EXPECT_EQ(st.mixer[0].curve.points[0], 0);
    EXPECT_EQ(st.mixer[0].scalar, 100);
    EXPECT_EQ(st.mixer[0].offset, 0);
    // An airplane offers no cyclic templates.
    for (int i = 0; i < 6; i++)
        press(BUT_RIGHT);
    EXPECT_EQ(st.tmpl, TEMPLATE_COMPLEX);
}

TEST_F(Editor, ExpoRatesFollowTheirSwitchAndLink) {
    open(1);
    EXPECT_EQ(st.link_curves, 3);
    EXPECT_EQ(o.list.item_count, 9);
    down(2 + 4); // Src, High-Rate, Scale, Switch1
    EXPECT_EQ(st.graph_rule, 1);
    EXPECT_EQ(st.num_mixers, 1);
    press(BUT_RIGHT); // a switch for the mid rate
    ASSERT_NE(st.mixer[1].sw, 0);
    EXPECT_EQ(st.num_mixers, 2);
    EXPECT_EQ(st.mixer[1].src, SOURCE_ELE);
    down(1);
    EXPECT_EQ(selected(), &o.button[1].header);       // the Mid-Rate button, enabled by the switch
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&value(4))); // linked
    EXPECT_STREQ(value(4).ValueCB(&value(4).header, 0, value(4).cb_data), "Linked");
    // The high rate's curve is copied into the linked mid rate.
    for (int i = 0; i < 3; i++)
        press(BUT_UP);
    EXPECT_EQ(selected(), &value(1).header);
    EXPECT_EQ(st.graph_rule, 0);
    press(BUT_RIGHT);
    EXPECT_EQ(st.mixer[0].curve.type, CURVE_DEADBAND);
    EXPECT_EQ(st.mixer[1].curve.type, CURVE_DEADBAND);
    down(3); // Mid-Rate button
    press(BUT_ENTER);
    EXPECT_EQ(st.link_curves, 2);
    EXPECT_TRUE(GUI_IsTextSelectEnabled(&value(4)));
    down(1);
    press(BUT_RIGHT);
    EXPECT_EQ(st.mixer[1].curve.type, CURVE_3POINT);
    EXPECT_EQ(st.mixer[0].curve.type, CURVE_DEADBAND);
    GUI_RefreshScreen();
    guitest::expect_frame("mixset_expo");
    // Long Enter saves and stays.
    press(BUT_ENTER, 700);
    EXPECT_FALSE(mixer_list_shown());
    EXPECT_EQ(PAGE_GetModal(), 1);
    const auto rules = model_rules(1);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].sw, st.mixer[1].sw);
    EXPECT_EQ(rules[1].curve.type, CURVE_3POINT);
    EXPECT_EQ(MIXER_MUX(rules[1]), MUX_REPLACE);
    // Opening again finds the mid rate unlinked.
    press(BUT_EXIT);
    open(1);
    EXPECT_EQ(st.link_curves, 2);
}

TEST_F(Editor, ComplexKeepsItsRulesAcrossTemplatesAndPages) {
    open(2);
    EXPECT_EQ(st.num_mixers, 3);
    EXPECT_TRUE(o.bar.header.flags & OBJ_USED);
    guitest::expect_frame("mixset_complex");
    // Simple and back keeps the three rules (Expo&DR, between them on the selector, takes over
    // the free rate rules, so the switch is made directly).
    st.tmpl = TEMPLATE_SIMPLE;
    MIXPAGE_ChangeTemplate(0);
    EXPECT_EQ(st.num_mixers, 1);
    st.tmpl = TEMPLATE_COMPLEX;
    MIXPAGE_ChangeTemplate(0);
    EXPECT_EQ(st.num_mixers, 3);
    EXPECT_EQ(st.mixer[2].src, SOURCE_AIL);
    down(1); // the template selector
    down(3); // Save, Mixers, Page
    press(BUT_RIGHT);
    press(BUT_RIGHT);
    EXPECT_EQ(st.cur_mixer, 2);
    EXPECT_EQ(selected(), &value(1).header); // the page field stays selected
    press(BUT_UP);
    press(BUT_LEFT); // cannot drop below the rule shown
    EXPECT_EQ(st.num_mixers, 3);
    press(BUT_RIGHT);
    EXPECT_EQ(st.num_mixers, 4);
    EXPECT_EQ(st.mixer[3].src, 1);
    EXPECT_EQ(st.num_complex_mixers, 4);
    down(3); // Page, Switch, Mux
    press(BUT_RIGHT);
    EXPECT_EQ(MIXER_MUX(st.mixer[2]), MUX_MAX);
    EXPECT_FALSE(CONFIG_IsModelChanged());
    press(BUT_ENTER, 700);
    const auto rules = model_rules(2);
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_EQ(MIXER_MUX(rules[2]), MUX_MAX);
    EXPECT_EQ(rules[3].src, 1);
}

TEST_F(Editor, ComplexRulesAreReorderedWithTheCurrentRuleFollowing) {
    open(2);
    ReorderObjs &r = gui_objs.reorder;
    const auto reorder = [&](int downs_to_page, int downs_to_button) {
        down(downs_to_page);
        ASSERT_EQ(selected(), &value(1).header);
        press(BUT_ENTER);
        GUI_SetSelected(&r.up.header);
        for (int i = 0; i < downs_to_button; i++)
            press(BUT_DOWN);
        press(BUT_ENTER);
        GUI_SetSelected(&r.up.header);
        for (int i = 0; i < 6; i++) // Up, Down, the copy target, Copy, +, - and Save
            press(BUT_DOWN);
        press(BUT_ENTER);
        GUI_RefreshScreen();
    };
    down(4);
    press(BUT_RIGHT); // Page 2: the RUD rule
    ASSERT_EQ(st.cur_mixer, 1);
    reorder(0, 0); // "Up": the RUD rule first
    EXPECT_EQ(st.mixer[0].src, SOURCE_RUD);
    EXPECT_EQ(st.mixer[1].src, SOURCE_THR);
    EXPECT_EQ(st.mixer[2].src, SOURCE_AIL);
    EXPECT_EQ(st.cur_mixer, 0); // the current rule moved with its place
    EXPECT_EQ(st.num_mixers, 3);
    EXPECT_TRUE(o.list.header.flags & OBJ_USED); // the editor is back
    reorder(4, 5);                               // "-": the current rule goes, the last rule becomes current
    EXPECT_EQ(st.num_mixers, 2);
    EXPECT_EQ(st.mixer[0].src, SOURCE_THR);
    EXPECT_EQ(st.mixer[1].src, SOURCE_AIL);
    EXPECT_EQ(st.mixer[2].src, 0);
    EXPECT_EQ(st.cur_mixer, 1);
    EXPECT_FALSE(CONFIG_IsModelChanged());
}

// Rule counts at their ends and a channel past the last: nothing is read or written outside the
// ten working rules.
TEST_F(Editor, RuleCountsAtTheirEndsStayInBounds) {
    // Ch5 Complex with eleven rules in the model: the editor takes ten.
    for (unsigned i = 0; i < 11; i++)
        Model.mixers[5 + i] =
            rule(4, static_cast<uint8_t>(SOURCE_AIL + i % 4), CURVE_EXPO, static_cast<int8_t>(10 + i));
    Model.templates[4] = TEMPLATE_COMPLEX;
    open(4);
    ASSERT_EQ(st.num_mixers, 10);
    down(3); // Save, Mixers
    press(BUT_RIGHT);
    EXPECT_EQ(st.num_mixers, 10);
    down(1);
    for (int i = 0; i < 12; i++)
        press(BUT_RIGHT); // Page held at the last rule
    EXPECT_EQ(st.cur_mixer, 9);
    // The reorder list of a full set: "+" is refused, Save hands back ten entries and no end mark.
    ReorderObjs &r = gui_objs.reorder;
    press(BUT_ENTER);
    ASSERT_EQ(r.list.item_count, 10); // the list is open, on ten places
    for (int button : {4, 6}) {       // "+", then Save
        GUI_SetSelected(&r.up.header);
        for (int i = 0; i < button; i++)
            press(BUT_DOWN);
        press(BUT_ENTER);
    }
    EXPECT_EQ(st.num_mixers, 10);
    EXPECT_EQ(st.cur_mixer, 9);
    EXPECT_EQ(st.mixer[9].scalar, 19);
    press(BUT_ENTER, 700);
    EXPECT_EQ(model_rules(4).size(), 10u);

    // Ch6 Complex with no rule: one free rule, which "Mixers" cannot drop, and which saving drops.
    Model.templates[5] = TEMPLATE_COMPLEX;
    open(5);
    EXPECT_EQ(st.num_mixers, 1);
    down(3);
    press(BUT_LEFT);
    EXPECT_EQ(st.num_mixers, 1);
    press(BUT_ENTER, 700);
    EXPECT_TRUE(model_rules(5).empty());

    // No channel 27 (index 26): nothing opens.
    press(BUT_EXIT);
    ASSERT_TRUE(mixer_list_shown());
    templateselect_cb(nullptr, reinterpret_cast<void *>(uintptr_t{NUM_CHANNELS}));
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, reinterpret_cast<void *>(uintptr_t{NUM_CHANNELS})), "");
}

TEST_F(Editor, FixedCurveIdlesTheSourceSelector) {
    open(0);
    down(4); // the curve
    for (int i = 0; i < 6; i++)
        press(BUT_LEFT); // down to "Fixed"
    EXPECT_EQ(st.mixer[0].curve.type, CURVE_FIXED);
    press(BUT_UP);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&value(0)));
    EXPECT_STREQ(value(0).ValueCB(&value(0).header, 0, value(0).cb_data), "None");
    press(BUT_RIGHT); // an idle selector does not change
    EXPECT_EQ(st.mixer[0].src, SOURCE_AIL);
}

TEST_F(Editor, GraphMarkerFollowsTheInput) {
    open(0);
    MIXER_GetInputs()[SOURCE_AIL] = 10000;
    MIXPAGE_RefreshInputs();
    GUI_RefreshScreen();
    guitest::expect_frame("mixset_simple_full");
    EXPECT_EQ(st.raw[SOURCE_AIL], 10000);
    MIXER_GetInputs()[SOURCE_AIL] = 10050; // within the threshold: the cache stays
    MIXPAGE_RefreshInputs();
    EXPECT_EQ(st.raw[SOURCE_AIL], 10000);
}

TEST_F(Editor, ExitWithoutSavingLeavesTheModelByteIdentical) {
    std::vector<uint8_t> before(sizeof Model);
    memcpy(before.data(), &Model, sizeof Model);
    for (unsigned channel : {0u, 1u, 2u}) {
        SCOPED_TRACE(channel);
        open(channel);
        down(3);
        press(BUT_RIGHT);
        press(BUT_ENTER);
        down(1);
        press(BUT_RIGHT);
        press(BUT_UP);
        press(BUT_UP);
        press(BUT_UP);
        press(BUT_LEFT); // another template
        press(BUT_EXIT);
        EXPECT_TRUE(mixer_list_shown());
        EXPECT_EQ(PAGE_GetModal(), 0);
        EXPECT_FALSE(CONFIG_IsModelChanged());
        EXPECT_EQ(memcmp(before.data(), &Model, sizeof Model), 0);
    }
}

} // namespace
