// The CYRF6936 driver: the chip's SPI commands and registers with their field values, and the
// operations the protocols call.
#pragma once
#include <cstdint>

#include "field.h"

namespace cyrf6936 {
// SPI address byte: bit 7 direction (1 = write), bit 6 auto-increment, bits 5-0 the register.
constexpr RegField SPI_WRITE = reg_bit(7);
constexpr RegField SPI_INC = reg_bit(6);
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

// Register fields, by register: value in place, bits, meaning.
// TX_CTRL
constexpr RegField TX_GO = reg_bit(7);  // start the transmission; clears itself when it starts
constexpr RegField TX_CLR = reg_bit(6); // empty the transmit buffer; clears itself
// TX_CFG
constexpr RegField DATA_CODE_LENGTH_64 = reg_bit(5); // 64-chip data codes (clear: 32)
constexpr RegField DATA_MODE_GFSK = reg_field(3, 2, 0);
constexpr RegField DATA_MODE_8DR = reg_field(3, 2, 1); // 8DR: 8 data bits per code
constexpr RegField DATA_MODE_DDR = reg_field(3, 2, 2);
constexpr RegField DATA_MODE_SDR = reg_field(3, 2, 3);
constexpr RegField PA_SETTING_MAX = reg_field(0, 3, 7); // PA_SETTING, the eight power steps
constexpr uint8_t PA_SETTING_MASK = PA_SETTING_MAX.mask;
// TX_IRQ_STATUS: TXC and TXE hold until the register is read; the buffer bits show its level
constexpr RegField OS_IRQ = reg_bit(7);     // the crystal oscillator is stable
constexpr RegField LV_IRQ = reg_bit(6);     // low supply voltage
constexpr RegField TXB15_IRQ = reg_bit(5);  // the transmit buffer holds 15 bytes or fewer
constexpr RegField TXB8_IRQ = reg_bit(4);   // 8 bytes or fewer
constexpr RegField TXB0_IRQ = reg_bit(3);   // empty
constexpr RegField TXBERR_IRQ = reg_bit(2); // buffer error
constexpr RegField TXC_IRQ = reg_bit(1);    // the transmission completed
constexpr RegField TXE_IRQ = reg_bit(0);    // the transmission ended in an error
// RX_CTRL
constexpr RegField RX_GO = reg_bit(7); // start receiving; clears itself when the reception ends
// RX_CFG
constexpr RegField AGC_EN = reg_bit(7);       // automatic gain control
constexpr RegField LNA = reg_bit(6);          // low-noise amplifier on
constexpr RegField ATT = reg_bit(5);          // receive attenuator on
constexpr RegField HILO = reg_bit(4);         // receive on the upper side frequency
constexpr RegField FAST_TURN_EN = reg_bit(3); // fast turnaround between transmit and receive
constexpr RegField RXOW_EN = reg_bit(1);      // a new packet may overwrite an unread one
constexpr RegField VLD_EN = reg_bit(0);       // mark the bytes received with their validity
// RX_IRQ_STATUS: RXC and RXE hold until the register is read; the buffer bits show its level
constexpr RegField RXOW_IRQ = reg_bit(7);   // the buffer was overwritten; writing it 1 clears it
constexpr RegField SOFDET_IRQ = reg_bit(6); // a start of packet was seen
constexpr RegField RXB16_IRQ = reg_bit(5);  // the receive buffer holds 16 bytes
constexpr RegField RXB8_IRQ = reg_bit(4);   // 8 bytes or more
constexpr RegField RXB1_IRQ = reg_bit(3);   // 1 byte or more
constexpr RegField RXBERR_IRQ = reg_bit(2); // buffer error
constexpr RegField RXC_IRQ = reg_bit(1);    // a packet arrived
constexpr RegField RXE_IRQ = reg_bit(0);    // the reception ended in an error
// PWR_CTRL
constexpr RegField PMU_EN = reg_bit(7);   // the supply booster on
constexpr RegField LVIRQ_EN = reg_bit(6); // the low-voltage interrupt on
// XTAL_CTRL
constexpr RegField XOUT_FN_GPIO = reg_field(6, 2, 3); // XOUT_FN: the XOUT pin is a general-purpose output
// IO_CFG
constexpr RegField IRQ_POL = reg_bit(6);    // IRQ pin active high
constexpr RegField PACTL_GPIO = reg_bit(2); // the PACTL pin is a general-purpose output
// GPIO_CTRL: output levels of the pins set up as general-purpose outputs
constexpr RegField XOUT_OP = reg_bit(7);
constexpr RegField PACTL_OP = reg_bit(5);
// XACT_CFG: FRC_END forces the END_STATE at once and clears itself
constexpr RegField ACK_EN = reg_bit(7);
constexpr RegField FRC_END = reg_bit(5);
constexpr RegField END_STATE_SLEEP = reg_field(2, 3, 0);
constexpr RegField END_STATE_IDLE = reg_field(2, 3, 1);
constexpr RegField END_STATE_TXSYNTH = reg_field(2, 3, 2);
constexpr RegField END_STATE_RXSYNTH = reg_field(2, 3, 3);
constexpr RegField END_STATE_RX = reg_field(2, 3, 4);
constexpr uint8_t END_STATE_MASK = END_STATE_IDLE.mask;
// FRAMING_CFG
constexpr RegField SOP_EN = reg_bit(7);  // start-of-packet detection on
constexpr RegField SOP_LEN = reg_bit(6); // 64-chip start-of-packet codes (clear: 32)
constexpr RegField LEN_EN = reg_bit(5);  // the packet length travels in the packet
// SOP_TH: correlator errors allowed in a start-of-packet code
constexpr RegField sop_th(unsigned errors) { return reg_field(0, 5, errors); }
// FRAMING_CFG's power-on value, which the presence check reads: SOP_EN | LEN_EN | SOP_TH 5
constexpr uint8_t FRAMING_CFG_RESET = SOP_EN | LEN_EN | 5;
// DATA32_THOLD, DATA64_THOLD: correlator errors allowed in a 32- or 64-chip data code
constexpr RegField th32(unsigned errors) { return reg_field(0, 4, errors); }
constexpr RegField th64(unsigned errors) { return reg_field(0, 5, errors); }
// EOP_CTRL: EOP, the symbols without a code correlation that end a packet
constexpr RegField eop(unsigned symbols) { return reg_field(0, 4, symbols); }
// RSSI
constexpr RegField RSSI_SOP = reg_bit(7); // the value was latched at a start of packet
constexpr uint8_t RSSI_LVL_MASK = 0x1F;   // bits 4-0 the strength
// TX_OFFSET_LSB / _MSB: the transmit frequency offset, 12 bits; 0x555 is the 1 MHz offset
constexpr uint16_t TX_OFFSET_1MHZ = 0x0555;
// MODE_OVERRIDE
constexpr RegField FRC_SEN = reg_bit(5);           // force the synthesizer on
constexpr RegField FRC_AWAKE = reg_field(3, 2, 3); // keep the chip awake
constexpr RegField RST = reg_bit(0);               // software reset
// RX_OVERRIDE
constexpr RegField ACK_RX = reg_bit(7);
constexpr RegField FRC_RXDR = reg_bit(4); // accept packets at any data rate
constexpr RegField DIS_RXCRC = reg_bit(2);
// TX_OVERRIDE
constexpr RegField DIS_TXCRC = reg_bit(2);
// CLK_OFFSET, CLK_EN
constexpr RegField RXF = reg_bit(1); // force the receive clock on
// AUTO_CAL_TIME, AUTO_CAL_OFFSET: the values the data sheet says to write
constexpr uint8_t AUTO_CAL_TIME_MAX = 0x3C;
constexpr uint8_t AUTO_CAL_OFFSET_MINUS_4 = 0x14;
// ANALOG_CTRL
constexpr RegField RX_INV = reg_bit(1);   // invert the received data
constexpr RegField ALL_SLOW = reg_bit(0); // slow analog settling for every mode
// MFG_ID: 0xFF powers the id fuses for reading, 0x00 off again
constexpr uint8_t MFG_ID_ON = 0xFF;
constexpr uint8_t MFG_ID_OFF = 0x00;
constexpr unsigned MFG_ID_LEN = 6;
constexpr unsigned SOP_CODE_LEN = 8;
constexpr unsigned DATA_CODE_LEN = 16;
constexpr unsigned PACKET_LEN = 16;  // the transmit and receive buffers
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
// Reads the transmit status up to `polls` times, until the transmission completed; the last status.
uint8_t CYRF_WaitTxDone(unsigned polls);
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
