// The A7105 driver: the chip's strobe commands and registers with their field values, and the
// operations the protocols call.
#pragma once
#include <cstdint>

#include "field.h"

namespace a7105 {
// SPI first byte: bit 7 set is a strobe command (bits 7-4); else bit 6 set reads, clear writes,
// bits 5-0 the register.
constexpr RegField STROBE_BIT = reg_bit(7);
constexpr uint8_t STROBE_MASK = 0xF0;
constexpr RegField SPI_READ = reg_bit(6);
constexpr uint8_t SPI_ADDR_MASK = 0x3F;

enum Strobe : uint8_t {
    STROBE_SLEEP = 0x80,
    STROBE_IDLE = 0x90,
    STROBE_STANDBY = 0xA0,
    STROBE_PLL = 0xB0, // frequency synthesizer on
    STROBE_RX = 0xC0,
    STROBE_TX = 0xD0,
    STROBE_RST_WRPTR = 0xE0, // reset the FIFO write pointer
    STROBE_RST_RDPTR = 0xF0, // reset the FIFO read pointer
};

enum Reg : uint8_t {
    MODE = 0x00, // writing it resets the chip
    MODE_CONTROL = 0x01,
    CALC = 0x02,
    FIFO_I = 0x03,
    FIFO_II = 0x04,
    FIFO_DATA = 0x05,
    ID_DATA = 0x06,
    RC_OSC_I = 0x07,
    RC_OSC_II = 0x08,
    RC_OSC_III = 0x09,
    CKO_PIN = 0x0A,
    GIO1_PIN_I = 0x0B,
    GIO2_PIN_II = 0x0C,
    CLOCK = 0x0D,
    DATA_RATE = 0x0E,
    PLL_I = 0x0F, // the RF channel
    PLL_II = 0x10,
    PLL_III = 0x11, // local oscillator base: integer part
    PLL_IV = 0x12,  // local oscillator base: fraction, high byte
    PLL_V = 0x13,   // local oscillator base: fraction, low byte
    TX_I = 0x14,
    TX_II = 0x15,
    DELAY_I = 0x16,
    DELAY_II = 0x17,
    RX = 0x18,
    RX_GAIN_I = 0x19,
    RX_GAIN_II = 0x1A,
    RX_GAIN_III = 0x1B,
    RX_GAIN_IV = 0x1C,
    RSSI_THOLD = 0x1D,
    ADC = 0x1E,
    CODE_I = 0x1F,
    CODE_II = 0x20,
    CODE_III = 0x21,
    IF_CALIB_I = 0x22,
    IF_CALIB_II = 0x23,
    VCO_CURCAL = 0x24,
    VCO_SBCAL_I = 0x25,
    VCO_SBCAL_II = 0x26,
    BATTERY_DET = 0x27,
    TX_TEST = 0x28, // bits 4-3 PA current, bits 2-0 gain
    RX_DEM_TEST_I = 0x29,
    RX_DEM_TEST_II = 0x2A,
    CPC = 0x2B,
    CRYSTAL_TEST = 0x2C,
    PLL_TEST = 0x2D,
    VCO_TEST_I = 0x2E,
    VCO_TEST_II = 0x2F,
    IFAT = 0x30,
    RSCALE = 0x31,
    FILTER_TEST = 0x32,
};

// Register fields, by register: value in place, bits, meaning.
// MODE, as read: the chip's state
constexpr RegField FECF = reg_bit(6);  // the FEC check failed
constexpr RegField CRCF = reg_bit(5);  // the CRC check failed
constexpr RegField CER = reg_bit(4);   // chip enabled
constexpr RegField XER = reg_bit(3);   // crystal oscillator running
constexpr RegField PLLER = reg_bit(2); // synthesizer running
constexpr RegField TRSR = reg_bit(1);  // the last transmit/receive was a transmit (clear: receive)
constexpr RegField TRER = reg_bit(0);  // a transmit or receive is in progress; clear when it ended
// CALC: the calibrations to run; each bit clears when its calibration has ended
constexpr RegField FBC = reg_bit(0); // IF filter bank
constexpr RegField VBC = reg_bit(1); // VCO bank
constexpr RegField VCC = reg_bit(2); // VCO current
// IF_CALIB_I, as read: bits 3-0 the filter bank found
constexpr RegField FBCF = reg_bit(4); // the filter bank calibration failed
// VCO_CURCAL, as read: bits 3-0 the VCO current found; as written: bit 4 manual, bits 3-0 the current
constexpr RegField VCCF = reg_bit(4); // the VCO current calibration failed
// VCO_SBCAL_I, as read: bits 2-0 the VCO band found; as written: bit 3 manual band, bits 2-0 the band
constexpr RegField VBCF = reg_bit(3); // the VCO bank calibration failed
// CODE_I: bit 6 Manchester code, bit 5 whitening, bit 4 FEC, bit 3 CRC, bit 2 ID length, bits 1-0
// preamble length
constexpr RegField CODE_CRCS = reg_bit(3);                             // CRC appended and checked
constexpr RegField CODE_IDL_4 = reg_bit(2);                            // a 4-byte ID code
constexpr RegField code_pml(unsigned p) { return reg_field(0, 2, p); } // preamble: p + 1 bytes
// How long a calibration may take before the set-up gives up.
constexpr uint32_t CALIBRATION_TIMEOUT_MS = 500;
// GIO1_PIN_I / GIO2_PIN_II: bits 5-2 the pin function, bit 1 inverted, bit 0 output enable. Both
// pins carry function 12; the one that is not inverted switches its amplifier on (GIO1 the
// receive amplifier, GIO2 the transmit amplifier).
constexpr RegField GIO_OE = reg_bit(0);
constexpr RegField GIO_INV = reg_bit(1);
constexpr RegField gio_function(unsigned f) { return reg_field(2, 4, f); }
constexpr uint8_t GIO_AMP_ON = gio_function(12) | GIO_OE;
constexpr uint8_t GIO_AMP_OFF = gio_function(12) | GIO_INV | GIO_OE;
static_assert(GIO_AMP_ON == 0x31 && GIO_AMP_OFF == 0x33);
// TX_TEST: bits 4-3 PA current, bits 2-0 gain
constexpr RegField pa_current(unsigned c) { return reg_field(3, 2, c); }
constexpr RegField pa_gain(unsigned g) { return reg_field(0, 3, g); }
// PLL_II after a reset: the presence check
constexpr uint8_t PLL_II_RESET = 0x9E;
// PLL_III integer part below and at or above the nominal base, for the fine tuning
constexpr uint8_t PLL_III_BASE_LOW = 0x4A;
constexpr uint8_t PLL_III_BASE = 0x4B;
constexpr unsigned FIFO_LEN = 64; // the transmit and receive FIFOs
constexpr unsigned ID_LEN = 4;
} // namespace a7105

void A7105_WriteReg(uint8_t reg, uint8_t value);
uint8_t A7105_ReadReg(uint8_t reg);
void A7105_Strobe(uint8_t command);
void A7105_WriteID(uint32_t id);
void A7105_WriteData(const uint8_t *data, uint8_t length, uint8_t channel);
void A7105_ReadData(uint8_t *buffer, uint8_t length);
void A7105_SetTxRxMode(unsigned mode);
void A7105_SetPower(unsigned power);
// Moves the local oscillator base by `offset` (the protocols' "Freq Tune", -300..300).
void A7105_AdjustLOBaseFreq(int16_t offset);
// Resets the chip; 1 when it answers, 0 when it does not.
int A7105_Reset();
// Waits for the calibrations just started in CALC to end: reads CALC once, resets the watchdog,
// then reads CALC until it is 0. False when that took `timeout_ms` or more.
bool A7105_WaitCalibration(uint32_t timeout_ms);
