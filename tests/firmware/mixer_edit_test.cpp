// Editing the rule list (packing, replacing one destination, dropped templates, ordering, room) and
// the trim buttons driven by button events on the emulated clock: step sizes, centre and end stops,
// per-switch-position values, the tones, and the four switch modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emulator/channels.h"
#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "firmware/buttons.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "tests/sound_front_end.h"

namespace {

// ---- the rule list ------------------------------------------------------------------------------

// A rule told apart from the others by its scalar.
Mixer rule(uint8_t dest, int tag, uint8_t src = SOURCE_AIL) {
    Mixer m{};
    m.src = src;
    m.dest = dest;
    m.scalar = static_cast<int8_t>(tag);
    m.curve.type = CURVE_EXPO;
    return m;
}

// The list as (destination, tag) pairs up to the first free entry.
std::vector<std::pair<int, int>> list() {
    std::vector<std::pair<int, int>> v;
    for (const Mixer &m : Model.mixers) {
        if (!m.src) break;
        v.emplace_back(m.dest, m.scalar);
    }
    return v;
}

bool tail_is_clear(size_t from) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(&Model.mixers[from]);
    for (size_t i = 0; i < (NUM_MIXERS - from) * sizeof(Mixer); i++)
        if (bytes[i]) return false;
    return true;
}

using P = std::pair<int, int>;

class MixerList : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_model(1);
        for (unsigned c = 0; c < NUM_CHANNELS; c++)
            Model.templates[c] = TEMPLATE_SIMPLE;
    }
};

TEST_F(MixerList, CompactsGapsAndOrdersByDestinationKeepingTheOrderWithin) {
    Model.mixers[0] = rule(2, 1);
    Model.mixers[1] = rule(NUM_OUT_CHANNELS, 2); // Virt1
    Model.mixers[3] = rule(0, 3);                // after a free entry
    Model.mixers[4] = rule(2, 4);
    Model.mixers[7] = rule(0, 5);
    EXPECT_TRUE(MIXER_SetMixers(nullptr, 0));
    EXPECT_EQ(list(), (std::vector<P>{{0, 3}, {0, 5}, {2, 1}, {2, 4}, {NUM_OUT_CHANNELS, 2}}));
    EXPECT_TRUE(tail_is_clear(5));
}

TEST_F(MixerList, ReplacesTheRulesOfOneDestinationAndKeepsTheOthers) {
    Model.mixers[0] = rule(0, 1);
    Model.mixers[1] = rule(1, 2);
    Model.mixers[2] = rule(1, 3);
    Model.mixers[3] = rule(2, 4);
    Mixer edit[] = {rule(1, 10), rule(1, 11), rule(1, 12)};
    EXPECT_TRUE(MIXER_SetMixers(edit, 3));
    EXPECT_EQ(list(), (std::vector<P>{{0, 1}, {1, 10}, {1, 11}, {1, 12}, {2, 4}}));

    Mixer fewer[] = {rule(1, 20)};
    EXPECT_TRUE(MIXER_SetMixers(fewer, 1));
    EXPECT_EQ(list(), (std::vector<P>{{0, 1}, {1, 20}, {2, 4}}));
    EXPECT_TRUE(tail_is_clear(3));

    Mixer got[NUM_MIXERS];
    ASSERT_EQ(MIXER_GetMixers(1, got, NUM_MIXERS), 1u);
    EXPECT_EQ(got[0].scalar, 20);
    EXPECT_EQ(MIXER_GetMixers(5, got, NUM_MIXERS), 0u);
}

TEST_F(MixerList, RulesSetForCh2ThenCh1LeaveCh1First) {
    Mixer ch2[] = {rule(1, 1), rule(1, 2)};
    Mixer ch1[] = {rule(0, 3)};
    ASSERT_TRUE(MIXER_SetMixers(ch2, 2));
    ASSERT_TRUE(MIXER_SetMixers(ch1, 1));
    EXPECT_EQ(list(), (std::vector<P>{{0, 3}, {1, 1}, {1, 2}}));
}

TEST_F(MixerList, DropsRulesOfChannelsWithoutTemplateOrFilledByTheSwashPlate) {
    const MixerTemplate templates[] = {TEMPLATE_NONE,    TEMPLATE_SIMPLE,  TEMPLATE_EXPO_DR, TEMPLATE_COMPLEX,
                                       TEMPLATE_CYCLIC1, TEMPLATE_CYCLIC2, TEMPLATE_CYCLIC3};
    for (unsigned c = 0; c < std::size(templates); c++) {
        Model.templates[c] = templates[c];
        Model.mixers[c] = rule(static_cast<uint8_t>(c), static_cast<int>(c));
    }
    Model.mixers[7] = rule(NUM_CHANNELS, 7); // beyond the virtual channels
    Mixer edit[] = {rule(10, 50)};           // an edit of any other destination
    EXPECT_TRUE(MIXER_SetMixers(edit, 1));
    EXPECT_EQ(list(), (std::vector<P>{{1, 1}, {2, 2}, {3, 3}, {10, 50}}));
}

TEST_F(MixerList, FailsWithoutRoomAndLeavesTheListUnchanged) {
    for (unsigned i = 0; i < NUM_MIXERS - 2; i++)
        Model.mixers[i] = rule(static_cast<uint8_t>(i % 4), static_cast<int>(i));
    Mixer edit[] = {rule(5, 1), rule(5, 2), rule(5, 3)};
    const ModelRecord before = Model;
    EXPECT_FALSE(MIXER_SetMixers(edit, 3));
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0);

    // Exactly full is fine, and the destination's own old rules do not count against the room.
    EXPECT_TRUE(MIXER_SetMixers(edit, 2));
    EXPECT_EQ(list().size(), size_t{NUM_MIXERS});
    Mixer replace[] = {rule(5, 7), rule(5, 8)};
    EXPECT_TRUE(MIXER_SetMixers(replace, 2));
    ASSERT_EQ(list().size(), size_t{NUM_MIXERS});
    EXPECT_EQ(list().back(), P(5, 8));
}

TEST_F(MixerList, ConstantRulesGetASourceRulesWithoutOneAreSkippedAndTrimsAreOnUnlessComplex) {
    Model.templates[3] = TEMPLATE_COMPLEX;
    Mixer fixed = rule(2, 1, SOURCE_NONE);
    fixed.curve.type = CURVE_FIXED;
    Mixer sourceless = rule(2, 2, SOURCE_NONE); // straight expo curve: nothing to compute
    Mixer kept = rule(2, 3);
    Mixer edit[] = {fixed, sourceless, kept};
    ASSERT_TRUE(MIXER_SetMixers(edit, 3));
    ASSERT_EQ(list(), (std::vector<P>{{2, 1}, {2, 3}}));
    EXPECT_EQ(Model.mixers[0].src, 1);
    EXPECT_TRUE(MIXER_APPLY_TRIM(Model.mixers[0]));
    EXPECT_TRUE(MIXER_APPLY_TRIM(Model.mixers[1]));
    // The caller's copy shows the same changes.
    EXPECT_EQ(edit[0].src, 1);
    EXPECT_TRUE(MIXER_APPLY_TRIM(edit[2]));

    // The complex editor's choice stands either way.
    Mixer complex[] = {rule(3, 4), rule(3, 5)};
    MIXER_SET_APPLY_TRIM(complex[1], true);
    ASSERT_TRUE(MIXER_SetMixers(complex, 2));
    Mixer got[2];
    ASSERT_EQ(MIXER_GetMixers(3, got, 2), 2u);
    EXPECT_FALSE(MIXER_APPLY_TRIM(got[0]));
    EXPECT_TRUE(MIXER_APPLY_TRIM(got[1]));
}

TEST_F(MixerList, GetMixersStopsAtTheMaximum) {
    for (int i = 0; i < 5; i++)
        Model.mixers[i] = rule(4, i);
    Mixer got[3] = {};
    EXPECT_EQ(MIXER_GetMixers(4, got, 3), 3u);
    EXPECT_EQ(got[2].scalar, 2);
}

TEST_F(MixerList, SourceHasTrimMapsTheTrimSourcesByStickMode) {
    Transmitter.mode = MODE_2; // elevator and throttle swapped
    Model.trims[0].src = SOURCE_ELE;
    Model.trims[1].src = SOURCE_FIRST_CHANNEL + 4;
    EXPECT_TRUE(MIXER_SourceHasTrim(SOURCE_THR));
    EXPECT_FALSE(MIXER_SourceHasTrim(SOURCE_ELE));
    EXPECT_TRUE(MIXER_SourceHasTrim(SOURCE_FIRST_CHANNEL + 4));
    EXPECT_FALSE(MIXER_SourceHasTrim(SOURCE_NONE)); // though four trims have no source
}

// ---- trim buttons -------------------------------------------------------------------------------

constexpr uint32_t UP = CHAN_ButtonMask(BUT_TRIM_LH_POS), DOWN = CHAN_ButtonMask(BUT_TRIM_LH_NEG);

class TrimButtons : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr); // the clock and the note recorder of the headless runner
        gui.buttons = 0;
        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.volume = 7;
        clear_model(1);
        MIXER_Init();
        Trim &t = trim();
        t.src = SOURCE_AIL;
        t.pos = BUT_TRIM_LH_POS;
        t.neg = BUT_TRIM_LH_NEG;
        t.step = 10;
        MIXER_RegisterTrimButtons();
        run(100); // the clock starts at 100 ms
        clear_recorded_tones();
    }
    static Trim &trim() { return Model.trims[0]; }
    static int value() { return trim().value[0]; }
    // Lets `ms` milliseconds pass, scanning the buttons every 5 ms as the event loop does; the notes
    // are collected every millisecond, so each carries the time it started.
    static void run(uint32_t ms) {
        for (uint32_t i = 0; i < ms; i++) {
            HEADLESS_Tick();
            if (CLOCK_getms() % 5 == 0) BUTTON_Handler();
            collect_recorded_tones();
        }
    }
    static void press(uint32_t mask, uint32_t hold_ms = 20) {
        gui.buttons |= mask;
        run(hold_ms);
        gui.buttons &= ~mask;
        run(200);
    }
    static void hold(uint32_t mask, uint32_t ms) {
        gui.buttons |= mask;
        run(ms);
    }
    static void release(uint32_t mask) {
        gui.buttons &= ~mask;
        run(20);
    }
};

struct StepCase {
    uint8_t step;
    int8_t start;
    int after_press;      // one short press up
    int after_long_press; // held 560 ms: the press and one long-press event
};

TEST_F(TrimButtons, StepEncodingsForPressesAndLongPresses) {
    const StepCase cases[] = {
        {0, 0, 1, 10},     {1, 0, 1, 10},      {10, 0, 1, 10},   {11, 0, 1, 10},     {25, 0, 2, 24},
        {99, 0, 9, 98},    {100, 0, 10, 20},   {101, 0, 11, 22}, {140, -20, 0, 50},  {190, -100, 0, 100},
        {150, 0, 60, 100}, {50, 97, 100, 100}, {20, -1, 0, 18},  {1, -99, -98, -89},
    };
    for (const StepCase &c : cases) {
        trim().step = c.step;
        trim().value[0] = c.start;
        press(UP);
        EXPECT_EQ(value(), c.after_press) << "step " << int{c.step} << " from " << int{c.start};
        trim().value[0] = c.start;
        press(UP, 560);
        EXPECT_EQ(value(), c.after_long_press) << "step " << int{c.step} << " held from " << int{c.start};
    }
    // Down mirrors up.
    trim().step = 25;
    trim().value[0] = 0;
    press(DOWN, 560);
    EXPECT_EQ(value(), -24);
}

TEST_F(TrimButtons, StopsAtCentreOnlyWhenCrossingIt) {
    trim().value[0] = 3;
    std::vector<int> seen;
    for (int i = 0; i < 4; i++) {
        press(DOWN);
        seen.push_back(value());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 1, 0, -1}));
    trim().step = 100; // 10 per step: -1 + 10 would cross
    press(UP);
    EXPECT_EQ(value(), 0);
}

TEST_F(TrimButtons, EndAndCentreStopsEndTheLongPressUntilTheNextPress) {
    trim().step = 100;
    trim().value[0] = 95;
    press(UP);
    EXPECT_EQ(value(), 100);

    trim().step = 1;
    hold(DOWN, 505 + 100 * 12); // the press, then 9 per repeat: 99, 90, ..., 9, 0
    EXPECT_EQ(value(), 0);
    hold(DOWN, 1000); // the stop ended the repeats
    EXPECT_EQ(value(), 0);
    release(DOWN);
    press(DOWN);
    EXPECT_EQ(value(), -1);

    // At the lower end: the repeat that hits -100 ends the hold.
    trim().value[0] = -95;
    hold(DOWN, 520); // -96, then -100 (not -105)
    EXPECT_EQ(value(), -100);
    hold(DOWN, 1000);
    release(DOWN);
    EXPECT_EQ(value(), -100);
    trim().value[0] = -50;
    press(UP, 560); // a new press repeats again
    EXPECT_EQ(value(), -40);
}

TEST_F(TrimButtons, EachSwitchPositionHasItsOwnValue) {
    const unsigned first = SOURCE_FIRST_SWITCH + 4; // a three-position switch
    trim().sw = static_cast<uint8_t>(first);
    int32_t *raw = MIXER_GetInputs();
    auto position = [&](unsigned p) {
        for (unsigned k = 0; k < 3; k++)
            raw[first + k] = k == p ? CHAN_FULL_SCALE : -CHAN_FULL_SCALE;
    };
    position(1);
    press(UP);
    press(UP);
    position(2);
    press(DOWN);
    position(0);
    press(UP);
    press(UP);
    press(UP);
    EXPECT_EQ(trim().value[0], 3);
    EXPECT_EQ(trim().value[1], 2);
    EXPECT_EQ(trim().value[2], -1);
    position(1);
    EXPECT_EQ(MIXER_GetTrim(trim()), 2);
    EXPECT_EQ(MIXER_GetTrimValue(trim()), 2 * 100);
}

TEST_F(TrimButtons, OnlyTheTrimsButtonsAreTakenAndEachTrimMovesByItsOwnButtons) {
    Trim &other = Model.trims[3];
    other.pos = BUT_TRIM_RV_POS;
    other.neg = BUT_TRIM_RV_NEG;
    other.step = 100;
    MIXER_RegisterTrimButtons();
    // A handler behind the trims sees only the buttons no trim uses.
    std::vector<uint32_t> behind;
    ButtonAction action{};
    BUTTON_RegisterCallback(
        &action, 0xFFFFFFFF, BUTTON_PRESS,
        [](uint32_t buttons, uint8_t, void *data) -> unsigned {
            static_cast<std::vector<uint32_t> *>(data)->push_back(buttons);
            return 1;
        },
        &behind);
    press(CHAN_ButtonMask(BUT_TRIM_RV_NEG));
    press(UP);
    press(CHAN_ButtonMask(BUT_LEFT));
    press(CHAN_ButtonMask(BUT_TRIM_RH_POS));
    EXPECT_EQ(other.value[0], -10);
    EXPECT_EQ(value(), 1);
    EXPECT_EQ(behind, (std::vector<uint32_t>{CHAN_ButtonMask(BUT_LEFT), CHAN_ButtonMask(BUT_TRIM_RH_POS)}));
    BUTTON_UnregisterCallback(&action);

    // Re-registering follows the trims' buttons: with no buttons the trims take nothing.
    trim().pos = trim().neg = other.pos = other.neg = 0;
    MIXER_RegisterTrimButtons();
    press(UP);
    EXPECT_EQ(value(), 1);
}

TEST_F(TrimButtons, TonesAtCentreAwayAndTowardItAndAtMostOnePositionTonePer150ms) {
    const std::vector<RecordedTone> &tones = recorded_tones(); // kept up to date by run()
    trim().value[0] = 1;
    press(UP);   // 2: away from centre
    press(DOWN); // 1: toward it
    press(DOWN); // 0: centre
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].frequency, 1300u);
    EXPECT_EQ(tones[1].frequency, 1000u);
    EXPECT_EQ(tones[2].frequency, 3951u);
    for (const RecordedTone &t : tones) {
        EXPECT_EQ(t.volume, 70u); // the transmitter volume x 10
        EXPECT_EQ(t.msec, 100u);
    }

    // Presses 40 ms apart from -3 up: -2, -1, 0, 1, 2. Off centre at most one tone per 150 ms; the
    // centre tone is never held back and does not count.
    clear_recorded_tones();
    trim().value[0] = -3;
    for (int i = 0; i < 5; i++) {
        hold(UP, 20);
        release(UP);
    }
    ASSERT_EQ(value(), 2);
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0].frequency, 1000u);
    EXPECT_EQ(tones[1].frequency, 3951u);
    EXPECT_EQ(tones[1].start_ms - tones[0].start_ms, 80u);
    EXPECT_EQ(tones[2].frequency, 1300u);
    EXPECT_EQ(tones[2].start_ms - tones[0].start_ms, 160u);

    // Long-press steps above 8 sound by how far from centre the trim is.
    run(200);
    clear_recorded_tones();
    trim().value[0] = 10;
    hold(UP, 520); // 11 on the press, 20 on the first repeat
    release(UP);
    ASSERT_EQ(value(), 20);
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 1300u);
    EXPECT_EQ(tones[1].frequency, 1000u + 10 * 20);
}

// ---- trims as switches --------------------------------------------------------------------------

enum Act { PRESS_UP, PRESS_DOWN, RELEASE_UP, RELEASE_DOWN, LONG_UP };
struct SwitchCase {
    const char *name;
    uint8_t step;
    std::vector<std::pair<Act, int>> acts; // an action and the entry after it
};
void PrintTo(const SwitchCase &c, std::ostream *os) { *os << c.name; }

class TrimSwitch : public TrimButtons, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(TrimSwitch, SetsTheEntryOnPressAndRelease) {
    const SwitchCase &c = GetParam();
    trim().step = c.step;
    trim().src = SOURCE_FIRST_VIRT; // a virtual channel worked as a switch by the trim buttons
    int n = 0;
    for (const auto &[act, expected] : c.acts) {
        switch (act) {
        case PRESS_UP:
            hold(UP, 20);
            break;
        case PRESS_DOWN:
            hold(DOWN, 20);
            break;
        case RELEASE_UP:
            release(UP);
            break;
        case RELEASE_DOWN:
            release(DOWN);
            break;
        case LONG_UP:
            hold(UP, 1000);
            break;
        }
        EXPECT_EQ(value(), expected) << "after action " << n;
        EXPECT_EQ(MIXER_GetTrimValue(trim()), expected * 100);
        EXPECT_EQ(MIXER_GetChannel(NUM_OUT_CHANNELS, APPLY_ALL), expected * 100);
        n++;
    }
    EXPECT_TRUE(recorded_tones().empty()); // switch modes make no tones
}

INSTANTIATE_TEST_SUITE_P(Mixer, TrimSwitch,
                         ::testing::Values(SwitchCase{"OnOff",
                                                      TRIM_ONOFF,
                                                      {{PRESS_UP, 100},
                                                       {RELEASE_UP, 100},
                                                       {PRESS_DOWN, -100},
                                                       {RELEASE_DOWN, -100},
                                                       {LONG_UP, 100}}},
                                           SwitchCase{"Toggle",
                                                      TRIM_TOGGLE,
                                                      {{PRESS_UP, -100},
                                                       {RELEASE_UP, -100},
                                                       {PRESS_UP, 100},
                                                       {RELEASE_UP, 100},
                                                       {PRESS_DOWN, -100},
                                                       {RELEASE_DOWN, -100},
                                                       {LONG_UP, 100}}},
                                           SwitchCase{"Momentary",
                                                      TRIM_MOMENTARY,
                                                      {{PRESS_UP, 100},
                                                       {RELEASE_UP, -100},
                                                       {PRESS_DOWN, 100},
                                                       {RELEASE_DOWN, -100},
                                                       {LONG_UP, 100},
                                                       {RELEASE_UP, -100}}},
                                           SwitchCase{"ThreePos",
                                                      TRIM_3POS,
                                                      {{PRESS_DOWN, -100},
                                                       {RELEASE_DOWN, 0},
                                                       {PRESS_UP, 100},
                                                       {RELEASE_UP, 0},
                                                       {LONG_UP, 100},
                                                       {RELEASE_UP, 0}}}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
