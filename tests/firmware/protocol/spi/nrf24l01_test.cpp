// The NRF24L01 driver against the exact bytes it clocks out on its chip select, and the module
// switch configurations that work its chip-enable line.
#include "spi_capture.h"

#include "firmware/protocol/spi/nrf24l01.h"
#include "firmware/protocol/spi/spi.h"
#include "firmware/target.h"

namespace {

using Nrf = SpiCapture;
using V = std::vector<std::string>;

const uint8_t ADDR[5] = {0x66, 0x88, 0x68, 0x68, 0x68};

TEST_F(Nrf, OperationsClockOutTheirCommandSequences) {
    uint8_t buf[5];
    // Register writes send 0x20 plus the number and reads send the number alone, both cut to five
    // bits: 0x25 becomes 5 and sends 25, 0x37 becomes 17. Reads clock out ff as filler, unlike the
    // zeros of the other radio drivers.
    const SpiCase cases[] = {
        {"write register", [] { NRF24L01_WriteReg(0x05, 0x20); }, {"NRF24L01 2520"}},
        {"write register number is cut to 5 bits", [] { NRF24L01_WriteReg(0x25, 0x20); }, {"NRF24L01 2520"}},
        {"read register", [] { NRF24L01_ReadReg(0x37); }, {"NRF24L01 17ff"}},
        {"write multi", [] { NRF24L01_WriteRegisterMulti(0x10, ADDR, 5); }, {"NRF24L01 306688686868"}},
        {"read multi", [&] { NRF24L01_ReadRegisterMulti(0x0A, buf, 3); }, {"NRF24L01 0affffff"}},
        {"payload", [] { NRF24L01_WritePayload(ADDR, 2); }, {"NRF24L01 a06688"}},
        {"read payload", [&] { NRF24L01_ReadPayload(buf, 2); }, {"NRF24L01 61ffff"}},
        {"flush tx", [] { NRF24L01_FlushTx(); }, {"NRF24L01 e1"}},
        {"flush rx", [] { NRF24L01_FlushRx(); }, {"NRF24L01 e2"}},
        {"status", [] { NRF24L01_GetStatus(); }, {"NRF24L01 ff"}},
        {"dynamic payload size", [] { NRF24L01_GetDynamicPayloadSize(); }, {"NRF24L01 60ff"}},
        {"activate", [] { NRF24L01_Activate(0x73); }, {"NRF24L01 5073"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.op), c.expected);
    }
}

// A chip whose status register reads `status`; other bytes echo.
uint8_t status_chip(void *status, int, uint8_t, const uint8_t *sent, unsigned count, bool) {
    // count includes the byte being clocked, so 1 means the command byte, during which this chip
    // shifts out its status. Later bytes return what was just sent.
    return count == 1 ? *static_cast<uint8_t *>(status) : sent[count - 1];
}

TEST_F(Nrf, WritesReturnTheStatusClockedInWithTheCommand) {
    uint8_t status = 0x2E;
    RADIO_SetResponder(status_chip, &status);
    EXPECT_EQ(NRF24L01_WriteReg(0x07, 0x70), 0x2E);
    EXPECT_EQ(NRF24L01_WritePayload(ADDR, 5), 0x2E);
    EXPECT_EQ(NRF24L01_FlushTx(), 0x2E);
    EXPECT_EQ(NRF24L01_GetStatus(), 0x2E);
    // The filler ff comes back as an echo. A result of 0x2E here would mean the driver had kept
    // the status byte instead of the register's value.
    EXPECT_EQ(NRF24L01_ReadReg(0x07), 0xFF) << "a read keeps the byte after the command";
}

TEST_F(Nrf, BitrateAndPowerShareTheRfSetupCopy) {
    struct Case {
        const char *name;
        std::function<void()> ops;
        uint8_t rf_setup;
    };
    // The copy starts at 0x0F. Rate uses bits 0x20 and 0x08, and power puts a level from 0 to 3 in
    // bits 0x06 without touching the rate. After 250 kbps, power 7 is level 3, giving 0x20 | 0x06
    // | 0x01 = 0x27, and power 4 is level 1, giving 0x23. Power 8 falls to level 0 and does not
    // stay at the maximum.
    const Case cases[] = {
        {"250 kbps then power 7", [] { NRF24L01_SetBitrate(NRF24L01_BR_250K), NRF24L01_SetPower(7); }, 0x27},
        {"250 kbps then power 4", [] { NRF24L01_SetBitrate(NRF24L01_BR_250K), NRF24L01_SetPower(4); }, 0x23},
        {"1 Mbps", [] { NRF24L01_SetBitrate(NRF24L01_BR_1M); }, 0x07},
        {"2 Mbps after 250 kbps",
         [] { NRF24L01_SetBitrate(NRF24L01_BR_250K), NRF24L01_SetBitrate(NRF24L01_BR_2M); }, 0x0F},
        {"power 0", [] { NRF24L01_SetPower(0); }, 0x09},
        {"power 2", [] { NRF24L01_SetPower(2); }, 0x09},
        {"power 3", [] { NRF24L01_SetPower(3); }, 0x0B},
        {"power 5", [] { NRF24L01_SetPower(5); }, 0x0D},
        {"power 6", [] { NRF24L01_SetPower(6); }, 0x0F},
        {"power 8 is level 0", [] { NRF24L01_SetPower(8); }, 0x09},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the copy back to its starting value, otherwise each case would build on the rate
        // and power left by the one before.
        NRF24L01_Initialize();
        EXPECT_EQ(run([] {}), V{}) << "initialising writes nothing";
        const V out = run(c.ops);
        // Stops the case here when nothing was written, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(out.empty());
        char last[24];
        snprintf(last, sizeof last, "NRF24L01 26%02x", c.rf_setup);
        // Some cases write the register twice, so only the final write is compared, and then the
        // driver's copy must agree with it.
        EXPECT_EQ(out.back(), last);
        EXPECT_EQ(NRF24L01_RfSetup(), c.rf_setup);
    }
}

TEST_F(Nrf, InitializeTurnsXn297ScramblingOn) {
    // Cleared first so that the true checked below can only come from the initialisation.
    xn297_scramble_enabled = false;
    NRF24L01_Initialize();
    EXPECT_TRUE(xn297_scramble_enabled);
    // This is the starting copy that the bitrate and power cases build on.
    EXPECT_EQ(NRF24L01_RfSetup(), 0x0F);
}

TEST_F(Nrf, SetTxRxModeWorksChipEnableThroughTheModuleSwitch) {
    // Without a switch, chip enable low does nothing and high still configures the lines.
    EXPECT_EQ(run([] { NRF24L01_SetTxRxMode(RADIO_MODE_TX); }),
              (V{"NRF24L01 2770", "NRF24L01 200e", "wait 130", "switch 0f 0f"}));
    EXPECT_EQ(run([] { NRF24L01_SetTxRxMode(RADIO_MODE_RX); }),
              (V{"NRF24L01 2770", "NRF24L01 200f", "wait 130", "switch 0f 0f"}));
    EXPECT_EQ(run([] { NRF24L01_SetTxRxMode(RADIO_MODE_OFF); }), (V{"NRF24L01 2008"}));

    // With the switch fitted: low selects the module alone, high adds its chip-enable line.
    Transmitter.module_enable[MODULE_MULTIMOD] = {SWITCH_PORT, 0x01};
    // These masks show up in the switch lines: the select bit 0x08 is cleared in the second byte,
    // 0f to 07, and chip enable adds 0x40 to both, giving 4f 47.
    RADIO_SetPinConfig(MODULE_NRF24L01, PIN_SELECT, 0x08);
    RADIO_SetPinConfig(MODULE_NRF24L01, PIN_CHIP_ENABLE, 0x40);
    // Chip enable goes low before the registers change and high only after the 130 wait, so the
    // radio is not active while its mode is being set. Transmit and receive differ only in bit
    // 0x01 of the configuration, 0e against 0f.
    EXPECT_EQ(run([] { NRF24L01_SetTxRxMode(RADIO_MODE_TX); }),
              (V{"switch 0f 07", "NRF24L01 2770", "NRF24L01 200e", "wait 130", "switch 4f 47"}));
    // Switching off powers the chip down first and lowers chip enable afterwards, the reverse of
    // how the other modes begin.
    EXPECT_EQ(run([] { NRF24L01_SetTxRxMode(RADIO_MODE_OFF); }), (V{"NRF24L01 2008", "switch 0f 07"}));
}

TEST_F(Nrf, ResetFlushesReadsTheStatusAndSwitchesOff) {
    int r = 0;
    // Both FIFOs are emptied before the status is read, once by the bare ff command and once as
    // register 07. The last write is the same one that mode off makes, with no switch line because
    // no switch is configured here.
    EXPECT_EQ(run([&] { r = NRF24L01_Reset(); }),
              (V{"NRF24L01 e1", "NRF24L01 e2", "NRF24L01 ff", "NRF24L01 07ff", "NRF24L01 2008"}));
    EXPECT_EQ(r, 1);
}

} // namespace
