// The mixer list over a made-up model: the channel names by protocol, reversal, absent inputs and
// swash mixing; the rows and their first inputs; the channel reorder reaching rules, limits and
// templates consistently (moves, a copied virtual channel, Exit); the limit the limits editor
// flags being stored by the page's refresh; the working state a row's name button hands over.
#include <cstring>
#include <string>
#include <vector>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/curves.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"

namespace {

constexpr unsigned CH1_SOURCE = NUM_INPUTS + 1; // the source that reads Ch1
constexpr uint8_t AIL = 1, THR = 3, RUD = 4;

std::string name_of(unsigned c) {
    return MIXPAGE_ChanNameProtoCB(nullptr, reinterpret_cast<const void *>(static_cast<uintptr_t>(c)));
}

Mixer rule(uint8_t src, uint8_t dest, int8_t scalar = 100) {
    Mixer m{};
    m.src = src;
    m.dest = dest;
    m.scalar = scalar;
    return m;
}

class MixerList : public guitest::Screen {
  protected:
    MixerPageObjs &o = gui_objs.mixer;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        Transmitter.ignored_inputs = 0;
        Display.metrics.header_height = 10;
        Display.metrics.line_height = 10;
        Display.metrics.line_space = 11;
        Model.type = MODELTYPE_PLANE;
        Model.mixer_mode = MIXER_ADVANCED;
        Model.num_channels = 8;
        for (auto &l : Model.limits)
            MIXER_SetDefaultLimit(&l);
        PAGE_Init();
    }
    // Ch1 THR (Simple), Ch2 AIL at two rates (Expo&DR), Ch3 reads Ch1 (Complex), Virt1 RUD.
    void three_channels() {
        Model.templates[0] = TEMPLATE_SIMPLE;
        Model.templates[1] = TEMPLATE_EXPO_DR;
        Model.templates[2] = TEMPLATE_COMPLEX;
        Model.templates[NUM_OUT_CHANNELS] = TEMPLATE_SIMPLE;
        Model.mixers[0] = rule(THR, 0);
        Model.mixers[1] = rule(AIL, 1);
        Model.mixers[2] = rule(AIL, 1, 70);
        Model.mixers[3] = rule(CH1_SOURCE, 2);
        Model.mixers[4] = rule(RUD, NUM_OUT_CHANNELS);
        Model.limits[0].failsafe = -100;
        Model.limits[1].max = 80;
        MIXER_SetMixers(nullptr, 0);
    }
    void open() {
        PAGE_ChangeByID(PAGEID_MIXER, 0);
        GUI_RefreshScreen();
    }
    // Holds Right long enough to open the reorder list.
    void hold_right() { press(BUT_RIGHT, 1500); }
    // The reorder list's buttons are walked with Down from "Up": Up, Dn, copy target, Copy To, Save.
    void reorder_push(int downs) {
        GUI_SetSelected(&gui_objs.reorder.up.header);
        for (int i = 0; i < downs; i++)
            press(BUT_DOWN);
        press(BUT_ENTER);
    }
    std::vector<std::pair<int, int>> rules() const { // (source, destination) in list order
        std::vector<std::pair<int, int>> v;
        for (const Mixer &m : Model.mixers) {
            if (!m.src) break;
            v.emplace_back(m.src, m.dest);
        }
        return v;
    }
};

TEST_F(MixerList, ChannelNames) {
    struct Case {
        const char *what;
        unsigned protocol;
        ModelType type;
        bool reverse_ch3;
        bool upper_inputs_absent;
        unsigned channel;
        const char *name;
    } cases[] = {
        {"protocol order", PROTOCOL_ZARO, MODELTYPE_PLANE, false, false, 0, "1-ELE"},
        {"fifth of the order", PROTOCOL_ZARO, MODELTYPE_PLANE, false, false, 4, "5-HOLD"},
        {"past the order", PROTOCOL_ZARO, MODELTYPE_PLANE, false, false, 5, "Ch6"},
        {"reversed", PROTOCOL_ZARO, MODELTYPE_PLANE, true, false, 2, "!3-THR"},
        {"reversed past the order", PROTOCOL_NONE, MODELTYPE_PLANE, true, false, 2, "!Ch3"},
        {"no fifth without inputs 7..10", PROTOCOL_ZARO, MODELTYPE_PLANE, false, true, 4, "Ch5"},
        {"no protocol", PROTOCOL_NONE, MODELTYPE_PLANE, false, false, 0, "Ch1"},
        {"virtual", PROTOCOL_ZARO, MODELTYPE_PLANE, false, false, 19, "Virt4"},
        {"swash roles", PROTOCOL_ZARO, MODELTYPE_HELI, false, false, 16, "CYC-AIL"},
        {"swash collective", PROTOCOL_ZARO, MODELTYPE_HELI, false, false, 18, "CYC-COL"},
        {"past the swash roles", PROTOCOL_ZARO, MODELTYPE_HELI, false, false, 19, "Virt4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model.protocol = c.protocol;
        Model.type = c.type;
        Model.templates[0] = c.type == MODELTYPE_HELI ? TEMPLATE_CYCLIC1 : TEMPLATE_SIMPLE;
        Model.limits[2].flags = c.reverse_ch3 ? LIMIT_REVERSE : 0;
        Transmitter.ignored_inputs = c.upper_inputs_absent ? 0xFu << 7 : 0;
        EXPECT_EQ(name_of(c.channel), c.name);
    }
    // A cyclic template only on a channel beyond the channel count names nothing by swash role.
    Model.type = MODELTYPE_HELI;
    Model.templates[0] = TEMPLATE_SIMPLE;
    Model.templates[9] = TEMPLATE_CYCLIC2;
    EXPECT_EQ(name_of(16), "Virt1");
    strcpy(Model.virtname[0], "Flaps");
    EXPECT_EQ(name_of(16), "Flaps");
    EXPECT_STREQ(MIXPAGE_ChannelNameCB(nullptr, reinterpret_cast<const void *>(uintptr_t{2})), "Ch3");
}

TEST_F(MixerList, RowsListOutputsThenVirtualChannelsWithTheirFirstInput) {
    three_channels();
    Model.mixers[0].src = static_cast<uint8_t>(THR | SOURCE_INVERTED);
    Model.templates[3] = TEMPLATE_SIMPLE;
    Mixer fixed = rule(1, 3);
    fixed.curve.type = CURVE_FIXED;
    Model.mixers[5] = fixed; // Ch4's only rule is a constant
    MIXER_SetMixers(nullptr, 0);
    open();
    EXPECT_EQ(o.scrollable.item_count, 8 + NUM_VIRT_CHANNELS);
    struct Row {
        const char *input; // none: no input label
    } rows[] = {{"!THR"}, {"AIL"}, {"Ch1"}, {nullptr}};
    for (unsigned r = 0; r < 4; r++) {
        SCOPED_TRACE(r);
        const guiLabel &input = o.row[r].input;
        ASSERT_EQ((input.header.flags & OBJ_USED) != 0, rows[r].input != nullptr);
        if (rows[r].input) EXPECT_STREQ(static_cast<const char *>(input.cb_data), rows[r].input);
    }
    EXPECT_EQ(PAGE_GetModal(), 0);
    guitest::expect_frame("mixer_list");
    // Exit goes back to the menu.
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

TEST_F(MixerList, SwashDrivenVirtualChannelsCannotBeSelected) {
    Model.type = MODELTYPE_HELI;
    Model.num_channels = 1;
    Model.templates[0] = TEMPLATE_CYCLIC1;
    open();
    // Rows: Ch1, then Virt1..Virt3 (template only), then Virt4 (name and template).
    GUI_SetSelected(&o.row[0].tmpl.header);
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &o.row[1].tmpl.header);
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &o.row[2].tmpl.header);
    press(BUT_DOWN);
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &o.row[4].name.button.header);
    EXPECT_STREQ(MIXPAGE_ChanNameProtoCB(nullptr, reinterpret_cast<const void *>(uintptr_t{17})), "CYC-ELE");
}

TEST_F(MixerList, ReorderMovesRulesLimitsAndTemplatesOfWholeChannels) {
    three_channels();
    const Limit ch1 = Model.limits[0], ch2 = Model.limits[1];
    open();
    hold_right();
    ASSERT_EQ(PAGE_GetModal(), 1);
    EXPECT_EQ(gui_objs.reorder.list.item_count, NUM_CHANNELS); // all places, no insertion
    reorder_push(1);                                           // "Dn": Ch1 below Ch2
    reorder_push(4);                                           // Save
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    // The rule of Ch3 still reads source Ch1 (now the old Ch2), the rules stay grouped in order.
    EXPECT_EQ(rules(), (std::vector<std::pair<int, int>>{
                           {AIL, 0}, {AIL, 0}, {THR, 1}, {CH1_SOURCE, 2}, {RUD, NUM_OUT_CHANNELS}}));
    EXPECT_EQ(Model.mixers[1].scalar, 70);
    EXPECT_EQ(Model.templates[0], TEMPLATE_EXPO_DR);
    EXPECT_EQ(Model.templates[1], TEMPLATE_SIMPLE);
    EXPECT_EQ(Model.templates[2], TEMPLATE_COMPLEX);
    EXPECT_EQ(memcmp(&Model.limits[0], &ch2, sizeof ch2), 0);
    EXPECT_EQ(memcmp(&Model.limits[1], &ch1, sizeof ch1), 0);
}

TEST_F(MixerList, ReorderCopyOfAVirtualChannelOntoAnOutputTakesDefaultLimits) {
    three_channels();
    open();
    hold_right();
    // Highlight Virt1 (place 16) with Right in the list box, then step the copy target back to 0.
    GUI_SetSelected(&gui_objs.reorder.up.header);
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        press(BUT_RIGHT);
    GUI_SetSelected(&gui_objs.reorder.copy_target.header);
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        press(BUT_RIGHT);
    reorder_push(3); // Copy To: Virt1 onto Ch1's place
    reorder_push(4); // Save
    Limit fresh{};   // none of the old Ch1's fail-safe stays
    MIXER_SetDefaultLimit(&fresh);
    EXPECT_EQ(memcmp(&Model.limits[0], &fresh, sizeof fresh), 0);
    EXPECT_EQ(Model.templates[0], TEMPLATE_SIMPLE);
    // The old Ch1 rule is gone; Virt1's rule is now on Ch1 and still on Virt1.
    EXPECT_EQ(rules(), (std::vector<std::pair<int, int>>{
                           {RUD, 0}, {AIL, 1}, {AIL, 1}, {CH1_SOURCE, 2}, {RUD, NUM_OUT_CHANNELS}}));
}

TEST_F(MixerList, ReorderExitLeavesTheModelAsItWas) {
    three_channels();
    static ModelRecord before;
    before = Model;
    open();
    hold_right();
    reorder_push(1); // "Dn"
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXER);
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0);
}

TEST_F(MixerList, NameButtonHandsTheChannelAndItsLimitToTheLimitsEditor) {
    three_channels();
    open();
    GUI_SetSelected(&o.row[1].name.button.header);
    press(BUT_ENTER);
    EXPECT_EQ(pagemem.mixer.channel, 1);
    EXPECT_EQ(pagemem.mixer.limit.max, 80);
    // A change the editor flags is stored at the next refresh, and only then.
    pagemem.mixer.limit.max = 60;
    EXPECT_EQ(Model.limits[1].max, 80);
    pagemem.mixer.limit_changed = 1;
    PAGE_Event();
    EXPECT_EQ(Model.limits[1].max, 60);
    EXPECT_EQ(pagemem.mixer.limit_changed, 0);
}

} // namespace

// Reached as a quick page, the mixer page may be left by the quick-page keys while the limits
// editor (not modal) is shown: the page's exit must not read the editor's objects as the list's,
// and a change the editor flagged since the last refresh is kept.
TEST_F(MixerList, QuickPageChangeFromTheLimitsEditor) {
    three_channels();
    Model.layout.quickpage[0] = PAGEID_MIXER;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_ChangeQuick(1);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MIXER);
    GUI_RefreshScreen();
    GUI_SetSelected(&o.row[1].name.button.header);
    press(BUT_ENTER);
    ASSERT_EQ(pagemem.mixer.channel, 1);
    pagemem.mixer.limit.max = 60;
    pagemem.mixer.limit_changed = 1;
    press(BUT_UP, 700); // a long press: the next quick page, the main page
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_EQ(Model.limits[1].max, 60);
    PAGE_ChangeQuick(1); // back on the list at the row the editor was opened from
    EXPECT_EQ(GUI_GetSelected(), &o.row[1].name.button.header);
}
