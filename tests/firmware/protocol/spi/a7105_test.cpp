// The A7105 driver against the exact bytes it clocks out on its chip select.
#include "spi_capture.h"

#include "firmware/protocol/spi/a7105.h"
#include "firmware/protocol/spi/spi.h"

namespace {

using A7105 = SpiCapture;
using V = std::vector<std::string>;

const uint8_t DATA[3] = {0xAA, 0xBB, 0xCC};

// A register read sets 0x40 in the address, so register 0x10 is read as 0x50 and the FIFO at 5 as
// 0x45, once per byte. The mode cases write both 0x0B and 0x0C: off leaves 0x33 in each, while tx
// puts 0x31 in 0x0C and rx puts it in 0x0B.
TEST_F(A7105, OperationsClockOutTheirRegisterSequences) {
    uint8_t buf[4];
    const SpiCase cases[] = {
        {"write register", [] { A7105_WriteReg(0x0F, 0x21); }, {"A7105 0f21"}},
        {"read register: address with the read bit, value over the data line",
         [] { EXPECT_EQ(A7105_ReadReg(0x10), 0x9E) << "PLL_II's power-on value"; },
         {"A7105 50"}},
        {"strobe", [] { A7105_Strobe(0xA0); }, {"A7105 a0"}},
        {"id, most significant byte first", [] { A7105_WriteID(0x5475C52A); }, {"A7105 065475c52a"}},
        {"data: FIFO, channel, transmit",
         [] { A7105_WriteData(DATA, 3, 0x8C); },
         {"A7105 e005aabbcc", "A7105 0f8c", "A7105 d0"}},
        {"read data", [&] { A7105_ReadData(buf, 2); }, {"A7105 f0", "A7105 45", "A7105 45"}},
        {"mode off", [] { A7105_SetTxRxMode(RADIO_MODE_OFF); }, {"A7105 0b33", "A7105 0c33"}},
        {"mode tx", [] { A7105_SetTxRxMode(RADIO_MODE_TX); }, {"A7105 0b33", "A7105 0c31"}},
        {"mode rx", [] { A7105_SetTxRxMode(RADIO_MODE_RX); }, {"A7105 0b31", "A7105 0c33"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.op), c.expected);
    }
}

TEST_F(A7105, PowerTable) {
    const uint8_t expected[] = {0x00, 0x01, 0x02, 0x04, 0x0D, 0x17, 0x1F, 0x1F, 0x00, 0x00};
    // Pairs with expected by position. Indexes 6 and 7 share the top value 0x1F, and those past
    // the table, 8 and 255, give 0x00 as index 0 does.
    const unsigned index[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 255};
    for (unsigned i = 0; i < std::size(index); i++) {
        char want[16];
        snprintf(want, sizeof want, "A7105 28%02x", expected[i]);
        EXPECT_EQ(run([&] { A7105_SetPower(index[i]); }), V{want}) << "index " << index[i];
    }
}

// The fraction is offset * 2048 / 1000, split over registers 0x12 and 0x13: 300 gives 614 =
// 0x0266. A negative offset borrows one from register 0x11, so 0x4B drops to 0x4A. Offset 0 writes
// the same bytes as offset 1.
TEST_F(A7105, FrequencyFineTuning) {
    struct Case {
        int16_t offset;
        V expected;
    };
    const Case cases[] = {
        {0, {"A7105 114b", "A7105 1200", "A7105 1302"}},
        {1, {"A7105 114b", "A7105 1200", "A7105 1302"}},    // 2048 / 1000 = 2
        {100, {"A7105 114b", "A7105 1200", "A7105 13cc"}},  // 204
        {300, {"A7105 114b", "A7105 1202", "A7105 1366"}},  // 614
        {-1, {"A7105 114a", "A7105 12ff", "A7105 13fe"}},   // 0x10000 - 2
        {-100, {"A7105 114a", "A7105 12ff", "A7105 1334"}}, // 0x10000 - 204
        {-300, {"A7105 114a", "A7105 12fd", "A7105 139a"}}, // 0x10000 - 614
        {-999, {"A7105 114a", "A7105 12f8", "A7105 1303"}}, // truncated toward zero: -2045
    };
    for (const auto &c : cases)
        EXPECT_EQ(run([&] { A7105_AdjustLOBaseFreq(c.offset); }), c.expected) << "offset " << c.offset;
}

// Answers the three-wire reads with `value`.
uint8_t wire(void *value, int, uint8_t, const uint8_t *sent, unsigned count, bool three_wire) {
    // Ordinary transfers echo the byte just sent, so only the reply phase of a read sees the
    // chosen value.
    return three_wire ? *static_cast<uint8_t *>(value) : sent[count - 1];
}

TEST_F(A7105, ReadDataTakesTheBytesFromTheDataLine) {
    uint8_t v = 0x5A;
    RADIO_SetResponder(wire, &v);
    // Starts zeroed, so the 0x5A bytes can only come from the responder.
    uint8_t buf[3] = {};
    A7105_ReadData(buf, 3);
    EXPECT_EQ(std::vector<int>(buf, buf + 3), (std::vector<int>{0x5A, 0x5A, 0x5A}));
}

TEST_F(A7105, ResetSequenceAndPresence) {
    // Starts at a value other than the expected 1, so the result must come from the driver.
    int r = -1;
    EXPECT_EQ(run([&] { r = A7105_Reset(); }),
              (V{"A7105 0000", "wait 1000", "A7105 0b33", "A7105 0c33", "A7105 50", "A7105 a0"}));
    EXPECT_EQ(r, 1);

    // Where the hardware asks the chip, PLL_II's reset value decides: the chip model has it.
    RADIO_SetPresence(MODULE_A7105, RADIO_CHIP_AS_READ);
    EXPECT_EQ(A7105_Reset(), 1);
    uint8_t pll = 0x9E;
    // The responder reads pll through this pointer on each answer, so changing the variable later
    // changes the reply without installing it again. It must outlive the calls that use it.
    RADIO_SetResponder(wire, &pll);
    EXPECT_EQ(A7105_Reset(), 1);
    pll = 0x9F;
    // One bit away from 0x9E is enough for the chip to count as absent.
    EXPECT_EQ(A7105_Reset(), 0);
}

} // namespace
