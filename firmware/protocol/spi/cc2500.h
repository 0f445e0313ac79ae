// The CC2500 driver: the chip's header bits, command strobes and registers with their field
// values, and the operations the protocols call.
#pragma once
#include <cstdint>

#include "field.h"

namespace cc2500 {
// SPI header byte: bit 7 read, bit 6 burst, bits 5-0 the address.
constexpr uint8_t WRITE_SINGLE = 0x00;
constexpr uint8_t WRITE_BURST = 0x40;
constexpr uint8_t READ_SINGLE = 0x80;
constexpr uint8_t READ_BURST = 0xC0;
constexpr uint8_t ADDR_MASK = 0x3F;

enum Reg : uint8_t {
    IOCFG2 = 0x00, // GDO2 output pin
    IOCFG1 = 0x01,
    IOCFG0 = 0x02, // GDO0 output pin
    FIFOTHR = 0x03,
    SYNC1 = 0x04,
    SYNC0 = 0x05,
    PKTLEN = 0x06,
    PKTCTRL1 = 0x07,
    PKTCTRL0 = 0x08,
    ADDR = 0x09,
    CHANNR = 0x0A,
    FSCTRL1 = 0x0B,
    FSCTRL0 = 0x0C,
    FREQ2 = 0x0D,
    FREQ1 = 0x0E,
    FREQ0 = 0x0F,
    MDMCFG4 = 0x10,
    MDMCFG3 = 0x11,
    MDMCFG2 = 0x12,
    MDMCFG1 = 0x13,
    MDMCFG0 = 0x14,
    DEVIATN = 0x15,
    MCSM2 = 0x16,
    MCSM1 = 0x17,
    MCSM0 = 0x18,
    FOCCFG = 0x19,
    BSCFG = 0x1A,
    AGCCTRL2 = 0x1B,
    AGCCTRL1 = 0x1C,
    AGCCTRL0 = 0x1D,
    WOREVT1 = 0x1E,
    WOREVT0 = 0x1F,
    WORCTRL = 0x20,
    FREND1 = 0x21,
    FREND0 = 0x22,
    FSCAL3 = 0x23,
    FSCAL2 = 0x24,
    FSCAL1 = 0x25,
    FSCAL0 = 0x26,
    RCCTRL1 = 0x27,
    RCCTRL0 = 0x28,
    FSTEST = 0x29,
    PTEST = 0x2A,
    AGCTEST = 0x2B,
    TEST2 = 0x2C,
    TEST1 = 0x2D,
    TEST0 = 0x2E,
    // status registers (read with READ_BURST)
    PARTNUM = 0x30,
    VERSION = 0x31,
    FREQEST = 0x32,
    LQI = 0x33,
    RSSI = 0x34,
    MARCSTATE = 0x35,
    WORTIME1 = 0x36,
    WORTIME0 = 0x37,
    PKTSTATUS = 0x38,
    VCO_VC_DAC = 0x39,
    TXBYTES = 0x3A,
    RXBYTES = 0x3B,
    // the power table and the FIFO
    PATABLE = 0x3E,
    FIFO = 0x3F,
};

enum Strobe : uint8_t {
    SRES = 0x30,    // reset
    SFSTXON = 0x31, // frequency synthesizer on
    SXOFF = 0x32,
    SCAL = 0x33,
    SRX = 0x34,
    STX = 0x35,
    SIDLE = 0x36,
    SWOR = 0x38,
    SPWD = 0x39,
    SFRX = 0x3A, // flush the receive FIFO
    SFTX = 0x3B, // flush the transmit FIFO
    SWORRST = 0x3C,
    SNOP = 0x3D,
};

// Register fields, by register: value in place, bits, meaning.
// IOCFGx: bits 5-0 GDOx_CFG, bit 6 GDOx_INV. GDOx_CFG 0x2F drives the pin low; inverted, high.
constexpr RegField GDO_INV = reg_bit(6);
constexpr RegField GDO_CFG_HW_LOW = reg_field(0, 6, 0x2F);
constexpr uint8_t GDO_LOW = GDO_CFG_HW_LOW;
constexpr uint8_t GDO_HIGH = GDO_CFG_HW_LOW | GDO_INV;
// PKTCTRL1
// APPEND_STATUS: two status bytes (RSSI, LQI and CRC_OK) follow each packet received
constexpr RegField APPEND_STATUS = reg_bit(2);
// MCSM1: where the radio goes after a packet (0 idle, 1 synthesizer on, 2 transmit, 3 receive)
constexpr uint8_t RXOFF_MODE_SHIFT = 2;
constexpr uint8_t RXOFF_MODE_MASK = 0x0C;
constexpr uint8_t TXOFF_MODE_SHIFT = 0;
constexpr uint8_t TXOFF_MODE_MASK = 0x03;
// MDMCFG1: bits 1-0 CHANSPC_E, the exponent of the channel spacing (MDMCFG0 is its mantissa)
constexpr uint8_t CHANSPC_E_MASK = 0x03;
// FSCAL3: bits 5-4 CHP_CURR_CAL_EN (0: no charge-pump calibration), bits 3-0 the charge-pump
// current the calibration found. FSCAL2: bit 5 VCO_CORE_H_EN, bits 4-0 the VCO current found.
// FSCAL1: bits 5-0 the VCO capacitor array setting found. A calibration (SCAL) writes the results;
// writing the saved results back retunes without one.
constexpr uint8_t CHP_CURR_CAL_EN_MASK = 0x30;
constexpr uint8_t FSCAL3_RESULT_MASK = 0x0F;
constexpr uint8_t FSCAL2_RESULT_MASK = 0x1F;
constexpr uint8_t FSCAL1_RESULT_MASK = 0x3F;
// FREQ1 after a reset: the presence check
constexpr uint8_t FREQ1_RESET = 0xC4;
// PARTNUM and VERSION as the chip reads them
constexpr uint8_t PARTNUM_CC2500 = 0x80;
constexpr uint8_t VERSION_CC2500 = 0x03;
// MARCSTATE: the main radio state machine
enum MarcState : uint8_t {
    MARCSTATE_SLEEP = 0x00,
    MARCSTATE_IDLE = 0x01,
    MARCSTATE_RX = 0x0D,
    MARCSTATE_RXFIFO_OVERFLOW = 0x11,
    MARCSTATE_FSTXON = 0x12,
    MARCSTATE_TX = 0x13,
    MARCSTATE_TXFIFO_UNDERFLOW = 0x16,
};
// TXBYTES / RXBYTES: bit 7 the FIFO under- or overflowed, bits 6-0 the bytes in it
constexpr RegField FIFO_UNDERFLOW = reg_bit(7);
constexpr RegField FIFO_OVERFLOW = reg_bit(7);
// The status byte clocked out with every header byte: bit 7 CHIP_RDYn (low when ready), bits 6-4
// STATE, bits 3-0 FIFO_BYTES_AVAILABLE (free in the transmit FIFO on a write, waiting in the
// receive FIFO on a read; at most 15).
constexpr RegField CHIP_RDYN = reg_bit(7);
constexpr RegField STATE_IDLE = reg_field(4, 3, 0);
constexpr RegField STATE_RX = reg_field(4, 3, 1);
constexpr RegField STATE_TX = reg_field(4, 3, 2);
constexpr RegField STATE_FSTXON = reg_field(4, 3, 3);
constexpr RegField STATE_CALIBRATE = reg_field(4, 3, 4);
constexpr RegField STATE_SETTLING = reg_field(4, 3, 5);
constexpr RegField STATE_RXFIFO_OVERFLOW = reg_field(4, 3, 6);
constexpr RegField STATE_TXFIFO_UNDERFLOW = reg_field(4, 3, 7);
constexpr uint8_t FIFO_BYTES_AVAILABLE_MASK = 0x0F;
// The status byte's STATE for a MARCSTATE value.
constexpr uint8_t status_state(uint8_t marcstate) {
    switch (marcstate) {
    case MARCSTATE_RX:
        return STATE_RX;
    case MARCSTATE_TX:
        return STATE_TX;
    case MARCSTATE_FSTXON:
        return STATE_FSTXON;
    case MARCSTATE_RXFIFO_OVERFLOW:
        return STATE_RXFIFO_OVERFLOW;
    case MARCSTATE_TXFIFO_UNDERFLOW:
        return STATE_TXFIFO_UNDERFLOW;
    default:
        return STATE_IDLE;
    }
}
constexpr unsigned FIFO_LEN = 64;
} // namespace cc2500

void CC2500_WriteReg(uint8_t address, uint8_t data);
uint8_t CC2500_ReadReg(uint8_t address);
void CC2500_Strobe(uint8_t state);
void CC2500_WriteRegisterMulti(uint8_t address, const uint8_t *data, uint8_t length);
void CC2500_ReadRegisterMulti(uint8_t address, uint8_t *data, uint8_t length);
void CC2500_WriteData(const uint8_t *data, uint8_t length);
void CC2500_ReadData(uint8_t *data, uint8_t length);
void CC2500_SetTxRxMode(unsigned mode);
void CC2500_SetPower(unsigned power);
// Resets the chip; 1 when it answers, 0 when it does not.
int CC2500_Reset();
