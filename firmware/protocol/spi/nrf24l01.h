// The NRF24L01 driver: the chip's SPI commands and registers with their field values, and the
// operations the protocols call.
#pragma once
#include <cstdint>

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

// CONFIG
constexpr uint8_t MASK_RX_DR = 0x40;
constexpr uint8_t MASK_TX_DS = 0x20;
constexpr uint8_t MASK_MAX_RT = 0x10;
constexpr uint8_t EN_CRC = 0x08;
constexpr uint8_t CRCO = 0x04; // 2-byte CRC
constexpr uint8_t PWR_UP = 0x02;
constexpr uint8_t PRIM_RX = 0x01;
// STATUS: interrupt flags, cleared by writing 1s
constexpr uint8_t RX_DR = 0x40;
constexpr uint8_t TX_DS = 0x20;
constexpr uint8_t MAX_RT = 0x10;
// RF_SETUP: RF_DR_LOW and RF_DR_HIGH pick the bit rate, bits 2-1 RF_PWR the amplifier level
constexpr uint8_t RF_DR_LOW = 0x20;
constexpr uint8_t RF_DR_HIGH = 0x08;
constexpr uint8_t RF_PWR_MASK = 0x06;
constexpr uint8_t RF_SETUP_INIT = 0x0F; // 2 Mbps, highest level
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
