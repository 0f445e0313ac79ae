// The NRF24L01 driver: the chip's SPI commands and registers with their field values, and the
// operations the protocols call.
#pragma once
#include <cstdint>

#include "field.h"

namespace nrf24l01 {
enum Command : uint8_t {
    R_REGISTER = 0x00, // | register
    W_REGISTER = 0x20, // | register
    R_RX_PAYLOAD = 0x61,
    W_TX_PAYLOAD = 0xA0,
    FLUSH_TX = 0xE1,
    FLUSH_RX = 0xE2,
    REUSE_TX_PL = 0xE3,
    ACTIVATE = 0x50, // followed by one byte
    R_RX_PL_WID = 0x60,
    W_ACK_PAYLOAD = 0xA8, // | pipe
    W_TX_PAYLOAD_NOACK = 0xB0,
    NOP = 0xFF,
};
constexpr uint8_t REGISTER_MASK = 0x1F;

enum Reg : uint8_t {
    CONFIG = 0x00,
    EN_AA = 0x01,
    EN_RXADDR = 0x02,
    SETUP_AW = 0x03,
    SETUP_RETR = 0x04,
    RF_CH = 0x05,
    RF_SETUP = 0x06,
    STATUS = 0x07,
    OBSERVE_TX = 0x08,
    CD = 0x09,
    RX_ADDR_P0 = 0x0A,
    RX_ADDR_P1 = 0x0B,
    RX_ADDR_P2 = 0x0C,
    RX_ADDR_P3 = 0x0D,
    RX_ADDR_P4 = 0x0E,
    RX_ADDR_P5 = 0x0F,
    TX_ADDR = 0x10,
    RX_PW_P0 = 0x11,
    RX_PW_P1 = 0x12,
    RX_PW_P2 = 0x13,
    RX_PW_P3 = 0x14,
    RX_PW_P4 = 0x15,
    RX_PW_P5 = 0x16,
    FIFO_STATUS = 0x17,
    DYNPD = 0x1C,
    FEATURE = 0x1D,
};

// Register fields, by register: value in place, bits, meaning.
// CONFIG
constexpr RegField MASK_RX_DR = reg_bit(6);  // RX_DR not on the IRQ pin
constexpr RegField MASK_TX_DS = reg_bit(5);  // TX_DS not on the IRQ pin
constexpr RegField MASK_MAX_RT = reg_bit(4); // MAX_RT not on the IRQ pin
constexpr RegField EN_CRC = reg_bit(3);      // CRC on
constexpr RegField CRCO = reg_bit(2);        // 2-byte CRC (clear: 1 byte)
constexpr RegField PWR_UP = reg_bit(1);      // powered up
constexpr RegField PRIM_RX = reg_bit(0);     // receiver (clear: transmitter)
// EN_AA
constexpr RegField ENAA_P0 = reg_bit(0); // pipe 0 acknowledges, and a transmitter waits for acknowledgements
// STATUS: interrupt flags, cleared by writing 1s; RX_P_NO the pipe of the next payload to read
constexpr RegField RX_DR = reg_bit(6);  // a payload arrived
constexpr RegField TX_DS = reg_bit(5);  // a payload was sent (and acknowledged, if asked)
constexpr RegField MAX_RT = reg_bit(4); // retransmitted as often as allowed without acknowledgement
constexpr RegField RX_P_NO_PIPE0 = reg_field(1, 3, 0);
constexpr RegField RX_P_NO_EMPTY = reg_field(1, 3, 7); // the receive FIFO is empty
constexpr RegField TX_FULL = reg_bit(0);               // the transmit FIFO is full
// RF_SETUP: RF_DR_LOW and RF_DR_HIGH pick the bit rate, bits 2-1 RF_PWR the amplifier level
constexpr RegField RF_DR_LOW = reg_bit(5);
constexpr RegField RF_DR_HIGH = reg_bit(3);
constexpr RegField LNA_HCURR = reg_bit(0);
constexpr RegField rf_pwr(unsigned level) { return reg_field(1, 2, level); }
constexpr uint8_t RF_PWR_MASK = rf_pwr(0).mask;
constexpr uint8_t RF_SETUP_INIT = RF_DR_HIGH | rf_pwr(3) | LNA_HCURR; // 2 Mbps, highest level
static_assert(RF_SETUP_INIT == 0x0F);
// FIFO_STATUS
constexpr RegField TX_REUSE = reg_bit(6);
constexpr RegField FIFO_TX_FULL = reg_bit(5);
constexpr RegField TX_EMPTY = reg_bit(4);
constexpr RegField RX_FULL = reg_bit(1);
constexpr RegField RX_EMPTY = reg_bit(0);
constexpr unsigned PAYLOAD_MAX = 32;
constexpr unsigned ADDR_LEN = 5;   // the longest address
constexpr unsigned FIFO_DEPTH = 3; // payloads per FIFO
} // namespace nrf24l01

// Bit rates of NRF24L01_SetBitrate.
enum NrfBitrate : uint8_t { NRF24L01_BR_1M = 0, NRF24L01_BR_2M = 1, NRF24L01_BR_250K = 2 };

// Whether payloads are XN297-whitened by the frame builder; NRF24L01_Initialize turns it on.
extern bool xn297_scramble_enabled;

uint8_t NRF24L01_WriteReg(uint8_t reg, uint8_t data);
uint8_t NRF24L01_ReadReg(uint8_t reg);
uint8_t NRF24L01_WriteRegisterMulti(uint8_t reg, const uint8_t *data, uint8_t length);
uint8_t NRF24L01_ReadRegisterMulti(uint8_t reg, uint8_t *data, uint8_t length);
uint8_t NRF24L01_WritePayload(const uint8_t *data, uint8_t length);
uint8_t NRF24L01_ReadPayload(uint8_t *data, uint8_t length);
uint8_t NRF24L01_FlushTx();
uint8_t NRF24L01_FlushRx();
uint8_t NRF24L01_GetStatus();
uint8_t NRF24L01_GetDynamicPayloadSize();
uint8_t NRF24L01_Activate(uint8_t code);
uint8_t NRF24L01_SetBitrate(uint8_t rate);
uint8_t NRF24L01_SetPower(unsigned power);
void NRF24L01_SetTxRxMode(unsigned mode);
void NRF24L01_Initialize();
// Flushes both FIFOs, reads the status and switches off; the chip always counts as present (1).
int NRF24L01_Reset();
// The driver's copy of RF_SETUP.
uint8_t NRF24L01_RfSetup();
