// The channel computation: rule combination, delay and beep rules, swash mixing, the limit stage,
// trims, the stick mode and the PPM-in overrides, through full passes over the emulated controls
// and through the pass's steps on private arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/channels.h"
#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "tests/sound_front_end.h"

namespace {

// These tests reach the mixer by two routes. Some set the emulated controls in gui and run
// MIXER_CalcChannels, which reads those controls into the raw array, evaluates the rules and
// writes Channels. Others write the raw array or a private array themselves and call a single step
// such as MIXER_EvalMixers or MIXER_ApplyLimits. Both routes share the globals Model, Transmitter,
// gui and the PPM inputs, so the fixture sets them up before each test. The mixer also remembers
// values from pass to pass, which makes the number and order of the passes part of many expected
// results.
const HostFrontEnd test_front_end = recorder_front_end(zero_ms);

constexpr uint32_t STOCK_INPUTS = 0x7FFFF860; // sticks, HOLD and FMODE present

// A rule with a fixed curve has the value scalar x 100 (+ offset x 100) whatever its input.
Mixer rule(uint8_t src, uint8_t dest, uint8_t curve, int scalar, unsigned mux = MUX_REPLACE, uint8_t sw = 0,
           int offset = 0) {
    // The entry starts zeroed, so the curve points, the smooth flag and the trim flag stay clear
    // unless a test sets them. The scalar and offset are narrowed to 8 bits, so one rule can
    // contribute at most 127 or -128 of each, in hundreds.
    Mixer m{};
    m.src = src;
    m.dest = dest;
    m.curve.type = curve & 0x7F;
    m.scalar = static_cast<int8_t>(scalar);
    m.offset = static_cast<int8_t>(offset);
    m.sw = sw;
    MIXER_SET_MUX(m, mux);
    return m;
}

// The whole list is cleared before the new rules are copied in. This removes the rules of an
// earlier call in the same test, and leaves a zeroed entry after the last rule, where evaluation
// stops.
void set_rules(std::initializer_list<Mixer> rules) {
    memset(Model.mixers, 0, sizeof(Model.mixers));
    size_t i = 0;
    for (const Mixer &m : rules)
        Model.mixers[i++] = m;
}

// Analog slot position 0..10 for a value -10000..10000 in steps of 2000.
void set_slot(AnalogSlot slot, int32_t value) { gui.analog[slot] = (value + 10000) / 2000; }

// Base of the plain tests and of the parameterized tables. It has no members of its own to carry
// state: everything a test changes is global, so a new test that touches another global needs it
// reset in SetUp too.
class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HOST_Install(&test_front_end);
        reset_recorded_tones();
        CHAN_ClearState();
        // Position 5 is what set_slot computes for a value of 0: (0 + 10000) / 2000. A stick
        // therefore reads 0 until a test moves it.
        for (auto &a : gui.analog)
            a = 5; // centred
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.mode = MODE_1;
        Transmitter.volume = 7;
        Transmitter.ignored_inputs = STOCK_INPUTS;
        // Tests lean on the defaults this gives the model, for example limits of 150 % on both
        // sides and plain templates, and they set only the fields they are about.
        clear_model(1);
        // Zeroes the raw array and the outputs. Add and delay rules, speed limits and switched-off
        // rules all build on the previous values, so without this the expected numbers would
        // depend on which test ran before.
        MIXER_Init();
        for (auto &p : ppmChannels)
            p = 0;
        ppmSync = 0;
    }
    // Gives the mixer's live array, not a copy. An input written here holds for MIXER_EvalMixers,
    // but MIXER_CalcChannels reads the controls again and replaces it.
    static int32_t *raw() { return MIXER_GetInputs(); }
    // Reads a channel before trim and limit stage, with Ch1 at index 0 and the first virtual
    // channel at index 16. Compare with Channels to see what the later stages did.
    static int32_t dest(unsigned channel) { return raw()[SOURCE_FIRST_CHANNEL + channel]; }
};

// ---- combining rules ----------------------------------------------------------------------------

struct MuxCase {
    const char *name;
    unsigned mux;
    int first, second; // scalars of the earlier rule and of the combining rule (value x 100)
    int32_t expected;
};
// GoogleTest finds this overload by the argument's type and prints the case name when a test
// fails, instead of the bytes of the struct.
void PrintTo(const MuxCase &c, std::ostream *os) { *os << c.name; }

class MuxTable : public MixerTest, public ::testing::WithParamInterface<MuxCase> {};

TEST_P(MuxTable, CombinesWithTheValueOfTheEarlierRules) {
    const MuxCase &c = GetParam();
    // The first rule replaces, so the result doesn't depend on what the destination held before.
    // Only the second rule carries the combining type under test.
    set_rules({rule(1, 0, CURVE_FIXED, c.first), rule(1, 0, CURVE_FIXED, c.second, c.mux)});
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), c.expected);
}

// Multiplying treats 10000 as one: 8000 x 5000 / 10000 = 4000, and -3300 x 3300 / 10000 = -1089.
// Adding isn't held to 100 %, so 8000 + 5000 stays 13000. Types 7 and 15 have no combination of
// their own and act as a replace, giving the second rule's 5000.
INSTANTIATE_TEST_SUITE_P(Mixer, MuxTable,
                         ::testing::Values(MuxCase{"replace", MUX_REPLACE, 80, 50, 5000},
                                           MuxCase{"multiply", MUX_MULTIPLY, 80, 50, 4000},
                                           MuxCase{"multiply_negative", MUX_MULTIPLY, -80, 50, -4000},
                                           MuxCase{"multiply_truncates", MUX_MULTIPLY, -33, 33, -1089},
                                           MuxCase{"add", MUX_ADD, 80, 50, 13000},
                                           MuxCase{"add_negative", MUX_ADD, 80, -100, -2000},
                                           MuxCase{"max_keeps_larger", MUX_MAX, 80, 50, 8000},
                                           MuxCase{"max_takes_rule", MUX_MAX, 30, 50, 5000},
                                           MuxCase{"min_takes_rule", MUX_MIN, 80, 50, 5000},
                                           MuxCase{"min_keeps_smaller", MUX_MIN, 30, 50, 3000},
                                           MuxCase{"type7_replaces", 7, 80, 50, 5000},
                                           MuxCase{"type15_replaces", 15, 80, 50, 5000}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(MixerTest, RuleSteps_CurveThenGainThenOffsetThenClamp) {
    // Half stick through a pure cube (expo 100 %) gives 1250, then the gain and the offset.
    Mixer m = rule(1, 0, CURVE_EXPO, 50, MUX_REPLACE, 0, 10);
    // The input of 5000 is half scale, so the cube gives 0.5 x 0.5 x 0.5 x 10000 = 1250. The gain
    // of 50 % makes that 625 and the offset of 10 adds 1000, for 1625.
    m.curve.points[0] = 100;
    m.curve.points[1] = 100;
    set_rules({m});
    raw()[1] = 5000;
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 1250 * 50 / 100 + 1000);
    // Inverted source: the curve sees the negated value.
    m.src = MIXER_SET_SRC_INV(1, true);
    // The raw input of 5000 is still in place, since evaluating rules doesn't read the controls.
    // Only the curve's input changes sign: -625 + 1000 = 375. An offset negated along with it
    // would give -1625.
    set_rules({m});
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), -1250 * 50 / 100 + 1000);
    // The stored value is held to 16 bits.
    set_rules({rule(1, 0, CURVE_FIXED, 127), rule(1, 0, CURVE_FIXED, 127, MUX_ADD),
               rule(1, 0, CURVE_FIXED, 127, MUX_ADD)});
    // Three rules of 12700 would add up to 38100, past the 16-bit maximum.
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 32767);
    // Each rule is worth -12800 - 12800 = -25600, so the two together would reach -51200.
    set_rules({rule(1, 0, CURVE_FIXED, -128, MUX_REPLACE, 0, -128),
               rule(1, 0, CURVE_FIXED, -128, MUX_ADD, 0, -128)});
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), -32768);
}

// The zeroed third entry ends the evaluation, so the filled fourth entry has no effect and its
// channel keeps the 0 it had from MIXER_Init. Rules must therefore be stored without gaps.
TEST_F(MixerTest, ListEndsAtTheFirstFreeEntry) {
    set_rules(
        {rule(1, 0, CURVE_FIXED, 10), rule(1, 1, CURVE_FIXED, 20), Mixer{}, rule(1, 2, CURVE_FIXED, 30)});
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 1000);
    EXPECT_EQ(dest(1), 2000);
    EXPECT_EQ(dest(2), 0);
}

// Destinations aren't cleared between passes, so an add rule with no replace before it adds to its
// own last result. After 42 passes the sum would be 42000 and is held at 32767, while the default
// limit of 150 % holds the output at 15000.
TEST_F(MixerTest, AddRuleGrowsEveryPassUpTo16BitsAndTheOutputSitsAtTheTravelLimit) {
    set_rules({rule(1, 0, CURVE_FIXED, 10, MUX_ADD)});
    MIXER_CalcChannels();
    EXPECT_EQ(dest(0), 1000);
    MIXER_CalcChannels();
    EXPECT_EQ(dest(0), 2000);
    for (int i = 0; i < 40; i++)
        MIXER_CalcChannels();
    EXPECT_EQ(dest(0), 32767);
    EXPECT_EQ(Channels[0], 15000);
}

TEST_F(MixerTest, RuleWithSwitchOffLeavesTheEarlierValue) {
    // HOLD0 (source 7) is on while the HOLD counter is even, HOLD1 (8) while it is odd.
    set_rules({rule(1, 0, CURVE_FIXED, 40), rule(1, 0, CURVE_FIXED, 90, MUX_REPLACE, 8),
               rule(1, 1, CURVE_FIXED, 70, MUX_REPLACE, 8)});
    MIXER_CalcChannels();
    EXPECT_EQ(dest(0), 4000);
    EXPECT_EQ(dest(1), 0);
    gui.switch_count[0] = 1; // HOLD1 on
    MIXER_CalcChannels();
    EXPECT_EQ(dest(0), 9000);
    EXPECT_EQ(dest(1), 7000);
    // Off again: the destination whose only rule is switched off keeps last pass's value.
    gui.switch_count[0] = 2;
    // The first channel falls back to 4000 because its unconditional rule rewrites it in each
    // pass. The second has nothing else to rewrite it.
    MIXER_CalcChannels();
    EXPECT_EQ(dest(0), 4000);
    EXPECT_EQ(dest(1), 7000);
    // An inverted switch is on while the position is off.
    set_rules({rule(1, 2, CURVE_FIXED, 30, MUX_REPLACE, MIXER_SET_SRC_INV(8, true))});
    MIXER_CalcChannels();
    EXPECT_EQ(dest(2), 3000);
}

// Rules run in list order. The first one reads the second channel before the second rule has
// written it, so it gets 0 in the first pass and 2500 one pass later.
TEST_F(MixerTest, RuleReadingALaterChannelSeesLastPassValue) {
    set_rules({rule(SOURCE_FIRST_CHANNEL + 1, 0, CURVE_NONE, 100), rule(1, 1, CURVE_FIXED, 25)});
    MIXER_CalcChannels();
    EXPECT_EQ(dest(0), 0);
    MIXER_CalcChannels();
    EXPECT_EQ(dest(0), 2500);
}

TEST_F(MixerTest, RepeatedPassesFollowEveryChangeOfTheRuleOrItsInput) {
    // A pass with the same input reuses the rule's last result; any changed byte of the rule, or a
    // moved input, must give the freshly computed value.
    Mixer m = rule(1, 0, CURVE_5POINT, 80, MUX_REPLACE, 0, 3);
    const int8_t points[] = {-100, -40, 10, 60, 100};
    memcpy(m.curve.points, points, sizeof points);
    using Edit = void (*)(Mixer &, int32_t &);
    // The edits build on each other: neither the rule nor the input is set back, so the smooth
    // flag set by the third edit is still there for the later ones. The empty first edit checks
    // the starting rule. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Edit edits[] = {
        [](Mixer &, int32_t &) {},
        [](Mixer &r, int32_t &) { r.curve.points[2] = 30; },
        [](Mixer &r, int32_t &) { r.curve.smooth = 1; },
        [](Mixer &r, int32_t &) { r.curve.points[4] = 50; },
        [](Mixer &r, int32_t &) { r.curve.type = CURVE_EXPO; },
        [](Mixer &r, int32_t &) { r.scalar = -60; },
        [](Mixer &r, int32_t &) { r.offset = -7; },
        [](Mixer &r, int32_t &) { r.src = MIXER_SET_SRC_INV(1, true); },
        [](Mixer &, int32_t &x) { x = -2500; },
        [](Mixer &r, int32_t &) { r.curve.type = CURVE_9POINT; },
    };
    int32_t x = 4300;
    for (size_t i = 0; i < std::size(edits); i++) {
        edits[i](m, x);
        set_rules({m});
        raw()[1] = x;
        const int32_t input = MIXER_SRC_IS_INV(m.src) ? -x : x;
        // The expected value is computed afresh from the curve, so a stale result in the mixer
        // can't agree by sharing its memory. The division comes before the offset is added and
        // truncates toward zero, and the order of the terms has to stay as it is. The 64-bit
        // product can't overflow.
        const int64_t want = int64_t{CURVE_Evaluate(input, m.curve)} * m.scalar / 100 + m.offset * 100;
        // The first pass shows whether the edit was noticed, the second whether a reused result
        // equals the computed one.
        for (int pass = 0; pass < 2; pass++) {
            MIXER_EvalMixers(raw());
            EXPECT_EQ(dest(0), want) << "edit " << i << ", pass " << pass;
        }
    }
}

TEST_F(MixerTest, FullPassesFromTheSameStateRepeatAndFollowEveryChange) {
    // Each step changes one thing a pass depends on, then runs passes until the output is steady:
    // a pass repeated from an unchanged state may reuse the last result, never a stale one.
    set_rules({rule(1, 0, CURVE_NONE, 100)});
    set_slot(SLOT_RIGHT_H, 6000); // input 1
    struct Step {
        void (*change)();
        std::vector<int32_t> outputs; // Channels[0] after each pass
    };
    // The steps are cumulative, so each expected value rests on all the changes before it. For
    // example the 1700 comes from an input of 6000, halved by the rule to 3000, halved by the
    // limit to 1500, plus a subtrim of 200. When the stick moves to 2000, the same steps give
    // 1000, 500 and 700. Inserting or reordering steps changes the numbers that follow.
    const Step steps[] = {
        {[] {}, {6000, 6000}},
        {[] { Model.limits[0].scalar = 50; }, {3000, 3000}},
        {[] { Model.limits[0].subtrim = 20; }, {3200, 3200}},
        {[] { Model.mixers[0].scalar = 50; }, {1700, 1700}},
        {[] { Transmitter.mode = MODE_3; }, {200, 200}}, // input 1 now reads the centred stick
        {[] { Transmitter.mode = MODE_1; }, {1700, 1700}},
        {[] { set_slot(SLOT_RIGHT_H, 2000); }, {700, 700}},
        {[] {
             Model.limits[0].speed = 60; // 500 a pass
             // The speed limit starts from the value found in Channels, so the output climbs from
             // here by 500 a pass until the last step of 200 reaches 700.
             Channels[0] = -1000;        // the outputs written from outside
         },
         {-500, 0, 500, 700, 700}},
        {[] { MIXER_GetInputs()[SOURCE_FIRST_CHANNEL] = 9999; }, {700, 700}}, // replaced by the rule
        {[] {
             // The second rule adds another 1000, so the mixed value is 2000 and the output 2000 /
             // 2 + 200 = 1200. The speed limit is still on, but 700 to 1200 is exactly one step of
             // 500, so the new value shows in the first pass.
             Model.mixers[1] = Model.mixers[0]; // the free entry that ended the list becomes a rule
             MIXER_SET_MUX(Model.mixers[1], MUX_ADD);
         },
         {1200, 1200}},
        {[] { Model.templates[0] = TEMPLATE_CYCLIC1; }, {700, 200, 200}}, // the first virtual channel
        {[] { Model.templates[0] = TEMPLATE_SIMPLE; }, {700, 1200, 1200}},
        {[] {
             // The trim joins the mixed value before the limit scale: (2000 + 400) / 2 + 200 =
             // 1400. That is 200 above the last output and within one speed step.
             Model.trims[0].src = SOURCE_FIRST_CHANNEL; // a trim of the channel: 4 x 100
             Model.trims[0].step = 10;
             Model.trims[0].value[0] = 4;
         },
         {1400, 1400}},
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        steps[i].change();
        for (size_t pass = 0; pass < steps[i].outputs.size(); pass++) {
            MIXER_CalcChannels();
            EXPECT_EQ(Channels[0], steps[i].outputs[pass]) << "step " << i << ", pass " << pass;
        }
    }
}

TEST_F(MixerTest, PassRepeatsOnlyWhenItLeavesTheStateItFound) {
    // The clock may skip passes while the last one repeated: that must hold only when the next
    // pass is again the same copy, so never after a pass that changed the outputs or the raw
    // values, nor after a copy that did.
    set_rules({rule(1, 0, CURVE_NONE, 100)});
    set_slot(SLOT_RIGHT_H, 6000);
    struct Step {
        const char *what;
        void (*change)();
        // After a change the first pass alters the state and the second computes again from the
        // altered state and leaves it as it was. Only from the third on is a pass a repeat, hence
        // the usual false, false, true.
        std::vector<bool> repeated; // after each pass
    };
    // The steps are cumulative here as well. The step named "cleared" runs a single pass on
    // purpose, so that the pass last recorded is the one that started from the cleared state when
    // the next step clears it again.
    const Step steps[] = {
        {"start", [] {}, {false, false, true, true}},
        {"input moved", [] { set_slot(SLOT_RIGHT_H, 2000); }, {false, false, true}},
        {"limit changed", [] { Model.limits[0].scalar = 50; }, {false, false, true}},
        {"rule changed", [] { Model.mixers[0].scalar = 50; }, {false, false, true}},
        {"outputs written", [] { Channels[0] = -1000; }, {false, false, true}},
        {"cleared", [] { MIXER_Init(); }, {false}},
        // The cleared state again: its recorded pass is copied, but that copy changes the state.
        {"cleared again", [] { MIXER_Init(); }, {false, false, true}},
        {"speed limited",
         [] {
             // The output has to go from -1000 to 500, which is 2000 halved by the rule and again
             // by the limit. Three passes move it (-500, 0, 500), the fourth finds it steady, and
             // the fifth is the first repeat.
             Model.limits[0].speed = 60; // 500 a pass
             Channels[0] = -1000;
         },
         {false, false, false, false, true}},
    };
    for (const Step &step : steps) {
        step.change();
        for (size_t pass = 0; pass < step.repeated.size(); pass++) {
            MIXER_CalcChannels();
            EXPECT_EQ(MIXER_LastPassRepeated(), step.repeated[pass]) << step.what << ", pass " << pass;
        }
    }
    // Clearing alone must drop the flag, before another pass has run. Otherwise a caller that
    // skips repeated passes would leave the outputs at their cleared values.
    MIXER_Init();
    EXPECT_FALSE(MIXER_LastPassRepeated());
}

TEST_F(MixerTest, DestinationBeyondTheVirtualChannelsIsIgnored) {
    // NUM_CHANNELS is the first index past the last virtual channel, so this is the smallest
    // destination out of range.
    Mixer bad = rule(1, NUM_CHANNELS, CURVE_FIXED, 50);
    set_rules({bad, rule(1, 0, CURVE_FIXED, 20)});
    int32_t before[NUM_SOURCES + 1];
    memcpy(before, raw(), sizeof(before));
    MIXER_EvalMixers(raw());
    // The valid second rule is the one change expected. Comparing the whole array then shows that
    // the bad rule wrote to no other entry, and that it didn't stop the list.
    before[SOURCE_FIRST_CHANNEL] = 2000;
    EXPECT_EQ(memcmp(before, raw(), sizeof(before)), 0);
}

// With a source of 0 the rule still delivers its offset, 5 x 100 = 500. For a rule's switch a
// value of 0 counts as off, unlike a channel read by MIXER_SourceAsBoolean, where -8999 is already
// on.
TEST_F(MixerTest, SourceBeyondTheNumberedSourcesReadsZero) {
    set_rules(
        {rule(0x7F, 0, CURVE_NONE, 100, MUX_REPLACE, 0, 5), rule(1, 1, CURVE_FIXED, 50, MUX_REPLACE, 0x7F)});
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 500);
    EXPECT_EQ(dest(1), 0); // the switch reads 0: off
}

// ---- delay and beep -----------------------------------------------------------------------------

TEST_F(MixerTest, DelayFollowsAtTenPerPassForAFullScaleRule) {
    // The first rule jumps from 0 to 10000; the delay rule (value 10000: P = 100, step 10) lets the
    // destination follow at 10 per pass, 1000 passes (5 s) for full travel.
    set_rules({rule(1, 0, CURVE_NONE, 100), rule(1, 0, CURVE_FIXED, 100, MUX_DELAY)});
    // In each pass the first rule writes the target of 10000 to the destination, and the delay
    // rule then pulls it back to one step from the value of the previous pass. The delay rule must
    // therefore stand after the rule it slows down.
    raw()[1] = 10000;
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 10);
    for (int i = 1; i < 999; i++)
        MIXER_EvalMixers(raw());
    // One pass before the loop and 998 in it make 999 steps of 10. The next pass arrives exactly,
    // and the one after it shows that the destination doesn't overshoot.
    EXPECT_EQ(dest(0), 9990);
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 10000);
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 10000);
    // Back down at the same rate; a negative rule value has the same rate.
    set_rules({rule(1, 0, CURVE_NONE, 100), rule(1, 0, CURVE_FIXED, -100, MUX_DELAY)});
    // Replacing the rules leaves the destination at 10000, so this target is 5 away, less than the
    // step of 10.
    raw()[1] = 9995;
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 9995); // within one step: taken as it is
    raw()[1] = -10000;
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 9985);
}

// The smaller rule value gives the faster travel: half the value doubles the step. Two passes from
// 0 toward -10000 move the destination down by 20 each, to -40.
TEST_F(MixerTest, DelayRateFollowsTheRuleValue) {
    // Value 5000: P = 50, step 50000 / 2500 = 20 per pass.
    set_rules({rule(1, 0, CURVE_NONE, 100), rule(1, 0, CURVE_FIXED, 50, MUX_DELAY)});
    raw()[1] = -10000;
    MIXER_EvalMixers(raw());
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), -40);
}

TEST_F(MixerTest, DelayBelowOnePercentOrZeroOrWithoutPreviousValueFollowsAtOnce) {
    // A value of 50 (0.5 %) would give a zero divisor: no delay.
    for (const Mixer &delay :
         {rule(1, 0, CURVE_FIXED, 0, MUX_DELAY, 0, 0), rule(1, 0, CURVE_NONE, 1, MUX_DELAY)}) {
        set_rules({rule(1, 0, CURVE_NONE, 100), delay});
        raw()[1] = 8000; // the second rule's value: 0, or 8000 x 1 % = 80 (below 1 %)
        MIXER_EvalMixers(raw());
        EXPECT_EQ(dest(0), 8000);
        // Brings the destination back to 0 for the next delay rule. If it stayed at 8000, the
        // target would already be reached and a delay that should not be there would go unseen.
        raw()[1] = 0;
        MIXER_EvalMixers(raw());
    }
    // Called without a previous value (the editor's preview) the rule takes the present value.
    int32_t values[NUM_SOURCES + 1] = {};
    values[SOURCE_FIRST_CHANNEL] = 7000;
    Mixer delay = rule(1, 0, CURVE_FIXED, 100, MUX_DELAY);
    // The null pointer stands for the missing previous values. With a step of 10 there would be
    // nothing to count from, so the 7000 in the destination stays.
    MIXER_ApplyMixer(&delay, values, nullptr);
    EXPECT_EQ(values[SOURCE_FIRST_CHANNEL], 7000);
}

TEST_F(MixerTest, BeepSoundsOnceWhenTheDestinationCrossesTheRuleValue) {
    // The destination follows AIL; the beep rule's value is 0.
    set_rules({rule(1, 0, CURVE_NONE, 100), rule(1, 0, CURVE_FIXED, 0, MUX_BEEP)});
    const auto pass = [&](int32_t ail) {
        raw()[1] = ail;
        MIXER_EvalMixers(raw());
        EXPECT_EQ(dest(0), ail); // a beep rule never changes its destination
    };
    // The destination starts at 0, which is the rule's own value. Leaving it is not a crossing, so
    // no tone is due.
    pass(-2000);
    EXPECT_TRUE(recorded_tones().empty());
    pass(2000); // crossed 0
    ASSERT_EQ(recorded_tones().size(), 1u);
    const RecordedTone beep = recorded_tones()[0];
    EXPECT_EQ(beep.frequency, 3951u);
    // Goes with the volume of 7 that SetUp gives the transmitter.
    EXPECT_EQ(beep.volume, 70u);
    EXPECT_EQ(beep.msec, 100u);
    pass(2000); // 2000 away: the latch clears, but nothing was crossed
    pass(5);    // reaches the value (within 10)
    EXPECT_EQ(recorded_tones().size(), 2u);
    pass(-50); // crossing while never more than 100 away: no new tone
    pass(60);
    EXPECT_EQ(recorded_tones().size(), 2u);
    pass(500); // more than 100 away clears the latch
    pass(-500);
    EXPECT_EQ(recorded_tones().size(), 3u);
}

// The trim matches the beep rule's source and is worth 20 x 100 = 2000, so adding it would make
// the destination 5000. The 3000 of the earlier rule has to come through unchanged.
TEST_F(MixerTest, BeepRuleAddsNoTrim) {
    Mixer beep = rule(1, 0, CURVE_FIXED, 0, MUX_BEEP);
    MIXER_SET_APPLY_TRIM(beep, true);
    Model.trims[0].src = 1;
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 20;
    set_rules({rule(2, 0, CURVE_FIXED, 30), beep});
    MIXER_EvalMixers(raw());
    EXPECT_EQ(dest(0), 3000);
}

// ---- swash plate --------------------------------------------------------------------------------

struct SwashCase {
    const char *name;
    SwashType type;
    // A mask of the SWASH_INV bits. The value 7 used in the table inverts all three inputs.
    uint8_t invert;
    uint8_t mix; // all three mixes
    int32_t a, e, c;
    // Outputs 1 to 3, stored from index 0, while MIXER_CreateCyclicOutput counts from 1.
    int32_t out[3];
};
void PrintTo(const SwashCase &c, std::ostream *os) { *os << c.name; }

class SwashTable : public MixerTest, public ::testing::WithParamInterface<SwashCase> {};

TEST_P(SwashTable, CyclicOutputs) {
    const SwashCase &s = GetParam();
    Model.swash_type = s.type;
    Model.swash_invert = s.invert;
    for (auto &m : Model.swash_mix)
        m = s.mix;
    int32_t values[NUM_SOURCES + 1] = {};
    values[SOURCE_FIRST_VIRT] = s.a;
    values[SOURCE_FIRST_VIRT + 1] = s.e;
    values[SOURCE_FIRST_VIRT + 2] = s.c;
    for (unsigned k = 1; k <= 3; k++)
        EXPECT_EQ(MIXER_CreateCyclicOutput(values, k), s.out[k - 1]) << "output " << k;
    // Output numbers outside 1 to 3 give 0.
    EXPECT_EQ(MIXER_CreateCyclicOutput(values, 0), 0);
    EXPECT_EQ(MIXER_CreateCyclicOutput(values, 4), 0);
}

// Inputs are inverted, scaled by the mix and then combined. In s120 the 1000 and 5000 become 600
// and 3000: the first output is 3000 - 600, the other two 3000 + 300. For s120_half_truncates,
// half of -1001 is -500. SWASH_120X exchanges the roles of the first two inputs. In s140 the
// second output is 3000 + 1200 + 600 = 4800, with the elevator at full weight. SWASH_NONE ignores
// inversion and mix alike.
INSTANTIATE_TEST_SUITE_P(
    Mixer, SwashTable,
    ::testing::Values(
        SwashCase{"s120", SWASH_120, 0, 60, 0, 1000, 5000, {2400, 3300, 3300}},
        SwashCase{"s120_aileron", SWASH_120, 0, 60, 1000, 0, 5000, {3000, 3600, 2400}},
        SwashCase{"s120_half_truncates", SWASH_120, 0, 100, 0, -1001, 0, {1001, -500, -500}},
        SwashCase{
            "s120_invert_elevator", SWASH_120, SWASH_INV_ELEVATOR, 60, 0, 1000, 5000, {3600, 2700, 2700}},
        SwashCase{"s120_invert_all", SWASH_120, 7, 100, 1000, 2000, 3000, {-1000, -5000, -3000}},
        SwashCase{"s120x", SWASH_120X, 0, 60, 1000, 0, 5000, {2400, 3300, 3300}},
        SwashCase{"s120x_elevator", SWASH_120X, 0, 100, 0, 1000, 0, {0, 1000, -1000}},
        SwashCase{"s140", SWASH_140, 0, 60, 1000, 2000, 5000, {1800, 4800, 3600}},
        SwashCase{"s90", SWASH_90, 0, 60, 1000, 2000, 5000, {1800, 3600, 2400}},
        SwashCase{"s90_invert_aileron", SWASH_90, SWASH_INV_AILERON, 50, 1000, 0, 0, {0, -500, 500}},
        SwashCase{"none_passes_virtual_channels", SWASH_NONE, 7, 60, 1000, 2000, 5000, {1000, 2000, 5000}},
        SwashCase{"unknown_type_inverts_but_does_not_scale",
                  static_cast<SwashType>(9),
                  7,
                  60,
                  1000,
                  2000,
                  5000,
                  {-1000, -2000, -5000}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MixerTest, CyclicTemplatesTakeTheSwashOutputsInAPass) {
    // Virt1..3 (aileron, elevator, collective) from fixed rules; Ch1..3 are the three cyclic
    // outputs; Ch4 has a rule of its own that a cyclic template would overwrite.
    set_rules({rule(1, 3, CURVE_FIXED, 40), rule(1, 16, CURVE_FIXED, 0), rule(1, 17, CURVE_FIXED, 10),
               rule(1, 18, CURVE_FIXED, 50)});
    Model.swash_type = SWASH_120;
    MIXER_SetTemplate(0, TEMPLATE_CYCLIC1);
    MIXER_SetTemplate(1, TEMPLATE_CYCLIC2);
    MIXER_SetTemplate(2, TEMPLATE_CYCLIC3);
    // Had this template taken effect, the virtual channel would hold the first cyclic output,
    // 2400, instead of the 0 from its own rule. It is also an input of the swash, so replacing it
    // would feed back into the mix.
    MIXER_SetTemplate(16, TEMPLATE_CYCLIC1); // virtual channels are never replaced
    // The test leaves the swash mixes at the model's defaults. The results equal those of the s120
    // case, which uses a mix of 60 %.
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 2400);
    EXPECT_EQ(Channels[1], 3300);
    EXPECT_EQ(Channels[2], 3300);
    EXPECT_EQ(Channels[3], 4000);
    EXPECT_EQ(dest(16), 0);
    Model.swash_type = SWASH_NONE;
    // Without a swash type the three virtual channels reach the outputs as they are, unscaled: 0,
    // 1000 and 5000.
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 0);
    EXPECT_EQ(Channels[1], 1000);
    EXPECT_EQ(Channels[2], 5000);
}

// ---- limit stage --------------------------------------------------------------------------------

struct LimitCase {
    const char *name;
    Limit limit;
    int32_t value;  // mixed value of Ch1
    // Matters only when the limit has a speed: the output may move from here by one step.
    int32_t prev;   // last output of Ch1
    bool safety_on; // the safety switch (source 7) is on
    unsigned flags;
    int32_t expected;
};
void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.name; }

// Starts from the default limit so that a case states only what differs from it. The table's cases
// are built while the tests are being registered, before SetUp has run, so an edit must not read
// Model or other state the fixture prepares.
Limit limit_with(void (*edit)(Limit &)) {
    Limit l{};
    MIXER_SetDefaultLimit(&l);
    edit(l);
    return l;
}

class LimitTable : public MixerTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTable, AppliesTheSelectedSteps) {
    const LimitCase &c = GetParam();
    int32_t values[NUM_SOURCES + 1] = {};
    values[SOURCE_FIRST_CHANNEL] = c.value;
    // Switch sources read 10000 when on and -10000 when off. The index must agree with SAFETY_SW.
    values[7] = c.safety_on ? 10000 : -10000;
    const int32_t prev[NUM_OUT_CHANNELS] = {c.prev};
    EXPECT_EQ(MIXER_ApplyLimits(0, c.limit, values, prev, c.flags), c.expected);
}

constexpr uint8_t SAFETY_SW = 7;

// The cases fix the order of the stage: the safety value replaces the mixed one, then come scale,
// reverse, subtrim, and finally the limits, with speed applied before them. Scaling truncates
// toward zero, so 8001 at 50 % gives 4000 and -3001 gives -1500. A speed of 60 moves the output
// 500 a pass, and a speed of 1 moves it 8, since 500 / 60 is cut to a whole number.
INSTANTIATE_TEST_SUITE_P(
    Mixer, LimitTable,
    ::testing::Values(
        LimitCase{"passes", limit_with([](Limit &) {}), 12000, 0, false, APPLY_ALL, 12000},
        LimitCase{"max_150", limit_with([](Limit &) {}), 16000, 0, false, APPLY_ALL, 15000},
        LimitCase{"min_150", limit_with([](Limit &) {}), -16000, 0, false, APPLY_ALL, -15000},
        LimitCase{"max_100", limit_with([](Limit &l) { l.max = 100; }), 12000, 0, false, APPLY_ALL, 10000},
        LimitCase{"min_50", limit_with([](Limit &l) { l.min = 50; }), -8000, 0, false, APPLY_ALL, -5000},
        LimitCase{"no_limit_clamps_16bit", limit_with([](Limit &) {}), 40000, 0, false,
                  APPLY_ALL & ~APPLY_LIMIT, 32767},
        LimitCase{"no_limit_clamps_negative", limit_with([](Limit &) {}), -40000, 0, false, 0, -32768},
        LimitCase{"reverse", limit_with([](Limit &l) { l.flags = LIMIT_REVERSE; }), 5000, 0, false, APPLY_ALL,
                  -5000},
        LimitCase{"reverse_not_applied", limit_with([](Limit &l) { l.flags = LIMIT_REVERSE; }), 5000, 0,
                  false, APPLY_ALL & ~APPLY_REVERSE, 5000},
        LimitCase{"safety", limit_with([](Limit &l) {
                      l.safetysw = SAFETY_SW;
                      l.safetyval = -100;
                  }),
                  7000, 0, true, APPLY_ALL, -10000},
        LimitCase{"safety_reversed", limit_with([](Limit &l) {
                      l.safetysw = SAFETY_SW;
                      l.safetyval = -100;
                      // The reverse comes after the safety value is taken, so -100 % leaves the
                      // stage as 10000. A safety value has to be chosen with the channel's
                      // direction in mind.
                      l.flags = LIMIT_REVERSE;
                  }),
                  7000, 0, true, APPLY_ALL, 10000},
        LimitCase{"safety_switch_off", limit_with([](Limit &l) {
                      l.safetysw = SAFETY_SW;
                      l.safetyval = -100;
                  }),
                  7000, 0, false, APPLY_ALL, 7000},
        LimitCase{"safety_inverted_switch", limit_with([](Limit &l) {
                      // The switch itself reads off, which the inversion turns into on, so the
                      // safety value of 20 % gives 2000.
                      l.safetysw = SAFETY_SW | SOURCE_INVERTED;
                      l.safetyval = 20;
                  }),
                  7000, 0, false, APPLY_ALL, 2000},
        LimitCase{"safety_not_applied", limit_with([](Limit &l) {
                      l.safetysw = SAFETY_SW;
                      l.safetyval = -100;
                  }),
                  7000, 0, true, APPLY_ALL & ~APPLY_SAFETY, 7000},
        LimitCase{"safety_value_is_scaled_and_limited", limit_with([](Limit &l) {
                      l.safetysw = SAFETY_SW;
                      // The value is 300 x 100 = 30000, halved by the scale to 15000, then held by
                      // the maximum of 120 % at 12000.
                      l.safetyval = 300;
                      l.scalar = 50;
                      l.max = 120;
                  }),
                  0, 0, true, APPLY_ALL, 12000},
        LimitCase{"scalar", limit_with([](Limit &l) { l.scalar = 50; }), 8001, 0, false, APPLY_ALL, 4000},
        LimitCase{"scalar_negative_side", limit_with([](Limit &l) {
                      l.scalar = 50;
                      // Below zero this replaces the common scale: -3000 x 200 / 100 = -6000. A
                      // value of 0 means no separate scale, and the common one serves both sides.
                      l.scalar_neg = 200;
                  }),
                  -3000, 0, false, APPLY_ALL, -6000},
        LimitCase{"scalar_negative_unused_above_0", limit_with([](Limit &l) {
                      l.scalar = 50;
                      l.scalar_neg = 200;
                  }),
                  3000, 0, false, APPLY_ALL, 1500},
        LimitCase{"scalar_negative_0_uses_scalar", limit_with([](Limit &l) { l.scalar = 50; }), -3001, 0,
                  false, APPLY_ALL, -1500},
        LimitCase{"scalar_not_applied", limit_with([](Limit &l) { l.scalar = 50; }), 8000, 0, false,
                  APPLY_LIMIT, 8000},
        LimitCase{"subtrim_tenths", limit_with([](Limit &l) { l.subtrim = -25; }), 1000, 0, false, APPLY_ALL,
                  750},
        LimitCase{"subtrim_not_applied", limit_with([](Limit &l) { l.subtrim = -25; }), 1000, 0, false,
                  APPLY_SAFETY, 1000},
        LimitCase{"order_scale_reverse_subtrim_limit", limit_with([](Limit &l) {
                      // Each step shows in the result: 8000 is scaled to 4000, reversed to -4000,
                      // raised by the subtrim of 1000 to -3000 and held at the minimum of -2000.
                      // Adding the subtrim before the reverse would give -5000 ahead of the limit.
                      l.scalar = 50;
                      l.flags = LIMIT_REVERSE;
                      l.subtrim = 100;
                      l.min = 20;
                  }),
                  8000, 0, false, APPLY_ALL, -2000},
        LimitCase{"speed_rises_500", limit_with([](Limit &l) { l.speed = 60; }), 10000, 0, false, APPLY_ALL,
                  500},
        LimitCase{"speed_falls_500", limit_with([](Limit &l) { l.speed = 60; }), -10000, 2000, false,
                  APPLY_ALL, 1500},
        LimitCase{"speed_within_step", limit_with([](Limit &l) { l.speed = 60; }), 10000, 9800, false,
                  APPLY_ALL, 10000},
        LimitCase{"speed_1", limit_with([](Limit &l) { l.speed = 1; }), 10000, 0, false, APPLY_ALL, 8},
        LimitCase{"speed_skipped_under_safety", limit_with([](Limit &l) {
                      // An active safety must take hold at once: the output goes straight from 0
                      // to 10000, where the speed limit alone would allow 500.
                      l.speed = 60;
                      l.safetysw = SAFETY_SW;
                      l.safetyval = 100;
                  }),
                  0, 0, true, APPLY_ALL, 10000},
        LimitCase{"speed_not_applied", limit_with([](Limit &l) { l.speed = 60; }), 10000, 0, false,
                  APPLY_ALL & ~APPLY_SPEED, 10000},
        LimitCase{"speed_then_limit", limit_with([](Limit &l) {
                      // The speed step leads from 9800 to 10300, and the maximum then cuts it to
                      // 10000. In the opposite order the output could pass its limit.
                      l.speed = 60;
                      l.max = 100;
                  }),
                  20000, 9800, false, APPLY_ALL, 10000}),
    [](const auto &info) { return std::string(info.param.name); });

// With no previous outputs there is nothing to count the step from, so the output takes its full
// value at once.
TEST_F(MixerTest, SpeedNeedsPreviousOutputs) {
    Limit l{};
    MIXER_SetDefaultLimit(&l);
    l.speed = 60;
    int32_t values[NUM_SOURCES + 1] = {};
    values[SOURCE_FIRST_CHANNEL] = 10000;
    EXPECT_EQ(MIXER_ApplyLimits(0, l, values, nullptr, APPLY_ALL), 10000);
}

// A full pass hands the last outputs to the limit stage, so the speed limit counts on from pass to
// pass: 500, 1000, 1500.
TEST_F(MixerTest, SpeedLimitsAFullPassOutput) {
    set_rules({rule(1, 0, CURVE_NONE, 100)});
    Model.limits[0].speed = 60;
    set_slot(SLOT_RIGHT_H, 10000); // input 1
    for (int pass = 1; pass <= 3; pass++) {
        MIXER_CalcChannels();
        EXPECT_EQ(Channels[0], 500 * pass);
    }
}

// The rules give 12000 + 8000 and the trim adds 5 x 100. The sum of 20500 is above the default
// limit of 15000, which shows that no limit was applied even though the flags ask for all steps.
// The first number past the virtual channels reads 0.
TEST_F(MixerTest, VirtualChannelIsRawValuePlusTrimWithNoLimitStage) {
    set_rules({rule(1, 16, CURVE_FIXED, 120), rule(1, 16, CURVE_FIXED, 80, MUX_ADD)});
    Model.trims[0].src = SOURCE_FIRST_VIRT;
    Model.trims[0].step = 10;
    Model.trims[0].value[0] = 5;
    MIXER_CalcChannels();
    EXPECT_EQ(MIXER_GetChannel(16, APPLY_ALL), 20500);
    EXPECT_EQ(MIXER_GetSourceVal(SOURCE_FIRST_VIRT, APPLY_ALL), 20500);
    EXPECT_EQ(MIXER_GetChannel(NUM_CHANNELS, APPLY_ALL), 0);
}

TEST_F(MixerTest, ChannelTrimIsAddedBeforeTheLimitStageWhateverTheFlags) {
    set_rules({rule(1, 2, CURVE_FIXED, 50)});
    Model.trims[3].src = SOURCE_FIRST_CHANNEL + 2;
    Model.trims[3].step = 20;
    Model.trims[3].value[0] = -10;
    Model.limits[2].scalar = 50;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[2], (5000 - 1000) / 2);
    // With no flags the scale is left out, but the trim of -1000 is still in the value: 5000 -
    // 1000.
    EXPECT_EQ(MIXER_GetChannel(2, 0), 4000);
    EXPECT_EQ(MIXER_GetChannel(2, APPLY_SAFETY | APPLY_SCALAR), 2000);
}

TEST_F(MixerTest, SourceValuesAndSourceAsBoolean) {
    set_rules({rule(1, 0, CURVE_FIXED, 20)});
    // Source 8 is HOLD1, which is off at the start, so the safety stays inactive until the test
    // writes 10000 to that source further down.
    Model.limits[0].safetysw = 8;
    Model.limits[0].safetyval = -95;
    Model.limits[0].scalar = 50;
    MIXER_CalcChannels();
    EXPECT_EQ(MIXER_GetSourceVal(SOURCE_FIRST_CHANNEL, APPLY_ALL), 1000);
    EXPECT_EQ(MIXER_GetSourceVal(SOURCE_FIRST_CHANNEL, 0), 2000);
    EXPECT_EQ(MIXER_GetSourceVal(7, APPLY_ALL), 10000); // HOLD0 on
    EXPECT_EQ(MIXER_GetSourceVal(8, APPLY_ALL), -10000);
    EXPECT_EQ(MIXER_GetSourceVal(0x7F, APPLY_ALL), 0);
    EXPECT_FALSE(MIXER_SourceAsBoolean(0));
    EXPECT_TRUE(MIXER_SourceAsBoolean(7));
    EXPECT_FALSE(MIXER_SourceAsBoolean(8));
    EXPECT_TRUE(MIXER_SourceAsBoolean(8 | SOURCE_INVERTED));
    EXPECT_FALSE(MIXER_SourceAsBoolean(7 | SOURCE_INVERTED));
    // The boundary: above -9000 counts as on. Ch1 with scale 100 and a value of -8999 or -9000.
    Model.limits[0].scalar = 100;
    raw()[SOURCE_FIRST_CHANNEL] = -8999;
    EXPECT_TRUE(MIXER_SourceAsBoolean(SOURCE_FIRST_CHANNEL));
    raw()[SOURCE_FIRST_CHANNEL] = -9000;
    EXPECT_FALSE(MIXER_SourceAsBoolean(SOURCE_FIRST_CHANNEL));
    // The safety applies: HOLD1 on forces Ch1 to -95 %.
    raw()[SOURCE_FIRST_CHANNEL] = 5000;
    // No pass is run here, because one would read the switch from the controls again. The safety
    // value of -9500 lies below the boundary of -9000, so the channel counts as off although its
    // mixed value is 5000.
    raw()[8] = 10000;
    EXPECT_FALSE(MIXER_SourceAsBoolean(SOURCE_FIRST_CHANNEL));
    EXPECT_TRUE(MIXER_SourceAsBoolean(SOURCE_FIRST_CHANNEL | SOURCE_INVERTED));
}

// ---- trims --------------------------------------------------------------------------------------

struct TrimCase {
    uint8_t step;
    int8_t value;
    int32_t expected;
};
// The unary plus turns the 8-bit fields into int. Without it the stream would print them as
// characters.
void PrintTo(const TrimCase &c, std::ostream *os) { *os << "step " << +c.step << " value " << +c.value; }

class TrimTable : public MixerTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(TrimTable, StepEncoding) {
    Trim t{};
    t.step = GetParam().step;
    t.value[0] = GetParam().value;
    EXPECT_EQ(MIXER_GetTrimValue(t), GetParam().expected);
}

// Steps 1 to 9 count in tenths of a percent: 5 x 20 x 10 = 1000. From 10 up each count is worth
// one percent whatever the step, so steps 10, 99 and 100 all turn 20 into 2000. A step of 0 gives
// no trim.
INSTANTIATE_TEST_SUITE_P(Mixer, TrimTable,
                         ::testing::Values(TrimCase{5, 20, 1000}, TrimCase{1, 100, 1000},
                                           TrimCase{9, -100, -9000}, TrimCase{10, 20, 2000},
                                           TrimCase{99, 20, 2000}, TrimCase{100, 20, 2000},
                                           TrimCase{190, 100, 10000}, TrimCase{TRIM_ONOFF, -100, -10000},
                                           TrimCase{TRIM_3POS, 0, 0}, TrimCase{0, 50, 0}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so 100 is
                             // added to keep a minus sign out: -100 appears as 0. Values below
                             // -100 would need a larger shift.
                             return "step" + std::to_string(info.param.step) + "_value" +
                                    std::to_string(info.param.value + 100);
                         });

TEST_F(MixerTest, TrimPerSwitchPosition) {
    // SW A (sources 11..13) is a three-position switch on counter 3 in the stock layout.
    Trim &t = Model.trims[0];
    t.src = SOURCE_AIL;
    t.step = 10;
    // Names the first position of the switch. The position that is on selects the entry: source 11
    // the first, 12 the second, 13 the third.
    t.sw = 11;
    const int8_t values[NUM_TRIM_ENTRIES] = {10, 20, 30, 40, 50, 60};
    memcpy(t.value, values, sizeof(values));
    Mixer m = rule(SOURCE_AIL, 0, CURVE_NONE, 100);
    MIXER_SET_APPLY_TRIM(m, true);
    set_rules({m});
    for (int pos = 0; pos < 3; pos++) {
        gui.switch_count[2] = pos;
        MIXER_CalcChannels();
        // MIXER_GetTrim gives the stored count. The output has it in channel units, here 100 for
        // each count, and since the stick is centred the output is the trim alone.
        EXPECT_EQ(MIXER_GetTrim(t), values[pos]);
        EXPECT_EQ(Channels[0], values[pos] * 100) << "position " << pos;
    }
    // No position on (the switch is absent and reads 0): entry 0.
    t.sw = 17;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 1000);
    // A switch near the end of the sources: positions past source 64 read as off.
    t.sw = 62;
    // Source 63 is the second position counted from 62, so the second entry, 20, is chosen. Once
    // it is off no position is on, and the first entry serves again. Both reads work on the raw
    // array directly, without a pass.
    raw()[63] = 10000;
    EXPECT_EQ(MIXER_GetTrim(t), 20);
    raw()[63] = 0;
    EXPECT_EQ(MIXER_GetTrim(t), 10);
}

TEST_F(MixerTest, RuleTrimFollowsTheStickModeAndTheSourceInversion) {
    // Mode 2 exchanges the elevator and throttle axes. With the sticks centred, the outputs show
    // only which rules received the trim: the throttle rule now reads the physical elevator axis
    // and gets it, and the elevator rule doesn't.
    Transmitter.mode = MODE_2;
    Model.trims[1].src = SOURCE_ELE; // the elevator trim acts on the physical elevator axis
    Model.trims[1].step = 10;
    Model.trims[1].value[0] = 15;
    Mixer thr = rule(SOURCE_THR, 0, CURVE_NONE, 100), ele = rule(SOURCE_ELE, 1, CURVE_NONE, 100);
    // The plain rule is copied before the trim flag is set on the original, and so stays without
    // it. Moving the copy below the next line would defeat the last check.
    Mixer inv = rule(MIXER_SET_SRC_INV(SOURCE_THR, true), 2, CURVE_NONE, 100), plain = thr;
    MIXER_SET_APPLY_TRIM(thr, true);
    MIXER_SET_APPLY_TRIM(ele, true);
    MIXER_SET_APPLY_TRIM(inv, true);
    plain.dest = 3;
    set_rules({thr, ele, inv, plain});
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 1500);
    EXPECT_EQ(Channels[1], 0);
    // The trim is negated together with the inverted source, so it moves the output the same way
    // as the stick it belongs to.
    EXPECT_EQ(Channels[2], -1500);
    EXPECT_EQ(Channels[3], 0); // usetrim clear
}

TEST_F(MixerTest, TrimWithoutSourceActsOnNothing) {
    Model.trims[0].value[0] = 50; // src 0
    Model.trims[0].step = 10;
    // Apart from the inversion bit this source is 0, the same number as the source of an unused
    // trim. The two must not be taken as a match, or the output would be 5000. The bit also keeps
    // the entry from being a zeroed one that ends the list.
    Mixer m = rule(SOURCE_INVERTED, 0, CURVE_NONE, 100); // inverted "none": reads 0
    MIXER_SET_APPLY_TRIM(m, true);
    set_rules({m});
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[0], 0);
}

// ---- stick mode ---------------------------------------------------------------------------------

struct ModeCase {
    uint32_t mode;
    int32_t expected[4]; // raw AIL, ELE, THR, RUD
};
void PrintTo(const ModeCase &c, std::ostream *os) { *os << "mode " << c.mode; }

class StickModeTable : public MixerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StickModeTable, MapsRolesToPhysicalAxes) {
    // The table also holds 0 and 7, which are not stick modes. The cast lets them reach the mixer,
    // where they act like mode 1.
    Transmitter.mode = static_cast<StickMode>(GetParam().mode);
    // Physical inputs 1..4 read RIGHT_H, LEFT_V, RIGHT_V, LEFT_H.
    set_slot(SLOT_RIGHT_H, -8000);
    set_slot(SLOT_LEFT_V, -4000);
    set_slot(SLOT_RIGHT_V, 4000);
    set_slot(SLOT_LEFT_H, 8000);
    set_slot(SLOT_AUX4, 2000);
    MIXER_CalcChannels();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(raw()[i + 1], GetParam().expected[i]) << "input " << i + 1;
    EXPECT_EQ(raw()[5], 0) << "AUX4 is absent in this layout and reads 0";
    // Applying the mapping twice leads back to the start, so the same function turns a role into
    // an axis and an axis into a role. Inputs above 4 are not sticks and map to themselves.
    for (unsigned i = 1; i <= 4; i++)
        EXPECT_EQ(MIXER_MapChannel(MIXER_MapChannel(i)), i);
    EXPECT_EQ(MIXER_MapChannel(5), 5u);
    EXPECT_EQ(MIXER_MapChannel(31), 31u);
}

// Mode 2 exchanges inputs 2 and 3, mode 3 exchanges 1 and 4, and mode 4 does both.
INSTANTIATE_TEST_SUITE_P(
    Mixer, StickModeTable,
    ::testing::Values(ModeCase{1, {-8000, -4000, 4000, 8000}}, ModeCase{2, {-8000, 4000, -4000, 8000}},
                      ModeCase{3, {8000, -4000, 4000, -8000}}, ModeCase{4, {8000, 4000, -4000, -8000}},
                      ModeCase{0, {-8000, -4000, 4000, 8000}}, ModeCase{7, {-8000, -4000, 4000, 8000}}),
    [](const auto &info) { return "mode" + std::to_string(info.param.mode); });

// ---- PPM-in -------------------------------------------------------------------------------------

TEST_F(MixerTest, TrainerInStickModeReplacesMappedInputsWhileActive) {
    Model.ppmin_mode = PPMIN_STICK;
    Model.train_sw = 8; // HOLD1
    // The third PPM channel feeds the aileron input. The map is indexed by PPM channel and holds
    // the source to replace.
    Model.ppm_map[2] = SOURCE_AIL;
    ppmChannels[2] = 4321;
    ppmSync = 1;
    set_slot(SLOT_RIGHT_H, 6000);
    MIXER_CalcChannels();
    EXPECT_EQ(raw()[1], 6000); // trainer switch off
    gui.switch_count[0] = 1;
    MIXER_CalcChannels(); // the switch's value of the previous pass decides
    MIXER_CalcChannels();
    EXPECT_EQ(raw()[1], 4321);
    ppmSync = 0;
    // With the PPM value also cleared, the 4321 expected next can come neither from the stick,
    // which stands at 6000, nor from the PPM channel.
    ppmChannels[2] = 0;
    MIXER_CalcChannels();
    EXPECT_EQ(raw()[1], 4321); // out of sync: the input holds its value
    EXPECT_EQ(raw()[2], 0);
}

TEST_F(MixerTest, TrainerInChannelModeReplacesMappedOutputs) {
    Model.ppmin_mode = PPMIN_CHANNEL;
    Model.train_sw = 7; // HOLD0, on
    // In this mode the map holds an output index counted from 0, so the first PPM channel drives
    // Channels[1].
    Model.ppm_map[0] = 1;
    Model.ppm_map[1] = 20; // a virtual channel: never overridden
    // Would turn the trainer's -7000 into -3500, which makes it visible that the limit stage is
    // bypassed. Once the trainer is off, it halves the rule's 8000 to 4000.
    Model.limits[1].scalar = 50;
    set_rules({rule(1, 1, CURVE_FIXED, 80), rule(1, 20, CURVE_FIXED, 30)});
    ppmChannels[0] = -7000;
    ppmChannels[1] = 9999;
    ppmSync = 1;
    // Two passes are needed, since the trainer switch is judged by the value left from the
    // previous pass and the raw array starts cleared.
    MIXER_CalcChannels();
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[1], -7000); // no limit stage
    EXPECT_EQ(MIXER_GetChannel(20, APPLY_ALL), 3000);
    ppmSync = 0;
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[1], -7000); // out of sync: last output
    gui.switch_count[0] = 1;       // trainer off
    MIXER_CalcChannels();
    MIXER_CalcChannels();
    EXPECT_EQ(Channels[1], 4000);
}

TEST_F(MixerTest, ExtendModeFillsAtMostTheEightPpmSources) {
    Model.ppmin_mode = PPMIN_EXTEND;
    // The count comes from the model, so the mixer has to bound it by the number of PPM inputs
    // itself.
    Model.num_ppmin = 63; // only a damaged file gives more than 8
    for (int k = 0; k < NUM_PPM_INPUTS; k++)
        ppmChannels[k] = 100 * (k + 1);
    ppmSync = 1;
    MIXER_CalcChannels();
    for (int k = 0; k < NUM_PPM_INPUTS; k++)
        EXPECT_EQ(raw()[SOURCE_FIRST_PPM + k], 100 * (k + 1));
    // Lowering the count stops the later sources from being refreshed: the sixth keeps its 600
    // although its PPM channel now says 1.
    Model.num_ppmin = 3;
    ppmChannels[5] = 1;
    MIXER_CalcChannels();
    EXPECT_EQ(raw()[SOURCE_FIRST_PPM + 5], 600);
    ppmSync = 0;
    ppmChannels[0] = 5;
    // Out of sync the first source keeps 100 too, although it is within the count.
    MIXER_CalcChannels();
    EXPECT_EQ(raw()[SOURCE_FIRST_PPM], 100);
}

// ---- records and cached inputs ------------------------------------------------------------------

TEST_F(MixerTest, LimitsOfVirtualChannelsAreZeroAndNotStored) {
    Limit l;
    // Fills the record with a pattern, so that the zeros compared below must have been written by
    // MIXER_GetLimit.
    memset(&l, 0x5A, sizeof(l));
    MIXER_GetLimit(16, &l);
    const Limit zero{};
    EXPECT_EQ(memcmp(&l, &zero, sizeof(l)), 0);
    ModelRecord before;
    // A copy of the whole model shows that a limit set for index 16, one past the last output,
    // lands nowhere in it. Index 15 is then accepted as the last valid one.
    memcpy(&before, &Model, sizeof(Model));
    Limit changed = Model.limits[15];
    changed.max = 20;
    MIXER_SetLimit(16, &changed);
    EXPECT_EQ(memcmp(&before, &Model, sizeof(Model)), 0);
    MIXER_SetLimit(15, &changed);
    MIXER_GetLimit(15, &l);
    EXPECT_EQ(l.max, 20);
    EXPECT_EQ(l.min, 150);
}

TEST_F(MixerTest, CachedInputsUpdateOnlyEntriesThatMovedBeyondTheThreshold) {
    set_slot(SLOT_RIGHT_H, 2000);
    set_slot(SLOT_LEFT_V, -10000);
    // The pass brings the moved sticks into the raw array, which is what the cache is compared
    // with.
    MIXER_CalcChannels();
    int32_t cache[NUM_INPUTS + 1] = {};
    cache[2] = -9000;
    cache[7] = 10000;
    EXPECT_TRUE(MIXER_GetCachedInputs(cache, 1000));
    EXPECT_EQ(cache[1], 2000);
    EXPECT_EQ(cache[2], -9000); // moved by exactly the threshold
    EXPECT_EQ(cache[8], -10000);
    // Nothing has moved since the last call apart from the second input, which is still exactly
    // 1000 away. The threshold has to be exceeded, so it is neither updated nor reported until the
    // threshold drops to 0.
    EXPECT_FALSE(MIXER_GetCachedInputs(cache, 1000));
    EXPECT_TRUE(MIXER_GetCachedInputs(cache, 0));
    EXPECT_EQ(cache[2], -10000);
}

TEST_F(MixerTest, InitClearsTheRawArrayAndTheOutputs) {
    // One rule fills an output channel and the other a virtual one, so that both kinds hold
    // something to clear.
    set_rules({rule(1, 0, CURVE_FIXED, 50), rule(1, 20, CURVE_FIXED, 50)});
    MIXER_CalcChannels();
    ASSERT_EQ(Channels[0], 5000);
    MIXER_Init();
    EXPECT_EQ(Channels[0], 0);
    // The array has one entry more than there are sources, because index 0 stands for no source.
    // The loop includes both ends.
    for (int i = 0; i <= NUM_SOURCES; i++)
        EXPECT_EQ(raw()[i], 0) << i;
}

} // namespace
