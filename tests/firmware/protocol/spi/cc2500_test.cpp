// The CC2500 driver against the exact bytes it clocks out on its chip select.
#include "spi_capture.h"

#include "firmware/protocol/spi/cc2500.h"
#include "firmware/protocol/spi/spi.h"

namespace {

using Cc2500 = SpiCapture;
using V = std::vector<std::string>;

const uint8_t DATA[3] = {0xAA, 0xBB, 0xCC};

TEST_F(Cc2500, OperationsClockOutTheirRegisterSequences) {
    uint8_t buf[4];
    // A header byte carries the register number plus 0x80 for a read and 0x40 for a burst, so
    // reading 0x0E sends 8e, a burst write to 0x04 sends 44 and a burst read from 0x30 sends f0.
    // The zeros after a read header are filler bytes that clock the answer in, one for each byte
    // read.
    const SpiCase cases[] = {
        {"write register", [] { CC2500_WriteReg(0x0A, 0x05); }, {"CC2500 0a05"}},
        {"read register",
         [] { EXPECT_EQ(CC2500_ReadReg(0x0E), 0xC4) << "FREQ1's power-on value"; },
         {"CC2500 8e00"}},
        {"strobe", [] { CC2500_Strobe(0x36); }, {"CC2500 36"}},
        {"burst write", [] { CC2500_WriteRegisterMulti(0x04, DATA, 2); }, {"CC2500 44aabb"}},
        {"burst read", [&] { CC2500_ReadRegisterMulti(0x30, buf, 2); }, {"CC2500 f00000"}},
        {"data: flush, FIFO, transmit",
         [] { CC2500_WriteData(DATA, 3); },
         {"CC2500 3b", "CC2500 7faabbcc", "CC2500 35"}},
        {"read data", [&] { CC2500_ReadData(buf, 3); }, {"CC2500 ff000000"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.op), c.expected);
    }
}

TEST_F(Cc2500, SetTxRxModeDrivesTheEnableOutputsSwappedByTheConfigByte) {
    struct Case {
        uint8_t config;
        V off, tx, rx;
    };
    // Bit 0x40 marks the output that is driven: 2f becomes 6f. Config 0 raises it in register 02
    // for transmit and in register 00 for receive, and config 1 exchanges the two. Config 2
    // behaves like 0, so only the value 1 swaps. Off leaves the bit clear in both registers.
    const Case cases[] = {
        {0, {"CC2500 002f", "CC2500 022f"}, {"CC2500 002f", "CC2500 026f"}, {"CC2500 006f", "CC2500 022f"}},
        {1, {"CC2500 002f", "CC2500 022f"}, {"CC2500 006f", "CC2500 022f"}, {"CC2500 002f", "CC2500 026f"}},
        {2, {"CC2500 002f", "CC2500 022f"}, {"CC2500 002f", "CC2500 026f"}, {"CC2500 006f", "CC2500 022f"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.config);
        Transmitter.module_config[MODULE_CC2500] = c.config;
        EXPECT_EQ(run([] { CC2500_SetTxRxMode(RADIO_MODE_OFF); }), c.off);
        EXPECT_EQ(run([] { CC2500_SetTxRxMode(RADIO_MODE_TX); }), c.tx);
        EXPECT_EQ(run([] { CC2500_SetTxRxMode(RADIO_MODE_RX); }), c.rx);
    }
}

TEST_F(Cc2500, PowerTable) {
    const uint8_t expected[] = {0x60, 0xA0, 0x46, 0x57, 0x97, 0xE7, 0xFE, 0xFF, 0xFF, 0xFF};
    // Paired by position with the expected bytes. Index 7 already gives 0xFF, and 9 and 1000 give
    // it too, so a large index ends on the strongest entry instead of reading past the table.
    const unsigned index[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 1000};
    for (unsigned i = 0; i < std::size(index); i++) {
        char want[16];
        snprintf(want, sizeof want, "CC2500 3e%02x", expected[i]);
        EXPECT_EQ(run([&] { CC2500_SetPower(index[i]); }), V{want}) << "index " << index[i];
    }
}

// Called for each byte clocked, with the count so far: the header byte gets 0 and later bytes get
// the value. It is read through the pointer each time, so the pointed-to variable must outlive the
// responder's use.
uint8_t constant_chip(void *value, int, uint8_t, const uint8_t *, unsigned count, bool) {
    return count >= 2 ? *static_cast<uint8_t *>(value) : 0;
}

TEST_F(Cc2500, ResetSequenceAndPresence) {
    // Starts at a value that differs from both results checked here, so a reset that never
    // assigned it would show.
    int r = -1;
    EXPECT_EQ(run([&] { r = CC2500_Reset(); }),
              (V{"CC2500 30", "wait 1000", "CC2500 002f", "CC2500 022f", "CC2500 8e00"}));
    EXPECT_EQ(r, 1);

    // Where the hardware asks the chip, FREQ1's reset value decides: the chip model has it.
    RADIO_SetPresence(MODULE_CC2500, RADIO_CHIP_AS_READ);
    EXPECT_EQ(CC2500_Reset(), 1);
    // One bit away from the 0xC4 that the chip model returns, which is enough for the reset to
    // report the chip missing.
    uint8_t freq1 = 0xC5;
    RADIO_SetResponder(constant_chip, &freq1);
    EXPECT_EQ(CC2500_Reset(), 0);
}

} // namespace
