// The desktop's radio chip models, driven through the firmware's own drivers: what each chip
// shows after a transmission, registers read back, and nothing received unless queued.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulator/chips.h"
#include "emulator/host.h"
#include "firmware/config/tx.h"
#include "firmware/protocol/spi/a7105.h"
#include "firmware/protocol/spi/cc2500.h"
#include "firmware/protocol/spi/cyrf6936.h"
#include "firmware/protocol/spi/nrf24l01.h"
#include "firmware/protocol/spi/spi.h"
#include "firmware/target.h"

namespace {

class Chips : public ::testing::Test {
  protected:
    void SetUp() override {
        memset(&Transmitter, 0, sizeof Transmitter);
        HOST_Install(&front_end);
        CHIPS_PowerOn();
    }
    static uint32_t now() { return 0; }
    static void usleep(uint32_t) {}
    static inline const HostFrontEnd front_end = {.now_ms = now, .usleep = usleep};
};

const uint8_t PACKET[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST_F(Chips, CyrfReportsTransmitDoneAndReceivesOnlyWhatIsQueued) {
    using namespace cyrf6936;
    CYRF_WriteRegister(TX_CFG_ADR, 0x2D);
    EXPECT_EQ(CYRF_ReadRegister(TX_CFG_ADR), 0x2D);
    EXPECT_EQ(CYRF_ReadRegister(TX_IRQ_STATUS_ADR) & TXC_IRQ, 0) << "nothing sent yet";

    CYRF_WriteDataPacket(PACKET);
    EXPECT_EQ(CYRF_ReadRegister(TX_IRQ_STATUS_ADR), TXB15_IRQ | TXB8_IRQ | TXB0_IRQ | TXC_IRQ);
    EXPECT_EQ(CYRF_ReadRegister(TX_IRQ_STATUS_ADR) & (TXC_IRQ | TXE_IRQ), 0) << "TXC clears as it is read";
    EXPECT_EQ(CYRF_ReadRegister(TX_CTRL_ADR) & TX_GO, 0) << "TX_GO clears itself";

    // A receiver with nothing queued keeps receiving and reports nothing.
    CYRF_SetTxRxMode(RADIO_MODE_RX);
    CYRF_StartReceive();
    EXPECT_EQ(CYRF_ReadRegister(RX_IRQ_STATUS_ADR), 0);
    EXPECT_TRUE(CYRF_ReadRegister(RX_CTRL_ADR) & RX_GO);

    // A packet queued while it receives arrives at the next access and ends the reception.
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_CYRF6936, PACKET, 5));
    EXPECT_EQ(CYRF_ReadRegister(RX_IRQ_STATUS_ADR), RXC_IRQ | RXB1_IRQ);
    EXPECT_EQ(CYRF_ReadRegister(RX_CTRL_ADR) & RX_GO, 0);
    EXPECT_EQ(CYRF_ReadRegister(RX_COUNT_ADR), 5);
    uint8_t got[5] = {};
    CYRF_ReadDataPacketLen(got, 5);
    EXPECT_EQ(0, memcmp(got, PACKET, 5));
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u);

    // Forcing an end state stops the receiver before a queued packet can arrive.
    CYRF_StartReceive();
    CYRF_SetTxRxMode(RADIO_MODE_TX);
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_CYRF6936, PACKET, 16));
    EXPECT_EQ(CYRF_ReadRegister(RX_IRQ_STATUS_ADR) & RXC_IRQ, 0);
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 1u);
}

TEST_F(Chips, CyrfResetRestoresPowerOnValuesAndTheSurroundingsShowInReads) {
    using namespace cyrf6936;
    CYRF_WriteRegister(FRAMING_CFG_ADR, 0xA4);
    CYRF_WriteRegister(CHANNEL_ADR, 7);
    EXPECT_EQ(CYRF_Reset(), 1);
    EXPECT_EQ(CYRF_ReadRegister(FRAMING_CFG_ADR), FRAMING_CFG_RESET);
    EXPECT_EQ(CYRF_ReadRegister(CHANNEL_ADR), 0);

    const uint8_t id[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    CHIPS_SetCyrfMfgId(id);
    uint8_t got[6] = {};
    CYRF_GetMfgData(got);
    EXPECT_EQ(0, memcmp(got, id, 6));
    CYRF_ReadRegisterMulti(MFG_ID_ADR, got, 6);
    EXPECT_EQ(got[0], 0) << "the id fuses are off again";

    CHIPS_SetCyrfNoise(40, 0x9B);
    CYRF_ConfigRFChannel(40);
    EXPECT_EQ(CYRF_ReadRSSI(false), 0x1B);
    CYRF_ConfigRFChannel(41);
    EXPECT_EQ(CYRF_ReadRSSI(false), CHIPS_CYRF_NOISE_FLOOR) << "a channel nobody set is at the floor";
    CHIPS_ClearCyrfNoise();
    CYRF_ConfigRFChannel(40);
    EXPECT_EQ(CYRF_ReadRSSI(false), CHIPS_CYRF_NOISE_FLOOR);
}

TEST_F(Chips, A7105EndsTheTransmitWithTrerClearAndReceivesOnlyWhatIsQueued) {
    using namespace a7105;
    A7105_WriteReg(RX, 0x62);
    EXPECT_EQ(A7105_ReadReg(RX), 0x62);
    A7105_WriteData(PACKET, 8, 30);
    EXPECT_EQ(A7105_ReadReg(PLL_I), 30);
    const uint8_t mode = A7105_ReadReg(MODE);
    EXPECT_EQ(mode & TRER, 0);
    EXPECT_TRUE(mode & TRSR) << "the last operation was a transmit";

    A7105_Strobe(STROBE_RX);
    EXPECT_EQ(A7105_ReadReg(MODE) & (TRER | TRSR), TRER) << "still receiving: nothing arrived";
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_A7105, PACKET + 4, 3));
    EXPECT_EQ(A7105_ReadReg(MODE) & (TRER | CRCF), 0);
    uint8_t got[3] = {};
    A7105_ReadData(got, 3);
    EXPECT_EQ(std::vector<int>(got, got + 3), (std::vector<int>{5, 6, 7}));

    // Standby ends the reception: a packet queued then waits for the next one.
    A7105_Strobe(STROBE_RX);
    A7105_Strobe(STROBE_STANDBY);
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_A7105, PACKET, 3));
    EXPECT_EQ(A7105_ReadReg(MODE) & TRER, 0);
    EXPECT_EQ(CHIPS_Queued(MODULE_A7105), 1u);
}

// A packet received in a listening window and still unread shows after the next transmit as MODE
// 0x1B, until the first FIFO read; a new reception starts with an empty FIFO.
TEST_F(Chips, A7105ShowsAnUnreadReceivedPacketAfterTheNextTransmit) {
    using namespace a7105;
    A7105_Strobe(STROBE_RX);
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_A7105, PACKET, 4));
    A7105_WriteData(PACKET + 4, 4, 13);
    EXPECT_EQ(A7105_ReadReg(MODE), 0x1B);
    uint8_t got[5] = {};
    A7105_ReadData(got, 5);
    EXPECT_EQ(std::vector<int>(got, got + 5), (std::vector<int>{1, 2, 3, 4, 0}))
        << "the received packet, not the one sent; 0 past its end";
    EXPECT_NE(A7105_ReadReg(MODE), 0x1B) << "read";

    A7105_Strobe(STROBE_RX); // nothing queued: nothing arrives, and the old packet is gone
    A7105_WriteData(PACKET, 4, 13);
    EXPECT_NE(A7105_ReadReg(MODE), 0x1B);
    A7105_ReadData(got, 1);
    EXPECT_EQ(got[0], 0);
}

// A calibration asked for in CALC has ended by the next read and passed: the set-ups that wait
// for it go on, and the failure flags read clear even where the written value has that bit set.
TEST_F(Chips, A7105CalibrationsEndAtOnceAndPass) {
    using namespace a7105;
    const struct {
        uint8_t reg, written, fail;
    } results[] = {{IF_CALIB_I, 0x1F, FBCF}, {VCO_CURCAL, 0x13, VCCF}, {VCO_SBCAL_I, 0x0F, VBCF}};
    for (const auto &r : results) {
        A7105_WriteReg(r.reg, r.written);
        EXPECT_EQ(A7105_ReadReg(r.reg), r.written & ~r.fail) << int{r.reg};
    }
    for (const uint8_t what : {uint8_t{FBC}, uint8_t{VBC}, uint8_t{VCC}, uint8_t{FBC | VBC | VCC}}) {
        A7105_WriteReg(CALC, what);
        EXPECT_EQ(A7105_ReadReg(CALC), 0) << int{what};
        A7105_WriteReg(CALC, what);
        EXPECT_TRUE(A7105_WaitCalibration(CALIBRATION_TIMEOUT_MS));
    }
}

// CC2500 reads of a status register, with the status byte each header byte clocks out.
uint8_t cc2500_status(uint8_t reg, uint8_t *status = nullptr) {
    PROTO_CS_LO(MODULE_CC2500);
    const uint8_t s = PROTOSPI_xfer(cc2500::READ_BURST | reg);
    const uint8_t v = PROTOSPI_xfer(0);
    PROTO_CS_HI(MODULE_CC2500);
    if (status) *status = s;
    return v;
}

TEST_F(Chips, Cc2500ReturnsToIdleAfterATransmitAndReceivesOnlyWhatIsQueued) {
    using namespace cc2500;
    CC2500_WriteReg(CHANNR, 0x42);
    EXPECT_EQ(CC2500_ReadReg(CHANNR), 0x42);
    EXPECT_EQ(cc2500_status(PARTNUM), PARTNUM_CC2500);

    CC2500_WriteData(PACKET, 10);
    uint8_t status = 0xFF;
    EXPECT_EQ(cc2500_status(MARCSTATE, &status), MARCSTATE_IDLE);
    EXPECT_EQ(status, STATE_IDLE | 0) << "ready, idle, receive FIFO empty";
    EXPECT_EQ(cc2500_status(TXBYTES), 0);
    // The status byte of a write counts the free transmit FIFO bytes (at most 15).
    PROTO_CS_LO(MODULE_CC2500);
    EXPECT_EQ(PROTOSPI_xfer(WRITE_BURST | FIFO), STATE_IDLE | 15);
    PROTO_CS_HI(MODULE_CC2500);

    // With MCSM1 asking for the synthesizer after a transmit, that is where it goes.
    CC2500_WriteReg(MCSM1, 0x31);
    CC2500_WriteData(PACKET, 4);
    EXPECT_EQ(cc2500_status(MARCSTATE), MARCSTATE_FSTXON);
    CC2500_Strobe(SIDLE);
    // A transmit with an empty FIFO underflows until the FIFO is flushed.
    CC2500_Strobe(STX);
    EXPECT_EQ(cc2500_status(MARCSTATE), MARCSTATE_TXFIFO_UNDERFLOW);
    CC2500_Strobe(SFTX);
    EXPECT_EQ(cc2500_status(MARCSTATE), MARCSTATE_IDLE);

    CC2500_Strobe(SRX);
    EXPECT_EQ(cc2500_status(MARCSTATE), MARCSTATE_RX);
    EXPECT_EQ(cc2500_status(RXBYTES), 0) << "nothing arrived";
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_CC2500, PACKET, 6));
    EXPECT_EQ(cc2500_status(RXBYTES, &status), 6);
    EXPECT_EQ(status, STATE_IDLE | 6) << "back to idle as MCSM1 says, 6 bytes waiting";
    uint8_t got[6] = {};
    CC2500_ReadData(got, 6);
    EXPECT_EQ(0, memcmp(got, PACKET, 6));
    EXPECT_EQ(cc2500_status(RXBYTES), 0);
}

// A calibration from idle writes the synthesizer's results for the frequency of FREQ and CHANNR
// into FSCAL3..1 and keeps their configuration bits; written results read back as written.
TEST_F(Chips, Cc2500CalibrationWritesItsResultsPerChannel) {
    using namespace cc2500;
    // 2399.999 MHz, channels 249.94 kHz apart (CHANSPC_E 3, CHANSPC_M 59).
    const uint8_t setup[][2] = {{FREQ2, 0x5C},   {FREQ1, 0x4E},  {FREQ0, 0xC4},  {MDMCFG1, 0x23},
                                {MDMCFG0, 0x3B}, {FSCAL3, 0xEA}, {FSCAL2, 0x0A}, {FSCAL1, 0x11}};
    for (const auto &r : setup)
        CC2500_WriteReg(r[0], r[1]);
    struct Case {
        uint8_t channel, fscal3, fscal2, fscal1;
    } cases[] = {
        {16, 0xE8, 0x0A, 0x2F},  // 2404.0 MHz: capacitors 48 - 1, currents 8 and 10
        {190, 0xE9, 0x0B, 0x19}, // 2447.5 MHz: 48 - 23, 8 + 1, 10 + 1
        {0, 0xE8, 0x0A, 0x30},   // just below 2400 MHz
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.channel});
        CC2500_WriteReg(CHANNR, c.channel);
        CC2500_Strobe(SCAL);
        uint8_t got[3];
        CC2500_ReadRegisterMulti(FSCAL3, got, 3);
        EXPECT_EQ(got[0], c.fscal3);
        EXPECT_EQ(got[1], c.fscal2);
        EXPECT_EQ(got[2], c.fscal1);
        EXPECT_EQ(cc2500_status(MARCSTATE), MARCSTATE_IDLE);
    }
    // Saved results written back stay until the next calibration.
    const uint8_t saved[3] = {0xE3, 0x2B, 0x05};
    CC2500_WriteRegisterMulti(FSCAL3, saved, 3);
    uint8_t got[3];
    CC2500_ReadRegisterMulti(FSCAL3, got, 3);
    EXPECT_EQ(0, memcmp(got, saved, 3));
    // Without the charge-pump calibration FSCAL3 keeps its value; VCO_CORE_H_EN stays set.
    CC2500_WriteReg(FSCAL3, 0xC5);
    CC2500_WriteReg(CHANNR, 16);
    CC2500_Strobe(SCAL);
    CC2500_ReadRegisterMulti(FSCAL3, got, 3);
    EXPECT_EQ(got[0], 0xC5);
    EXPECT_EQ(got[1], 0x2A);
    EXPECT_EQ(got[2], 0x2F);
    // Strobed while receiving, it calibrates nothing.
    CC2500_WriteReg(FSCAL1, 0x05);
    CC2500_Strobe(SRX);
    CC2500_Strobe(SCAL);
    EXPECT_EQ(CC2500_ReadReg(FSCAL1), 0x05);
}

TEST_F(Chips, Nrf24l01SetsTxDsWithNothingPendingAndReceivesOnlyWhatIsQueued) {
    using namespace nrf24l01;
    EXPECT_EQ(NRF24L01_GetStatus(), 0x0E) << "the power-on status";
    NRF24L01_WriteReg(RF_CH, 0x33);
    EXPECT_EQ(NRF24L01_ReadReg(RF_CH), 0x33);
    const uint8_t addr[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    uint8_t got[5] = {};
    NRF24L01_WriteRegisterMulti(TX_ADDR, addr, 5);
    NRF24L01_ReadRegisterMulti(TX_ADDR, got, 5);
    EXPECT_EQ(0, memcmp(got, addr, 5));

    NRF24L01_WriteReg(EN_AA, 0);
    NRF24L01_SetTxRxMode(RADIO_MODE_TX);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(PACKET, 16);
    EXPECT_EQ(NRF24L01_GetStatus(), TX_DS | RX_P_NO_EMPTY);
    EXPECT_EQ(NRF24L01_ReadReg(FIFO_STATUS), TX_EMPTY | RX_EMPTY);
    NRF24L01_WriteReg(STATUS, TX_DS);
    EXPECT_EQ(NRF24L01_ReadReg(STATUS), RX_P_NO_EMPTY) << "TX_DS clears where 1 is written";

    // With acknowledgements asked for, nothing answers: MAX_RT, and the payload stays.
    NRF24L01_WriteReg(EN_AA, ENAA_P0);
    NRF24L01_WritePayload(PACKET, 4);
    EXPECT_EQ(NRF24L01_GetStatus(), MAX_RT | RX_P_NO_EMPTY);
    EXPECT_EQ(NRF24L01_ReadReg(FIFO_STATUS) & TX_EMPTY, 0);
    NRF24L01_FlushTx();
    EXPECT_TRUE(NRF24L01_ReadReg(FIFO_STATUS) & TX_EMPTY);

    // A receiver gets nothing until a packet is queued.
    NRF24L01_SetTxRxMode(RADIO_MODE_RX);
    EXPECT_EQ(NRF24L01_GetStatus() & RX_DR, 0);
    EXPECT_TRUE(NRF24L01_ReadReg(FIFO_STATUS) & RX_EMPTY);
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_NRF24L01, PACKET + 8, 4));
    EXPECT_EQ(NRF24L01_GetStatus() & (RX_DR | RX_P_NO_EMPTY), RX_DR | RX_P_NO_PIPE0);
    EXPECT_EQ(NRF24L01_GetDynamicPayloadSize(), 4);
    uint8_t payload[4] = {};
    NRF24L01_ReadPayload(payload, 4);
    EXPECT_EQ(std::vector<int>(payload, payload + 4), (std::vector<int>{9, 10, 11, 12}));
    EXPECT_TRUE(NRF24L01_ReadReg(FIFO_STATUS) & RX_EMPTY);
}

TEST_F(Chips, QueueRefusesWhatNoChipCouldReceive) {
    uint8_t big[65] = {};
    EXPECT_FALSE(CHIPS_QueueReceived(MODULE_CYRF6936, big, 17));
    EXPECT_FALSE(CHIPS_QueueReceived(MODULE_NRF24L01, big, 33));
    EXPECT_FALSE(CHIPS_QueueReceived(MODULE_CC2500, big, 65));
    EXPECT_FALSE(CHIPS_QueueReceived(MODULE_A7105, big, 0));
    EXPECT_FALSE(CHIPS_QueueReceived(4, big, 1));
    for (size_t i = 0; i < CHIPS_QUEUE_DEPTH; i++)
        EXPECT_TRUE(CHIPS_QueueReceived(MODULE_A7105, big, 64));
    EXPECT_FALSE(CHIPS_QueueReceived(MODULE_A7105, big, 1)) << "the queue is full";
    EXPECT_EQ(CHIPS_Queued(MODULE_A7105), CHIPS_QUEUE_DEPTH);
}

} // namespace
