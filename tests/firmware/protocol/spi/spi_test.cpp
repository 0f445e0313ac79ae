// Chip-select framing and the module switch shared by the radio chip drivers.
#include "spi_capture.h"

#include "firmware/protocol/spi/spi.h"
#include "firmware/target.h"

namespace {

using Spi = SpiCapture;
using V = std::vector<std::string>;

TEST_F(Spi, ChipSelectFramesOneTransactionPerModule) {
    const V out = run([] {
        for (int m : {MODULE_CYRF6936, MODULE_A7105, MODULE_CC2500, MODULE_NRF24L01}) {
            PROTO_CS_LO(m);
            // The first byte tells the modules apart: MODULE_CYRF6936 is 0 and sends 10,
            // MODULE_NRF24L01 is 3 and sends 13.
            PROTOSPI_xfer(static_cast<uint8_t>(0x10 + m));
            PROTOSPI_xfer(0x55);
            PROTO_CS_HI(m);
        }
        // The switch and "no module" have no chip select.
        PROTO_CS_LO(MODULE_MULTIMOD);
        // With no chip selected this byte belongs to no transaction, so 99 must not turn up in the
        // output.
        PROTOSPI_xfer(0x99);
        PROTO_CS_HI(MODULE_MULTIMOD);
        PROTO_CS_LO(MODULE_NONE);
        PROTO_CS_HI(MODULE_NONE);
    });
    EXPECT_EQ(out, (V{"CYRF6936 1055", "A7105 1155", "CC2500 1255", "NRF24L01 1355"}));
}

TEST_F(Spi, SwitchSelectNeedsTheSwitch) {
    RADIO_SetPinConfig(MODULE_CC2500, PIN_SELECT, 0x04);
    // Starts at -1 so that the 0 for a missing switch can only come from the call.
    int r = -1;
    EXPECT_EQ(run([&] { r = PROTO_SwitchSelect(MODULE_CC2500); }), V{});
    EXPECT_EQ(r, 0);

    // An entry for MODULE_MULTIMOD is what makes the switch count as fitted. The second
    // configuration byte is the first with the select pin 0x04 low: 0x0F & ~0x04 = 0x0B.
    Transmitter.module_enable[MODULE_MULTIMOD] = {0xAAAAAAAA, 0x10};
    EXPECT_EQ(run([&] { r = PROTO_SwitchSelect(MODULE_CC2500); }), V{"switch 0f 0b"});
    EXPECT_EQ(r, 1);
}

TEST_F(Spi, OnSwitchNeedsTheSwitchAndASwitchPin) {
    Transmitter.module_enable[MODULE_A7105] = {SWITCH_PORT, 0x02};
    EXPECT_FALSE(PROTO_OnSwitch(MODULE_A7105)) << "no switch fitted";
    Transmitter.module_enable[MODULE_MULTIMOD] = {0xAAAAAAAA, 0x10};
    EXPECT_TRUE(PROTO_OnSwitch(MODULE_A7105));
    EXPECT_FALSE(PROTO_OnSwitch(MODULE_CC2500)) << "module absent";
    // This module has an entry, but its port is not SWITCH_PORT, so its select stays an ordinary
    // pin.
    Transmitter.module_enable[MODULE_CC2500] = {0xBBBBBBBB, 0x02};
    EXPECT_FALSE(PROTO_OnSwitch(MODULE_CC2500)) << "an ordinary pin";
    EXPECT_FALSE(PROTO_OnSwitch(MODULE_NONE));

    // A select through the switch still frames the transaction.
    EXPECT_EQ(run([] {
                  PROTO_CS_LO(MODULE_A7105);
                  PROTOSPI_xfer(0x90);
                  PROTO_CS_HI(MODULE_A7105);
              }),
              V{"A7105 90"});
}

} // namespace
