// The standard mixer: the preset of the bundled helicopter template, the rule sets a switch slot
// change writes, the validation of a rule list's shape, the channel order in standard mode, and the
// remapping of the first five channels (rules, limits, templates, safety, data log, trims, timers,
// layout) on a protocol change and on reading a file with automap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/file_tree.h"
#include "emulator/channels.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/datalog.h"
#include "firmware/mixer.h"
#include "firmware/protocol/modules.h"
#include "firmware/stdmixer.h"

namespace {

// Protocol ids with each channel order.
constexpr uint32_t PROTO_EATRG = 1, PROTO_TAERG = 5, PROTO_AETRG = 7;
// Switch positions.
constexpr uint8_t HOLD0 = 7, HOLD1 = 8, FMODE0 = 9, FMODE1 = 10, SWA0 = 11, SWA1 = 12, SWA2 = 13;
constexpr uint8_t INV = SOURCE_INVERTED;

// A rule as its switch, scalar and second curve point (which tells the template's rules apart).
struct R {
    int sw, scalar, point1;
    bool operator==(const R &) const = default;
};
std::ostream &operator<<(std::ostream &os, const R &r) {
    return os << "{sw " << r.sw << ", scalar " << r.scalar << ", p1 " << r.point1 << "}";
}
std::vector<R> rules(unsigned dest) {
    std::vector<R> v;
    for (const Mixer &m : Model.mixers)
        if (m.src && m.dest == dest) v.push_back({m.sw, m.scalar, m.curve.points[1]});
    return v;
}

class StdMixer : public ::testing::Test {
  protected:
    FileTree tree;
    void SetUp() override {
        const char *src = getenv("QV_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        ASSERT_EQ(system(("cp -r " + std::string(src) + "/filesystem/voza7d-256/. .").c_str()), 0);
        Transmitter = {};
        CONFIG_LoadTx();
        Transmitter.ignored_inputs &= ~((1u << SWA0) | (1u << SWA1) | (1u << SWA2)); // SW A is fitted
        clear_model(1);
    }
    // The bundled standard helicopter on a protocol of the given order.
    void heli(uint32_t protocol = 0) {
        Model.protocol = protocol;
        ASSERT_TRUE(CONFIG_ReadTemplate("heli_std.ini"));
        ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
    }
};

} // namespace

TEST_F(StdMixer, PresetOfTheBundledHelicopter) {
    heli();
    const StdChannels &r = mapped_std_channels;
    EXPECT_EQ(r.throttle, 2);
    EXPECT_EQ(r.aileron, 16);
    EXPECT_EQ(r.elevator, 17);
    EXPECT_EQ(r.aileron_out, 1);
    EXPECT_EQ(r.elevator_out, 0);
    // Read back from the first switched rule of each function, the hold slot from the pitch hold rule.
    const std::vector<int> slots(r.switches, r.switches + SWITCHFUNC_LAST);
    EXPECT_EQ(slots, (std::vector<int>{FMODE1, HOLD0, FMODE1, HOLD1, HOLD1, HOLD1}));
    // One rule per position of the (two-position) switches; pitch keeps its hold rule last.
    EXPECT_EQ(rules(2), (std::vector<R>{{0, 100, -20}, {FMODE1, 100, 70}}));
    EXPECT_EQ(rules(3), (std::vector<R>{{0, 100, 30}, {HOLD1, 75, 25}}));
    EXPECT_EQ(rules(4), (std::vector<R>{{0, 50, 0}, {FMODE1, 40, 0}}));
    EXPECT_EQ(rules(16), (std::vector<R>{{0, 100, 30}, {HOLD1, 75, 25}}));
    EXPECT_EQ(rules(17), (std::vector<R>{{0, 100, 30}, {HOLD1, 75, 25}}));
    EXPECT_EQ(rules(18), (std::vector<R>{{0, 100, 0}, {FMODE1, 100, -50}, {HOLD0 | INV, 100, -50}}));
    // The protocol order (EATRG) puts elevator on Ch1 and aileron on Ch2.
    EXPECT_EQ(Model.templates[0], TEMPLATE_CYCLIC2);
    EXPECT_EQ(Model.templates[1], TEMPLATE_CYCLIC1);
    EXPECT_EQ(Model.templates[2], TEMPLATE_COMPLEX);
    EXPECT_EQ(Model.templates[5], TEMPLATE_CYCLIC3);
}

TEST_F(StdMixer, PresetLeavesAnAdvancedModelAlone) {
    Model.mixer_mode = MIXER_ADVANCED;
    Model.templates[2] = TEMPLATE_SIMPLE;
    Mixer m{};
    m.src = SOURCE_THR;
    m.dest = 2;
    m.sw = FMODE1;
    m.scalar = 100;
    Mixer list[2] = {m, m};
    MIXER_SetMixers(list, 2);
    STDMIXER_Preset();
    EXPECT_EQ(rules(2), (std::vector<R>{{FMODE1, 100, 0}, {FMODE1, 100, 0}}));
}

// After the preset, one slot changes and the switches are saved again: the functions of that slot
// follow the new switch (a missing position copies the rule before it), the others stay.
TEST_F(StdMixer, SaveSwitchesAfterEachSlotChange) {
    struct Case {
        unsigned slot;
        uint8_t sw;
        unsigned dest;
        std::vector<R> expected;
        unsigned other_dest; // a function of another slot, unchanged
    };
    const std::vector<Case> cases = {
        {SWITCHFUNC_FLYMODE, SWA0, 2, {{0, 100, -20}, {SWA1, 100, 70}, {SWA2, 100, 70}}, 16},
        {SWITCHFUNC_FLYMODE,
         SWA1,
         18,
         {{0, 100, 0}, {SWA1, 100, -50}, {SWA2, 100, -50}, {HOLD0 | INV, 100, -50}},
         3},
        {SWITCHFUNC_HOLD, FMODE0, 18, {{0, 100, 0}, {FMODE1, 100, -50}, {FMODE0 | INV, 100, -50}}, 2},
        {SWITCHFUNC_GYROSENSE, SWA0, 4, {{0, 50, 0}, {SWA1, 40, 0}, {SWA2, 40, 0}}, 18},
        {SWITCHFUNC_DREXP_AIL, SWA2, 16, {{0, 100, 30}, {SWA1, 75, 25}, {SWA2, 75, 25}}, 17},
        {SWITCHFUNC_DREXP_ELE, FMODE0, 17, {{0, 100, 30}, {FMODE1, 75, 25}}, 16},
        {SWITCHFUNC_DREXP_RUD, SWA0, 3, {{0, 100, 30}, {SWA1, 75, 25}, {SWA2, 75, 25}}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("slot " + std::to_string(c.slot) + " switch " + std::to_string(c.sw));
        clear_model(1);
        heli();
        const std::vector<R> other = rules(c.other_dest);
        mapped_std_channels.switches[c.slot] = c.sw;
        STDMIXER_SaveSwitches();
        EXPECT_EQ(rules(c.dest), c.expected);
        EXPECT_EQ(rules(c.other_dest), other);
        // Saving once more changes nothing.
        STDMIXER_SaveSwitches();
        EXPECT_EQ(rules(c.dest), c.expected);
    }
}

TEST_F(StdMixer, ValidationCountsEachFunction) {
    struct Case {
        const char *name;
        unsigned thr, col, gyro_a, gyro_b, ail, ele, rud, virt10, cyclic, thr_add;
        bool valid;
    };
    const Case cases[] = {
        {"standard shape", 3, 3, 3, 0, 3, 3, 3, 0, 3, 0, true},
        {"pitch with hold rule", 3, 4, 3, 0, 3, 3, 3, 0, 3, 0, true},
        {"gyro split over both channels", 3, 3, 2, 1, 3, 3, 3, 0, 3, 0, true},
        {"rates spread unevenly", 3, 3, 3, 0, 2, 3, 4, 0, 3, 0, true},
        {"a mixing rule is no replace rule", 3, 3, 3, 0, 3, 3, 3, 0, 3, 1, true},
        {"throttle two", 2, 3, 3, 0, 3, 3, 3, 0, 3, 0, false},
        {"throttle four", 4, 3, 3, 0, 3, 3, 3, 0, 3, 0, false},
        {"pitch two", 3, 2, 3, 0, 3, 3, 3, 0, 3, 0, false},
        {"pitch five", 3, 5, 3, 0, 3, 3, 3, 0, 3, 0, false},
        {"gyro two", 3, 3, 2, 0, 3, 3, 3, 0, 3, 0, false},
        {"rates eight", 3, 3, 3, 0, 3, 3, 2, 0, 3, 0, false},
        {"rates ten", 3, 3, 3, 0, 4, 3, 3, 0, 3, 0, false},
        {"rule on Virt10", 3, 3, 3, 0, 3, 3, 3, 1, 3, 0, false},
        {"two cyclic channels", 3, 3, 3, 0, 3, 3, 3, 0, 2, 0, false},
        {"four cyclic channels", 3, 3, 3, 0, 3, 3, 3, 0, 4, 0, false},
        {"no rules at all", 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear_model(1);
        Model.mixer_mode = MIXER_ADVANCED;
        unsigned n = 0;
        auto add = [&](unsigned dest, unsigned count, MuxType mux = MUX_REPLACE) {
            for (unsigned i = 0; i < count; i++) {
                Mixer &m = Model.mixers[n++];
                m = Mixer{};
                m.src = SOURCE_THR;
                m.dest = static_cast<uint8_t>(dest);
                m.scalar = 100;
                MIXER_SET_MUX(m, mux);
            }
        };
        add(2, c.thr);
        add(2, c.thr_add, MUX_ADD);
        add(4, c.gyro_a);
        add(6, c.gyro_b);
        add(3, c.rud);
        add(16, c.ail);
        add(17, c.ele);
        add(18, c.col);
        add(25, c.virt10);
        const unsigned cyclic_channels[] = {0, 1, 5, 7};
        for (unsigned i = 0; i < c.cyclic; i++)
            Model.templates[cyclic_channels[i]] = TEMPLATE_CYCLIC1;
        EXPECT_EQ(STDMIXER_ValidateTraditionModel(), c.valid);
    }
}

// Standard mode on each channel order: the throttle, aileron and elevator outputs take their
// templates, the throttle rules and the safety follow the throttle, Virt10 is cleared and the
// timers count the throttle channel.
TEST_F(StdMixer, ChannelOrderInStandardMode) {
    struct Case {
        uint32_t protocol;
        unsigned thr, ail, ele;
    };
    for (const Case &c :
         {Case{PROTO_EATRG, 2, 1, 0}, Case{PROTO_TAERG, 0, 1, 2}, Case{PROTO_AETRG, 2, 0, 1}}) {
        SCOPED_TRACE("protocol " + std::to_string(c.protocol));
        clear_model(1);
        heli();
        const std::vector<R> throttle = rules(2);
        Model.limits[2].safetysw = HOLD1;
        Model.limits[2].safetyval = -110;
        Model.limits[0].safetysw = 0;
        Model.timers[0].src = SOURCE_THR;
        Model.timers[1].src = 0;
        Model.templates[25] = TEMPLATE_SIMPLE;
        Mixer v10{};
        v10.src = SOURCE_AIL;
        v10.dest = 25;
        v10.scalar = 100;
        MIXER_SetMixers(&v10, 1);
        ASSERT_EQ(rules(25).size(), 1u);

        Model.protocol = c.protocol;
        STDMIXER_SetChannelOrderByProtocol();
        const StdChannels &r = mapped_std_channels;
        EXPECT_EQ(r.throttle, c.thr);
        EXPECT_EQ(r.aileron_out, c.ail);
        EXPECT_EQ(r.elevator_out, c.ele);
        EXPECT_EQ(r.aileron, 16);
        EXPECT_EQ(r.elevator, 17);
        EXPECT_EQ(Model.templates[c.thr], TEMPLATE_COMPLEX);
        EXPECT_EQ(Model.templates[c.ail], TEMPLATE_CYCLIC1);
        EXPECT_EQ(Model.templates[c.ele], TEMPLATE_CYCLIC2);
        EXPECT_EQ(Model.templates[25], TEMPLATE_NONE);
        EXPECT_EQ(rules(c.thr), throttle);
        EXPECT_TRUE(rules(25).empty());
        EXPECT_EQ(Model.limits[c.thr].safetysw, HOLD1);
        EXPECT_EQ(Model.limits[c.thr].safetyval, -110);
        for (unsigned ch : {c.ail, c.ele}) {
            EXPECT_EQ(Model.limits[ch].safetysw, 0);
            EXPECT_EQ(Model.limits[ch].safetyval, 0);
        }
        EXPECT_EQ(Model.timers[0].src, SOURCE_FIRST_CHANNEL + c.thr);
        EXPECT_EQ(Model.timers[1].src, 0);
    }
}

// Advanced mode: channel p of the old order moves to the place of the same input in the new one,
// with everything that belongs to it.
TEST_F(StdMixer, RemapMovesEverythingWithItsChannel) {
    struct Case {
        uint32_t from, to;
        std::vector<unsigned> moved_to; // new channel of old channels 0..4
    };
    const Case cases[] = {
        {PROTO_AETRG, PROTO_TAERG, {1, 2, 0, 3, 4}},
        {PROTO_TAERG, PROTO_EATRG, {2, 1, 0, 3, 4}},
        {PROTO_EATRG, PROTO_AETRG, {1, 0, 2, 3, 4}},
        {PROTO_AETRG, 8, {0, 1, 2, 3, 4}}, // both AETRG: nothing moves
        {PROTO_AETRG, 0, {0, 1, 2, 3, 4}}, // no protocol, no order
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        clear_model(1);
        Model.mixer_mode = MIXER_ADVANCED;
        Model.protocol = c.from;
        Mixer list[6] = {};
        for (unsigned ch = 0; ch < 6; ch++) {
            Model.templates[ch] = static_cast<MixerTemplate>(ch % 2 ? TEMPLATE_SIMPLE : TEMPLATE_COMPLEX);
            Model.limits[ch].max = static_cast<uint8_t>(100 + ch);
            Model.safety[SOURCE_FIRST_CHANNEL + ch] = ch == 2 ? SAFE_MIN : SAFE_NONE;
            list[ch].src = static_cast<uint8_t>(SOURCE_AIL + ch % 4);
            list[ch].dest = static_cast<uint8_t>(ch);
            list[ch].scalar = static_cast<int8_t>(10 + ch);
            MIXER_SetMixers(&list[ch], 1);
        }
        Model.datalog.source[11] = (1u << 4) | (1u << 7); // logged values 92 (Ch1) and 95 (Ch4)
        Model.trims[0].src = SOURCE_FIRST_CHANNEL + 1;    // Ch2
        Model.trims[0].sw = SOURCE_AIL;
        Model.timers[0].src = SOURCE_FIRST_CHANNEL + 2 | INV; // !Ch3
        Model.timers[0].resetsrc = SOURCE_FIRST_CHANNEL + 5;  // Ch6 is never moved
        ELEM_SET_XY(Model.layout.elements[0], 1, 1);
        ELEM_SET_TYPE(Model.layout.elements[0], ELEM_BIGBOX);
        ELEM_SET_SRC(Model.layout.elements[0], 63 + 0); // Ch1
        ELEM_SET_XY(Model.layout.elements[1], 2, 2);
        ELEM_SET_TYPE(Model.layout.elements[1], ELEM_BAR);
        ELEM_SET_SRC(Model.layout.elements[1], 1 + 2); // Ch3
        ELEM_SET_XY(Model.layout.elements[2], 3, 3);
        ELEM_SET_TYPE(Model.layout.elements[2], ELEM_TOGGLE);
        ELEM_SET_SRC(Model.layout.elements[2], SOURCE_FIRST_CHANNEL + 1); // Ch2

        const uint8_t *previous = PROTOCOL_ChannelMap(c.from);
        Model.protocol = c.to;
        RemapChannelsForProtocol(previous);

        const auto &to = c.moved_to;
        for (unsigned ch = 0; ch < 6; ch++) {
            const unsigned q = ch < 5 ? to[ch] : ch;
            SCOPED_TRACE("old channel " + std::to_string(ch));
            EXPECT_EQ(rules(q), (std::vector<R>{{0, static_cast<int>(10 + ch), 0}}));
            EXPECT_EQ(Model.templates[q], ch % 2 ? TEMPLATE_SIMPLE : TEMPLATE_COMPLEX);
            EXPECT_EQ(Model.limits[q].max, 100 + ch);
            EXPECT_EQ(Model.safety[SOURCE_FIRST_CHANNEL + q], ch == 2 ? SAFE_MIN : SAFE_NONE);
        }
        auto logged = [](unsigned ch) {
            const unsigned v = 92 + ch; // the logged value of channel ch
            return (Model.datalog.source[v / 8] >> (v % 8)) & 1;
        };
        for (unsigned ch = 0; ch < 5; ch++)
            EXPECT_EQ(logged(ch), ch == to[0] || ch == to[3]) << "logged channel " << ch;
        EXPECT_EQ(Model.trims[0].src, SOURCE_FIRST_CHANNEL + to[1]);
        EXPECT_EQ(Model.trims[0].sw, SOURCE_AIL);
        EXPECT_EQ(Model.timers[0].src, (SOURCE_FIRST_CHANNEL + to[2]) | INV);
        EXPECT_EQ(Model.timers[0].resetsrc, SOURCE_FIRST_CHANNEL + 5);
        EXPECT_EQ(ELEM_SRC(Model.layout.elements[0]), 63 + to[0]);
        EXPECT_EQ(ELEM_SRC(Model.layout.elements[1]), 1 + to[2]);
        EXPECT_EQ(ELEM_SRC(Model.layout.elements[2]), SOURCE_FIRST_CHANNEL + to[1]);
    }
}

// A four-channel plane moved from a TAERG protocol to an EATRG one flies the same: every output
// comes out on its new channel with the same value.
TEST_F(StdMixer, PlaneKeepsItsOutputsInTheNewOrder) {
    Model.mixer_mode = MIXER_ADVANCED;
    Model.protocol = PROTO_TAERG;
    const uint8_t inputs[4] = {SOURCE_THR, SOURCE_AIL, SOURCE_ELE, SOURCE_RUD};
    for (unsigned ch = 0; ch < 4; ch++) {
        Model.templates[ch] = TEMPLATE_EXPO_DR;
        Mixer m{};
        m.src = inputs[ch];
        m.dest = static_cast<uint8_t>(ch);
        m.scalar = static_cast<int8_t>(60 + 10 * ch);
        m.curve.type = CURVE_EXPO;
        m.curve.points[0] = m.curve.points[1] = static_cast<int8_t>(10 * ch);
        MIXER_SetMixers(&m, 1);
        Model.limits[ch].subtrim = static_cast<int16_t>(15 * ch);
    }
    Model.limits[2].flags |= LIMIT_REVERSE;
    for (unsigned s = 0; s < 4; s++)
        gui.analog[s] = -7000 + 4100 * static_cast<int>(s);
    MIXER_Init();
    MIXER_CalcChannels();
    int32_t before[4];
    for (unsigned ch = 0; ch < 4; ch++)
        before[ch] = Channels[ch];
    ASSERT_NE(before[0], before[2]);

    Model.protocol = PROTO_EATRG;
    RemapChannelsForProtocol(TAERG);
    MIXER_CalcChannels();
    // T A E R -> E A T R
    EXPECT_EQ(Channels[0], before[2]);
    EXPECT_EQ(Channels[1], before[1]);
    EXPECT_EQ(Channels[2], before[0]);
    EXPECT_EQ(Channels[3], before[3]);
}

TEST_F(StdMixer, AutomapOnReading) {
    const std::string body = "name=Old\n[radio]\nprotocol=DSMX\nnum_channels=4\n"
                             "[channel1]\ntemplate=simple\nsafetysw=HOLD1\n[mixer]\nsrc=ELE\ndest=Ch1\n"
                             "[channel3]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch3\n";
    FileTree::write("models/model9.ini", "automap=1\n" + body);
    FileTree::write("models/model10.ini", body);
    FileTree::write("template/old.ini",
                    "automap=1\n[channel1]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch1\n");
    auto src_of = [](unsigned dest) {
        for (const Mixer &m : Model.mixers)
            if (m.src && m.dest == dest) return static_cast<int>(m.src);
        return 0;
    };

    ASSERT_EQ(CONFIG_ReadModel(9), 1);
    ASSERT_EQ(Model.protocol, 6u); // DSMX: TAERG
    EXPECT_EQ(src_of(0), SOURCE_THR);
    EXPECT_EQ(src_of(2), SOURCE_ELE);
    EXPECT_EQ(Model.limits[2].safetysw, HOLD1);
    EXPECT_EQ(Model.limits[0].safetysw, 0);

    ASSERT_EQ(CONFIG_ReadModel(10), 1); // without automap the file's order stays
    EXPECT_EQ(src_of(0), SOURCE_ELE);
    EXPECT_EQ(src_of(2), SOURCE_THR);

    ASSERT_TRUE(CONFIG_ReadTemplate("old.ini")); // a template on the current (TAERG) protocol
    EXPECT_EQ(src_of(0), 0);
    EXPECT_EQ(src_of(2), SOURCE_ELE);
}

// The hold switch is kept by the pitch hold rule, else by the throttle channel's safety, so that a
// model read back follows the hold switch it was saved with; with neither, the slot stays.
TEST_F(StdMixer, HoldSwitchIsReadBackFromTheModel) {
    heli();
    StdChannels &r = mapped_std_channels;
    r.switches[SWITCHFUNC_HOLD] = FMODE0;
    STDMIXER_SaveSwitches();
    r.switches[SWITCHFUNC_HOLD] = HOLD0;
    STDMIXER_InitSwitches();
    EXPECT_EQ(r.switches[SWITCHFUNC_HOLD], FMODE0);

    // Without a hold rule: the safety switch (the throttle hold page sets it inverted).
    std::vector<Mixer> pitch(2);
    ASSERT_EQ(MIXER_GetMixers(r.collective, pitch.data(), 2), 2u);
    MIXER_SetMixers(pitch.data(), 2);
    Model.limits[r.throttle].safetysw = SWA1 | INV;
    STDMIXER_InitSwitches();
    EXPECT_EQ(r.switches[SWITCHFUNC_HOLD], SWA0);
    Model.limits[r.throttle].safetysw = 0;
    STDMIXER_InitSwitches();
    EXPECT_EQ(r.switches[SWITCHFUNC_HOLD], SWA0);
    EXPECT_EQ(rules(r.collective), (std::vector<R>{{0, 100, 0}, {FMODE1, 100, -50}}));
}
