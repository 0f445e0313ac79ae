// The CYRF6936 driver: the chip's SPI commands and registers with their field values, and the
// operations the protocols call.
#pragma once
#include <cstdint>

namespace cyrf6936 {
// SPI address byte: bit 7 direction (1 = write), bit 6 auto-increment, bits 5-0 the register.
constexpr uint8_t SPI_WRITE = 0x80;
constexpr uint8_t SPI_INC = 0x40;
constexpr uint8_t SPI_ADDR_MASK = 0x3F;

// Registers.
enum Reg : uint8_t {
    CHANNEL_ADR = 0x00,
    TX_LENGTH_ADR = 0x01,
    TX_CTRL_ADR = 0x02,
    TX_CFG_ADR = 0x03,
    TX_IRQ_STATUS_ADR = 0x04,
    RX_CTRL_ADR = 0x05,
    RX_CFG_ADR = 0x06,
    RX_IRQ_STATUS_ADR = 0x07,
    RX_STATUS_ADR = 0x08,
    RX_COUNT_ADR = 0x09,
    RX_LENGTH_ADR = 0x0A,
    PWR_CTRL_ADR = 0x0B,
    XTAL_CTRL_ADR = 0x0C,
    IO_CFG_ADR = 0x0D,
    GPIO_CTRL_ADR = 0x0E,
    XACT_CFG_ADR = 0x0F,
    FRAMING_CFG_ADR = 0x10,
    DATA32_THOLD_ADR = 0x11,
    DATA64_THOLD_ADR = 0x12,
    RSSI_ADR = 0x13,
    EOP_CTRL_ADR = 0x14,
    CRC_SEED_LSB_ADR = 0x15,
    CRC_SEED_MSB_ADR = 0x16,
    TX_CRC_LSB_ADR = 0x17,
    TX_CRC_MSB_ADR = 0x18,
    RX_CRC_LSB_ADR = 0x19,
    RX_CRC_MSB_ADR = 0x1A,
    TX_OFFSET_LSB_ADR = 0x1B,
    TX_OFFSET_MSB_ADR = 0x1C,
    MODE_OVERRIDE_ADR = 0x1D,
    RX_OVERRIDE_ADR = 0x1E,
    TX_OVERRIDE_ADR = 0x1F,
    TX_BUFFER_ADR = 0x20,
    RX_BUFFER_ADR = 0x21,
    SOP_CODE_ADR = 0x22,
    DATA_CODE_ADR = 0x23,
    PREAMBLE_ADR = 0x24,
    MFG_ID_ADR = 0x25,
    XTAL_CFG_ADR = 0x26,
    CLK_OFFSET_ADR = 0x27,
    CLK_EN_ADR = 0x28,
    RX_ABORT_ADR = 0x29,
    AUTO_CAL_TIME_ADR = 0x32,
    AUTO_CAL_OFFSET_ADR = 0x35,
    ANALOG_CTRL_ADR = 0x39,
};

// TX_CTRL
constexpr uint8_t TX_GO = 0x80;  // start transmission
constexpr uint8_t TX_CLR = 0x40; // clear the transmit buffer
// TX_CFG: bits 2-0 PA_SETTING, the eight power steps
constexpr uint8_t PA_SETTING_MASK = 0x07;
// RX_CTRL
constexpr uint8_t RX_GO = 0x80; // start receiving
// XTAL_CTRL: bits 7-6 XOUT_FN
constexpr uint8_t XOUT_FN_GPIO = 0xC0; // the XOUT pin is a general-purpose output
// IO_CFG
constexpr uint8_t IRQ_POL = 0x40;    // IRQ pin active high
constexpr uint8_t PACTL_GPIO = 0x04; // the PACTL pin is a general-purpose output
// GPIO_CTRL: output levels of the pins set up as general-purpose outputs
constexpr uint8_t XOUT_OP = 0x80;
constexpr uint8_t PACTL_OP = 0x20;
// XACT_CFG: FRC_END forces the END_STATE (bits 4-2) at once
constexpr uint8_t FRC_END = 0x20;
constexpr uint8_t END_STATE_MASK = 0x1C;
constexpr uint8_t END_STATE_SLEEP = 0x00;
constexpr uint8_t END_STATE_IDLE = 0x04;
constexpr uint8_t END_STATE_TXSYNTH = 0x08;
constexpr uint8_t END_STATE_RXSYNTH = 0x0C;
constexpr uint8_t END_STATE_RX = 0x10;
// RSSI: bit 7 SOP (the value was latched at a start of packet), bits 4-0 the strength
constexpr uint8_t RSSI_SOP = 0x80;
constexpr uint8_t RSSI_LVL_MASK = 0x1F;
// MODE_OVERRIDE
constexpr uint8_t RST = 0x01; // software reset
// FRAMING_CFG after a reset: the presence check
constexpr uint8_t FRAMING_CFG_RESET = 0xA5;
// MFG_ID: 0xFF powers the id fuses for reading, 0x00 off again
constexpr uint8_t MFG_ID_ON = 0xFF;
constexpr uint8_t MFG_ID_OFF = 0x00;
constexpr unsigned MFG_ID_LEN = 6;
constexpr unsigned SOP_CODE_LEN = 8;
constexpr unsigned PACKET_LEN = 16;
constexpr unsigned RF_CHANNELS = 80; // channels 0..79 (1 MHz steps from 2400 MHz)
} // namespace cyrf6936

void CYRF_WriteRegister(uint8_t reg, uint8_t value);
uint8_t CYRF_ReadRegister(uint8_t reg);
void CYRF_WriteRegisterMulti(uint8_t reg, const uint8_t *data, uint8_t length);
void CYRF_ReadRegisterMulti(uint8_t reg, uint8_t *data, uint8_t length);

void CYRF_ConfigRFChannel(uint8_t ch);
void CYRF_SetPower(uint8_t power);
void CYRF_ConfigCRCSeed(uint16_t seed);
void CYRF_ConfigSOPCode(const uint8_t *code);
void CYRF_ConfigDataCode(const uint8_t *code, uint8_t length);
void CYRF_WritePreamble(uint32_t preamble);
void CYRF_StartReceive();
void CYRF_WriteDataPacketLen(const uint8_t *data, uint8_t length);
void CYRF_WriteDataPacket(const uint8_t *data);
void CYRF_ReadDataPacketLen(uint8_t *data, uint8_t length);
uint8_t CYRF_ReadRSSI(bool dummy_read);
void CYRF_SetTxRxMode(unsigned mode);
void CYRF_GetMfgData(uint8_t *data);
// Fills list[0..count-1] with the quietest channels between min and max - 1 (min at least 4, max
// at most 80), each pick keeping `spacing` channels away from the earlier ones. Ends in transmit
// mode.
void CYRF_FindBestChannels(uint8_t *list, uint8_t count, uint8_t spacing, uint8_t min, uint8_t max);
// Resets the chip; 1 when it answers, 0 when it does not.
int CYRF_Reset();
// Whether this transmitter variant has the high-power radio.
bool CYRF_MaxPower();
