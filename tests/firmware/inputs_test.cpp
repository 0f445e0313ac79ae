// Input sources: names, switch positions, stepping in selectors over absent inputs and whole
// switches, button and legacy names, and the move-to-select scan over the emulated controls.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "emulator/channels.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/inputs.h"
#include "firmware/mixer.h"

namespace {

constexpr uint32_t STOCK_INPUTS = 0x7FFFF860; // sticks, HOLD and FMODE present
constexpr uint32_t ALL_INPUTS = 0;

class InputsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CHAN_ClearState();
        for (auto &a : gui.analog)
            a = 5;
        memset(&Transmitter, 0, sizeof(Transmitter));
        Transmitter.mode = MODE_1;
        Transmitter.ignored_inputs = ALL_INPUTS;
        clear_model(1);
    }
};

// ---- names --------------------------------------------------------------------------------------

using NameFn = char *(*)(std::span<char>, unsigned);
struct NameCase {
    const char *fn_name;
    NameFn fn;
    unsigned src;
    const char *expected;
};
void PrintTo(const NameCase &c, std::ostream *os) { *os << c.fn_name << "(" << c.src << ")"; }

class NameTable : public InputsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTable, Name) {
    strcpy(Model.virtname[0], "PITCH");
    memcpy(Model.virtname[9], "ABCDEFGHIJ", VIRT_NAME_LEN); // a full field has no terminator
    char buffer[INPUT_NAME_LEN];
    memset(buffer, '#', sizeof(buffer));
    EXPECT_STREQ(GetParam().fn(std::span<char>(buffer), GetParam().src), GetParam().expected);
}

constexpr NameCase full(unsigned src, const char *expected) {
    return {"full", INPUT_SourceName, src, expected};
}
constexpr NameCase real(unsigned src, const char *expected) {
    return {"real", INPUT_SourceNameReal, src, expected};
}
constexpr NameCase abbrev(unsigned src, const char *expected) {
    return {"abbrev", INPUT_SourceNameAbbrevSwitch, src, expected};
}
constexpr NameCase abbrev_real(unsigned src, const char *expected) {
    return {"abbrev_real", INPUT_SourceNameAbbrevSwitchReal, src, expected};
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NameTable,
    ::testing::Values(full(0, "None"), full(1, "AIL"), full(4, "RUD"), full(5, "AUX4"), full(6, "AUX5"),
                      full(7, "HOLD0"), full(10, "FMODE1"), full(0x8C, "!SW A1"), full(22, "SW D2"),
                      full(30, "SW H1"), full(31, "Ch1"), full(46, "Ch16"), full(47, "PITCH"),
                      full(0xAF, "!PITCH"), full(48, "Virt2"), full(56, "ABCDEFGHIJ"), full(57, "PPM1"),
                      full(64, "PPM8"), full(65, ""), real(47, "Virt1"), real(56, "Virt10"),
                      real(0x8C, "!SW A1"), abbrev(12, "SW A"), abbrev(0x87, "!HOLD"), abbrev(3, "THR"),
                      abbrev(47, "PITCH"), abbrev(33, "Ch3"), abbrev_real(47, "Virt1"),
                      abbrev_real(29, "SW H")),
    [](const auto &info) { return std::string(info.param.fn_name) + "_" + std::to_string(info.param.src); });

TEST_F(InputsTest, NamesAreCutToTheBuffer) {
    char small[4];
    EXPECT_STREQ(INPUT_SourceName(small, 0x8C), "!SW");
    char one[1] = {'x'};
    EXPECT_STREQ(INPUT_SourceName(one, 12), "");
}

TEST_F(InputsTest, ButtonNames) {
    const char *expected[] = {"None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+",
                              "TRIMLH-", "TRIMLH+", "TRIMRH-", "TRIMRH+", "Left",
                              "Right",   "Down",    "Up",      "Enter",   "Exit"};
    for (unsigned n = 0; n < std::size(expected); n++)
        EXPECT_STREQ(INPUT_ButtonName(n), expected[n]) << n;
    EXPECT_STREQ(INPUT_ButtonName(15), "");
    EXPECT_STREQ(INPUT_ButtonName(255), "");
}

TEST_F(InputsTest, LegacySwitchNames) {
    const struct {
        unsigned idx;
        const char *name;
        unsigned src;
    } cases[] = {{0, "DR", 8},      {1, "RUD DR", 8},   {2, "ELE_DR", 8}, {4, "GEAR", 8},   {5, "RUD DR0", 7},
                 {9, "AIL DR0", 7}, {11, "FMODE2", 10}, {12, "MIX0", 9},  {14, "GEAR0", 7}, {16, "MIX2", 10}};
    for (const auto &c : cases) {
        unsigned src = 0;
        EXPECT_STREQ(INPUT_MapSourceName(c.idx, &src), c.name);
        EXPECT_EQ(src, c.src) << c.name;
    }
    unsigned src = 99;
    EXPECT_EQ(INPUT_MapSourceName(17, &src), nullptr);
    EXPECT_EQ(src, 99u);
}

// ---- switch positions ---------------------------------------------------------------------------

TEST_F(InputsTest, SwitchPositions) {
    const struct {
        unsigned src;
        int pos, count;
        unsigned first;
    } cases[] = {{0, -1, 0, 0},  {3, -1, 0, 3},   {6, -1, 0, 6},   {7, 0, 2, 7},      {8, 1, 2, 7},
                 {11, 0, 3, 11}, {12, 1, 3, 11},  {13, 2, 3, 11},  {22, 2, 3, 20},    {29, 0, 2, 29},
                 {30, 1, 2, 29}, {31, -1, 0, 31}, {64, -1, 0, 64}, {0x8D, 2, 3, 0x8B}};
    for (const auto &c : cases) {
        EXPECT_EQ(INPUT_SwitchPos(c.src), c.pos) << c.src;
        EXPECT_EQ(INPUT_NumSwitchPos(c.src), c.count) << c.src;
        EXPECT_EQ(INPUT_GetFirstSwitch(c.src), c.first) << c.src;
    }
}

TEST_F(InputsTest, PositionCountSkipsAbsentPositions) {
    // Two-position switches A to H ("2x8"): the third positions of A..D are absent.
    Transmitter.ignored_inputs = (1u << 13) | (1u << 16) | (1u << 19) | (1u << 22);
    EXPECT_EQ(INPUT_NumSwitchPos(11), 2);
    EXPECT_EQ(INPUT_NumSwitchPos(12), 2);
    EXPECT_EQ(INPUT_NumSwitchPos(14), 2);
    // A middle position absent: the walk steps over it and still counts the last one.
    Transmitter.ignored_inputs = 1u << 12;
    EXPECT_EQ(INPUT_NumSwitchPos(11), 3);
}

// ---- selection ----------------------------------------------------------------------------------

TEST_F(InputsTest, SelectSourceStepsOverAbsentInputsAndKeepsTheInversion) {
    Transmitter.ignored_inputs = STOCK_INPUTS;
    uint8_t changed = 2;
    EXPECT_EQ(INPUT_SelectSource(64, 1, &changed), 64u);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectSource(0, -1, &changed), 0u);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectSource(4, 1, &changed), 7u); // AUX4 and AUX5 absent
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(INPUT_SelectSource(7, -1, &changed), 4u);
    EXPECT_EQ(INPUT_SelectSource(10, 1, &changed), 31u); // SW A..SW H absent
    EXPECT_EQ(INPUT_SelectSource(31, -1, &changed), 10u);
    EXPECT_EQ(INPUT_SelectSource(0x84, 1, &changed), 0x87u);
    EXPECT_EQ(INPUT_SelectSource(0x80, -1, &changed), 0x80u);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectSource(40, 0, &changed), 40u);
    EXPECT_EQ(changed, 0);
    // A big step skips absent inputs by its own stride.
    EXPECT_EQ(INPUT_SelectSource(4, 2, &changed), 7u);
}

TEST_F(InputsTest, AbbrevSourceStepsOverWholeSwitches) {
    EXPECT_EQ(INPUT_GetAbbrevSource(11, 12, 1), 14u);
    EXPECT_EQ(INPUT_GetAbbrevSource(14, 13, -1), 11u);
    EXPECT_EQ(INPUT_GetAbbrevSource(12, 12, 1), 12u); // unchanged candidate
    EXPECT_EQ(INPUT_GetAbbrevSource(1, 0, -1), 0u);
    EXPECT_EQ(INPUT_GetAbbrevSource(10, 11, 1), 11u);
    EXPECT_EQ(INPUT_GetAbbrevSource(3, 4, 1), 4u);
    EXPECT_EQ(INPUT_GetAbbrevSource(29, 30, 0), 29u);
    EXPECT_EQ(INPUT_GetAbbrevSource(11, 0x8C, 1), 0x8Eu); // an inversion flag stays

    EXPECT_EQ(INPUT_SelectAbbrevSource(11, 1), 14u);
    EXPECT_EQ(INPUT_SelectAbbrevSource(14, -1), 11u);
    EXPECT_EQ(INPUT_SelectAbbrevSource(29, 1), 31u);
    EXPECT_EQ(INPUT_SelectAbbrevSource(31, -1), 29u);
    EXPECT_EQ(INPUT_SelectAbbrevSource(7, 1), 9u);

    // Only sticks, HOLD and FMODE present: from FMODE upward the next source is Ch1.
    Transmitter.ignored_inputs = STOCK_INPUTS;
    EXPECT_EQ(INPUT_SelectAbbrevSource(9, 1), 31u);
    EXPECT_EQ(INPUT_SelectAbbrevSource(31, -1), 9u);
    EXPECT_EQ(INPUT_SelectAbbrevSource(7, -1), 4u);
}

TEST_F(InputsTest, SelectInputKeepsTheInversionFlag) {
    uint8_t changed = 2;
    EXPECT_EQ(INPUT_SelectInput(0x81, 12, &changed), 0x8Cu);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(INPUT_SelectInput(0x8C, 12, &changed), 0x8Cu);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(INPUT_SelectInput(3, 3, &changed), 3u);
    EXPECT_EQ(changed, 0);
}

// ---- move-to-select -----------------------------------------------------------------------------

TEST_F(InputsTest, AnalogMovementIsReportedBeyondThirtyFiveLevels) {
    Transmitter.ignored_inputs = STOCK_INPUTS;
    gui.switch_count[0] = 0;
    INPUT_ScanChanges(); // HOLD0 and FMODE0 are on in the first scan
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
    gui.analog[SLOT_RIGHT_H] = 7; // input 1 at +4000: level 31
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
    gui.analog[SLOT_RIGHT_H] = 8; // +6000: level 46
    EXPECT_EQ(INPUT_ScanChanges(), 1u);
    EXPECT_EQ(INPUT_ScanChanges(), 0u); // the level was recorded
    gui.analog[SLOT_RIGHT_H] = 5;       // back to 0: 46 levels
    EXPECT_EQ(INPUT_ScanChanges(), 1u);
    // -5000 would be level -40 (rounded toward minus infinity); the slots give -4000: level -32.
    gui.analog[SLOT_RIGHT_H] = 3;
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
}

// Two sticks moved between two scans: one scan reports one, and the next reports the other
// though nothing moved between them.
TEST_F(InputsTest, TwoSticksMovedAtOnceAreReportedInTwoScans) {
    Transmitter.mode = MODE_1;
    INPUT_ScanChanges();
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
    gui.analog[SLOT_RIGHT_H] = 10; // input 1
    gui.analog[SLOT_LEFT_H] = 0;   // input 4
    EXPECT_EQ(INPUT_ScanChanges(), 1u);
    EXPECT_EQ(INPUT_ScanChanges(), 4u);
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
}

TEST_F(InputsTest, ScanReportsTheRoleOfTheMovedStick) {
    Transmitter.mode = MODE_2;
    INPUT_ScanChanges();
    gui.analog[SLOT_RIGHT_V] = 10; // physical input 3 is the elevator in mode 2
    EXPECT_EQ(INPUT_ScanChanges(), static_cast<unsigned>(SOURCE_ELE));
}

TEST_F(InputsTest, AnalogWinsOverSwitchesAndTheLowestSwitchWins) {
    Transmitter.ignored_inputs = STOCK_INPUTS;
    EXPECT_EQ(INPUT_ScanChanges(), 7u); // positions on at the first scan: HOLD0 is the lowest
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
    gui.switch_count[0] = 1; // HOLD1 on
    gui.switch_count[1] = 1; // FMODE1 on
    gui.analog[SLOT_LEFT_H] = 0;
    EXPECT_EQ(INPUT_ScanChanges(), 4u);
    // The switch states were recorded in that scan too: nothing is left to report.
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
    gui.switch_count[0] = 2; // HOLD0 on
    gui.switch_count[1] = 2; // FMODE0 on
    EXPECT_EQ(INPUT_ScanChanges(), 7u);
    EXPECT_EQ(INPUT_ScanChanges(), 0u);
    // HOLD from position 0 to 1: position 1 came on; position 0 going off is no change.
    gui.switch_count[0] = 3;
    EXPECT_EQ(INPUT_ScanChanges(), 8u);
}

} // namespace
