// The emulated controls: key map, stick and switch steps, the input values of the stock and the
// extended switch layouts, the switch-configuration words and stick centring.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "emulator/channels.h"
#include "emulator/window/fltk.h"
#include "firmware/config/tx.h"
#include "firmware/target.h"

namespace {

constexpr uint32_t DEFAULT_MASK = 0x7FFFF860;

class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        CHAN_ClearState();
        Transmitter = {};
        Transmitter.ignored_inputs = DEFAULT_MASK;
        for (auto &a : gui.analog)
            a = 5;
    }
    // Presses and releases a key the way the window delivers it.
    static void press(const char *text, int key, bool shift = false) {
        KEYS_Down(text, key, shift);
        KEYS_Up(key, shift);
    }
    static void type(char c, int times = 1) {
        const char text[2] = {c, 0};
        for (int i = 0; i < times; i++)
            press(text, c);
    }
    static void cfg(std::initializer_list<const char *> words) {
        for (const char *w : words)
            CHAN_SetSwitchCfg(w);
    }
};

TEST_F(Controls, ShiftLetterIsATrimButtonAndPlainLetterMovesTheStick) {
    KEYS_Down("Q", 'q', true);
    EXPECT_EQ(ScanButtons(), 1u << 1); // button 2, TRIMLV+
    EXPECT_EQ(gui.analog[SLOT_LEFT_V], 5);
    KEYS_Up('q', true);
    EXPECT_EQ(ScanButtons(), 0u);

    type('q');
    EXPECT_EQ(gui.analog[SLOT_LEFT_V], 6);
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Controls, EveryButtonHasItsKey) {
    struct Case {
        const char *text;
        int key;
        bool shift;
        int button;
    };
    const Case cases[] = {
        {"A", 'a', true, 1},           {"Q", 'q', true, 2},
        {"D", 'd', true, 3},           {"E", 'e', true, 4},
        {"S", 's', true, 5},           {"W", 'w', true, 6},
        {"F", 'f', true, 7},           {"R", 'r', true, 8},
        {"", KEY_LEFT, false, 9},      {"", KEY_RIGHT, false, 10},
        {"", KEY_DOWN, false, 11},     {"", KEY_UP, false, 12},
        {"\r", KEY_RETURN, false, 13}, {"\x1b", KEY_ESCAPE, false, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        KEYS_Down(c.text, c.key, c.shift);
        EXPECT_EQ(ScanButtons(), 1u << (c.button - 1));
        KEYS_Up(c.key, c.shift);
        EXPECT_EQ(ScanButtons(), 0u);
    }
}

TEST_F(Controls, ReleasingTheLetterAfterShiftStillReleasesTheTrim) {
    KEYS_Down("Q", 'q', true);
    EXPECT_EQ(ScanButtons(), 1u << 1);
    KEYS_Up('q', false); // Shift was let go first
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Controls, APressShorterThanOneScanIsStillSeen) {
    KEYS_Down("\r", KEY_RETURN, false);
    KEYS_Up(KEY_RETURN, false); // released before the firmware scanned the buttons
    EXPECT_EQ(ScanButtons(), 1u << 12);
    EXPECT_EQ(ScanButtons(), 0u);
    EXPECT_EQ(ScanButtons(), 0u);
}

// A held button let go and pressed again before the next scan is two presses: the next scan shows
// it released and the one after pressed again, even when the second press is already over.
TEST_F(Controls, AReleaseAndPressBetweenTwoScansAreBothSeen) {
    const uint32_t enter = 1u << 12;
    KEYS_Down("\r", KEY_RETURN, false);
    EXPECT_EQ(ScanButtons(), enter);
    KEYS_Up(KEY_RETURN, false);
    KEYS_Down("\r", KEY_RETURN, false);
    EXPECT_EQ(ScanButtons(), 0u);    // the release
    EXPECT_EQ(ScanButtons(), enter); // the new press, held
    EXPECT_EQ(ScanButtons(), enter);
    KEYS_Up(KEY_RETURN, false);
    EXPECT_EQ(ScanButtons(), 0u);

    // Pressed again and let go again, all between two scans: released, pressed once, released.
    KEYS_Down("\r", KEY_RETURN, false);
    EXPECT_EQ(ScanButtons(), enter);
    KEYS_Up(KEY_RETURN, false);
    KEYS_Down("\r", KEY_RETURN, false);
    KEYS_Up(KEY_RETURN, false);
    EXPECT_EQ(ScanButtons(), 0u);
    EXPECT_EQ(ScanButtons(), enter);
    EXPECT_EQ(ScanButtons(), 0u);

    // Another button meanwhile is not held back.
    KEYS_Down("\r", KEY_RETURN, false);
    EXPECT_EQ(ScanButtons(), enter);
    KEYS_Up(KEY_RETURN, false);
    KEYS_Down("\r", KEY_RETURN, false);
    KEYS_Down("", KEY_DOWN, false);
    EXPECT_EQ(ScanButtons(), 1u << 10);
    EXPECT_EQ(ScanButtons(), enter | (1u << 10));
}

TEST_F(Controls, ReleaseAllLetsGoOfHeldButtonsButKeepsAnUnscannedPress) {
    KEYS_Down("", KEY_DOWN, false);
    KEYS_Down("R", 'r', true);
    EXPECT_EQ(ScanButtons(), (1u << 10) | (1u << 7)); // Down and TRIMRH+ held, both scanned
    KEYS_Down("\r", KEY_RETURN, false);               // pressed, not scanned yet
    KEYS_ReleaseAll();                                // their key-ups never come
    EXPECT_EQ(ScanButtons(), 1u << 12);               // Enter is seen once
    EXPECT_EQ(ScanButtons(), 0u);

    // The keys work again: a new press of Down is one press, released by its own key-up.
    KEYS_Down("", KEY_DOWN, false);
    EXPECT_EQ(ScanButtons(), 1u << 10);
    KEYS_Up(KEY_DOWN, false);
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Controls, ShiftedArrowIsNotANavigationButton) {
    // The Shift adjustment applies to every key code above 0x60, so Shift+Left finds no entry.
    KEYS_Down("", KEY_LEFT, true);
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Controls, ControlKeysStepAndHoldAtTheEnds) {
    struct Case {
        char plus, minus;
        AnalogSlot slot;
    };
    const Case cases[] = {{'q', 'a', SLOT_LEFT_V},  {'w', 's', SLOT_LEFT_H}, {'e', 'd', SLOT_RIGHT_V},
                          {'r', 'f', SLOT_RIGHT_H}, {'t', 'g', SLOT_AUX4},   {'y', 'h', SLOT_AUX5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plus);
        type(c.plus, 11);
        EXPECT_EQ(gui.analog[c.slot], 10);
        type(c.minus, 3);
        EXPECT_EQ(gui.analog[c.slot], 7);
        type(c.minus, 20);
        EXPECT_EQ(gui.analog[c.slot], 0);
    }
}

TEST_F(Controls, ShiftDoesNotChangeAControlKey) {
    // Shift+T types "T", which is no button; the key code 't' still steps AUX4.
    KEYS_Down("T", 't', true);
    KEYS_Up('t', true);
    EXPECT_EQ(gui.analog[SLOT_AUX4], 6);
    EXPECT_EQ(ScanButtons(), 0u);
}

TEST_F(Controls, SwitchKeysCountModuloSix) {
    const char keys[] = {'z', 'x', 'c', 'v', 'b', 'n', 'm', ','};
    for (int i = 0; i < 8; i++) {
        type(keys[i], 7);
        EXPECT_EQ(gui.switch_count[i], 1) << keys[i];
    }
}

TEST_F(Controls, PowerKeys) {
    for (const char *text : {"\\", "'"}) {
        CHAN_ClearState();
        KEYS_Down(text, text[0], false);
        EXPECT_EQ(gui.power_off, 1) << text;
    }
    CHAN_ClearState();
    KEYS_Down("", '\\', false); // key code alone
    EXPECT_EQ(gui.power_off, 1);
}

TEST_F(Controls, AnalogInputsFollowThePositions) {
    gui.analog[SLOT_RIGHT_H] = 10;
    gui.analog[SLOT_LEFT_V] = 0;
    gui.analog[SLOT_RIGHT_V] = 6;
    gui.analog[SLOT_LEFT_H] = 4;
    EXPECT_EQ(CHAN_ReadInput(1), 10000);
    EXPECT_EQ(CHAN_ReadInput(2), -10000);
    EXPECT_EQ(CHAN_ReadInput(3), 2000);
    EXPECT_EQ(CHAN_ReadInput(4), -2000);
    EXPECT_EQ(CHAN_ReadRawInput(4), -2000);
    EXPECT_EQ(CHAN_ReadInput(0), 0);
    EXPECT_EQ(CHAN_ReadInput(31), 0);
    EXPECT_EQ(CHAN_ReadInput(-1), 0);
}

TEST_F(Controls, KnobsOnlyWhenPresent) {
    gui.analog[SLOT_AUX4] = 10;
    gui.analog[SLOT_AUX5] = 0;
    EXPECT_EQ(CHAN_ReadInput(5), 0); // default mask: no knobs
    EXPECT_EQ(CHAN_ReadInput(6), 0);
    cfg({"potx1"});
    EXPECT_EQ(CHAN_ReadInput(5), 10000);
    EXPECT_EQ(CHAN_ReadInput(6), 0);
    cfg({"potx2"});
    EXPECT_EQ(CHAN_ReadInput(6), -10000);
}

TEST_F(Controls, StockLayout) {
    // No presses: position 0 of every switch.
    EXPECT_EQ(CHAN_ReadInput(11), 10000);
    EXPECT_EQ(CHAN_ReadInput(12), -10000);
    type('c');
    EXPECT_EQ(CHAN_ReadInput(11), -10000);
    EXPECT_EQ(CHAN_ReadInput(12), 10000);
    type('c', 2);
    EXPECT_EQ(CHAN_ReadInput(11), 10000); // three presses: 3 % 3 = 0

    type('z'); // HOLD on counter 1, two positions
    EXPECT_EQ(CHAN_ReadInput(7), -10000);
    EXPECT_EQ(CHAN_ReadInput(8), 10000);
    type('n'); // SW H on counter 6
    EXPECT_EQ(CHAN_ReadInput(29), -10000);
    EXPECT_EQ(CHAN_ReadInput(30), 10000);

    // Inputs 17..26 read 0 whatever the mask says about them.
    cfg({"3x4", "2x8"});
    for (int i = 17; i <= 26; i++)
        EXPECT_EQ(CHAN_ReadInput(i), 0) << i;
}

TEST_F(Controls, ExtendedLayout) {
    cfg({"nostock", "3x2", "2x8"});
    // SW A is three-position on counter 1 (key z): the three-position test comes first.
    type('z', 2);
    EXPECT_EQ(CHAN_ReadInput(11), -10000);
    EXPECT_EQ(CHAN_ReadInput(12), -10000);
    EXPECT_EQ(CHAN_ReadInput(13), 10000);
    // SW C has no three positions ("3x2" stops at SW B) but two from "2x8".
    type('c');
    EXPECT_EQ(CHAN_ReadInput(17), -10000);
    EXPECT_EQ(CHAN_ReadInput(18), 10000);
    EXPECT_EQ(CHAN_ReadInput(19), 0);
    // SW E two positions on key b.
    type('b');
    EXPECT_EQ(CHAN_ReadInput(23), -10000);
    EXPECT_EQ(CHAN_ReadInput(24), 10000);
    // HOLD and FMODE are absent.
    EXPECT_EQ(CHAN_ReadInput(7), 0);
    EXPECT_EQ(CHAN_ReadInput(10), 0);
}

TEST_F(Controls, ExtendedLayoutWithoutTwoPositionSwitches) {
    cfg({"nostock", "3x1"});
    EXPECT_EQ(CHAN_ReadInput(11), 10000);
    EXPECT_EQ(CHAN_ReadInput(14), 0); // SW B neither three- nor two-position
    EXPECT_EQ(CHAN_ReadInput(27), 0);
}

TEST_F(Controls, SwitchWords) {
    struct Case {
        const char *word;
        uint32_t mask;
    };
    const uint32_t all = 0xFFFFFFFF;
    auto range = [](int lo, int hi) {
        uint32_t m = 0;
        for (int b = lo; b <= hi; b++)
            m |= 1u << b;
        return m;
    };
    const Case cases[] = {
        {"3x4", all & ~range(11, 22)}, {"3x3", all & ~range(11, 19)}, {"3x2", all & ~range(11, 16)},
        {"3x1", all & ~range(11, 13)}, {"2x8", all & ~0x7FB6D800u},   {"2x7", all & ~0x7FB6C000u},
        {"2x6", all & ~0x7FB60000u},   {"2x5", all & ~0x7FB00000u},   {"2x4", all & ~range(23, 30)},
        {"2x3", all & ~range(25, 30)}, {"2x2", all & ~range(27, 30)}, {"2x1", all & ~range(29, 30)},
        {"potx2", all & ~range(5, 6)}, {"potx1", all & ~range(5, 5)},
    };
    for (const auto &c : cases) {
        Transmitter.ignored_inputs = all;
        CHAN_SetSwitchCfg(c.word);
        EXPECT_EQ(Transmitter.ignored_inputs, c.mask) << c.word;
    }
    Transmitter.ignored_inputs = 0;
    CHAN_SetSwitchCfg("nostock");
    EXPECT_EQ(Transmitter.ignored_inputs, range(7, 10));

    // Any other word, the empty word and a case variant reset the mask, undoing earlier words.
    for (const char *w : {"", "3X4", "bogus", "3x4 "}) {
        cfg({"3x4", "potx2"});
        CHAN_SetSwitchCfg(w);
        EXPECT_EQ(Transmitter.ignored_inputs, DEFAULT_MASK) << '"' << w << '"';
    }
}

TEST_F(Controls, StickCentringByMode) {
    struct Case {
        StickMode mode;
        int right_v, left_v;
    };
    const Case cases[] = {
        {MODE_1, 0, 5}, {MODE_2, 5, 0}, {MODE_3, 0, 5}, {MODE_4, 5, 0}, {StickMode(0), 5, 5}};
    for (const auto &c : cases) {
        for (auto &a : gui.analog)
            a = 9;
        gui.switch_count[0] = 3;
        Transmitter.mode = c.mode;
        set_stick_positions();
        EXPECT_EQ(gui.analog[SLOT_RIGHT_V], c.right_v) << c.mode;
        EXPECT_EQ(gui.analog[SLOT_LEFT_V], c.left_v) << c.mode;
        EXPECT_EQ(gui.analog[SLOT_LEFT_H], 5);
        EXPECT_EQ(gui.analog[SLOT_RIGHT_H], 5);
        EXPECT_EQ(gui.analog[SLOT_AUX4], 5);
        EXPECT_EQ(gui.analog[SLOT_SPARE4], 5);
        EXPECT_EQ(gui.switch_count[0], 3); // switches are not touched
    }
}

TEST_F(Controls, FirstWatchdogResetCentresOnce) {
    Transmitter.mode = MODE_2;
    gui.init_pending = 1;
    gui.analog[SLOT_LEFT_V] = 9;
    CLOCK_ResetWatchdog();
    EXPECT_EQ(gui.analog[SLOT_LEFT_V], 0);
    gui.analog[SLOT_LEFT_V] = 9;
    CLOCK_ResetWatchdog();
    EXPECT_EQ(gui.analog[SLOT_LEFT_V], 9);
}

TEST_F(Controls, InputLabels) {
    struct Case {
        int input;
        const char *label;
    };
    const Case cases[] = {{1, "RIGHT_H"}, {4, "LEFT_H"}, {5, "AUX4"},
                          {10, "FMODE1"}, {13, "SW A2"}, {30, "SW H1"}};
    for (const auto &c : cases) {
        char label[16];
        CHAN_InputLabel(label, c.input);
        EXPECT_STREQ(label, c.label) << c.input;
    }
}

} // namespace

// A continuous position (gimbal, joystick, the `stick` command) is read as it was set, clamped to
// the scale; a step key from there moves to the next step beyond it; centring drops it.
TEST_F(Controls, ContinuousPositionsAndStepsFromThem) {
    Transmitter.mode = MODE_2;
    CHAN_SetAnalog(SLOT_RIGHT_H, 1234);
    CHAN_SetAnalog(SLOT_LEFT_V, -20000);
    EXPECT_EQ(CHAN_ReadInput(1), 1234);
    EXPECT_EQ(CHAN_ReadInput(2), -10000);
    struct Case {
        int32_t from;
        char key;
        int32_t to;
    };
    const Case cases[] = {
        {1234, 'r', 2000},    {1234, 'f', 0},        {2000, 'r', 4000},  {2000, 'f', 0},
        {-1, 'r', 0},         {-1, 'f', -2000},      {9999, 'r', 10000}, {10000, 'r', 10000},
        {-9999, 'f', -10000}, {-10000, 'f', -10000},
    };
    for (const auto &c : cases) {
        CHAN_SetAnalog(SLOT_RIGHT_H, c.from);
        type(c.key);
        EXPECT_EQ(CHAN_ReadInput(1), c.to) << c.from << " " << c.key;
    }
    CHAN_SetAnalog(SLOT_LEFT_V, 3000);
    set_stick_positions();
    EXPECT_EQ(CHAN_ReadInput(2), -10000); // the mode-2 throttle at the bottom again
    EXPECT_EQ(CHAN_AnalogValue(SLOT_RIGHT_H), 0);
}

// The reads of every input at once give what the single reads give, after each kind of change,
// and are skipped only while nothing they depend on has changed; each reader keeps its own state.
TEST_F(Controls, ReadingEveryInputAtOnceFollowsEveryChange) {
    struct Step {
        const char *what;
        void (*change)();
    };
    const Step steps[] = {
        {"start", [] {}},
        {"stick step", [] { type('r'); }},
        {"continuous position", [] { CHAN_SetAnalog(SLOT_RIGHT_H, 1234); }},
        {"another continuous position", [] { CHAN_SetAnalog(SLOT_RIGHT_H, -77); }},
        {"step from the continuous position", [] { type('f'); }},
        {"switch count", [] { type('z'); }},
        {"switch count beyond five", [] { gui.switch_count[2] = 7; }},
        {"layout",
         [] {
             cfg({"nostock", "3x2", "2x8", "potx2"});
         }},
        {"knob of the new layout", [] { type('t', 3); }},
        {"written directly", [] { gui.analog[SLOT_LEFT_V] = 9; }},
    };
    int32_t values[NUM_INPUTS + 1], other[NUM_INPUTS + 1];
    for (const auto &step : steps) {
        step.change();
        ASSERT_TRUE(CHAN_ReadInputs(values, INPUT_READER_SCAN)) << step.what;
        for (int i = 0; i <= NUM_INPUTS; i++)
            EXPECT_EQ(values[i], i ? CHAN_ReadInput(i) : 0) << step.what << ", input " << i;
        int32_t untouched[NUM_INPUTS + 1];
        for (auto &v : untouched)
            v = -1;
        EXPECT_FALSE(CHAN_ReadInputs(untouched, INPUT_READER_SCAN)) << step.what;
        for (const int32_t v : untouched)
            EXPECT_EQ(v, -1) << step.what;
    }
    // The other reader has not read yet: it reads the values now.
    EXPECT_TRUE(CHAN_ReadInputs(other, INPUT_READER_MIXER));
    EXPECT_EQ(memcmp(other, values, sizeof values), 0);
    EXPECT_FALSE(CHAN_ReadInputs(other, INPUT_READER_MIXER));
}

TEST_F(Controls, AnalogInputsByName) {
    struct Case {
        const char *name;
        int input; // 0: none
    };
    const Case cases[] = {{"AIL", 1}, {"right_h", 1}, {"ELE", 2}, {"LEFT_V", 2}, {"thr", 3},
                          {"RUD", 4}, {"aux5", 6},    {"AUX", 0}, {"SW A0", 0},  {"", 0}};
    for (const auto &c : cases) {
        const AnalogInput *a = CHAN_FindAnalog(c.name);
        EXPECT_EQ(a ? a->input : 0, c.input) << c.name;
        if (a) EXPECT_EQ(CHAN_AnalogOfSlot(a->slot), a);
    }
    EXPECT_EQ(CHAN_AnalogOfSlot(SLOT_SPARE1), nullptr);
}
