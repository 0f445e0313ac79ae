// XN297 frames sent and received through the NRF24L01: the NRF24L01's own address is the XN297
// preamble and its own CRC is off, and the builder puts the XN297 address, the whitened
// bit-reversed payload and the XN297 CRC into the NRF24L01's payload. The same frame for a CC2500
// (the XN297L form) is here too.
//
// Lengths out of range are clamped before they index a buffer: addresses to 3..5 bytes; payloads
// to what fits the 32-byte frame with its CRC (normal frame: 30 - address length bytes, at most
// 26; enhanced frame: 28 - address length, at most 24, and at least 1); reads to what the
// whitening sequence covers after the address (and the 32-byte FIFO).
#pragma once
#include <cstdint>

namespace xn297 {
constexpr unsigned SCRAMBLE_LEN = 35;
constexpr unsigned XOROUT_LEN = 28;
constexpr uint16_t CRC_POLY = 0x1021;
constexpr uint16_t CRC_INIT = 0xB5D2;
constexpr unsigned ADDR_MIN = 3, ADDR_MAX = 5;
constexpr unsigned FRAME_MAX = 32; // the NRF24L01's payload
constexpr uint8_t PREAMBLE_BYTE = 0x55;
// Whitening sequence over address and payload.
extern const uint8_t SCRAMBLE[SCRAMBLE_LEN];
// CRC end masks, by address length - 3 + payload length, for whitened and for plain frames.
extern const uint16_t CRC_XOROUT_SCRAMBLED[XOROUT_LEN];
extern const uint16_t CRC_XOROUT[XOROUT_LEN];
} // namespace xn297

// The byte with its bits in reverse order.
constexpr uint8_t bit_reverse(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// CRC-16 (polynomial 0x1021) over the top `bits` bits (0 to 8) of `byte`: the byte enters the
// high half, then one shift per bit.
constexpr uint16_t crc16_update(uint16_t crc, uint8_t byte, uint8_t bits) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (unsigned i = 0; i < bits && i < 8; i++)
        crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ xn297::CRC_POLY : crc << 1);
    return crc;
}

void XN297_SetScrambledMode(bool on);
// The XN297 address (3 to 5 bytes, byte 0 first); the NRF24L01 gets the XN297 preamble as its
// transmit address.
void XN297_SetTXAddr(const uint8_t *addr, uint8_t len);
// The NRF24L01's pipe 0 address for XN297 frames sent to `addr`.
void XN297_SetRXAddr(const uint8_t *addr, uint8_t len);
// Takes the CRC enable bit of an NRF24L01 CONFIG byte for the XN297 CRC and writes CONFIG with
// the NRF24L01's own CRC off. Returns the chip status.
uint8_t XN297_Configure(uint8_t config);
// A normal XN297 frame; returns the chip status.
uint8_t XN297_WritePayload(const uint8_t *data, uint8_t len);
// An enhanced frame (packet control field with the packet id and the no-ack bit) with the caller's
// CRC end mask; advances the packet id (0 to 3). An empty payload sends nothing. Returns the chip
// status.
uint8_t XN297_WriteEnhancedPayload(const uint8_t *data, uint8_t len, bool noack, uint16_t xorout);
// Reads `len` payload bytes of a normal frame and undoes bit order and whitening; no CRC check.
// Returns the chip status.
uint8_t XN297_ReadPayload(uint8_t *buf, uint8_t len);
// Reads an enhanced frame's `len` payload bytes (no CRC check); returns its length field.
uint8_t XN297_ReadEnhancedPayload(uint8_t *buf, uint8_t len);
// As XN297_ReadPayload, reading the 2 CRC bytes as well and checking them against the receive
// address: true and `buf` filled when they match, else false with `buf` untouched.
bool XN297_ReadPayloadChecked(uint8_t *buf, uint8_t len);
// As XN297_ReadEnhancedPayload with the CRC checked (end mask `xorout`): the length field when it
// matches, else -1 with `buf` untouched.
int XN297_ReadEnhancedPayloadChecked(uint8_t *buf, uint8_t len, uint16_t xorout);

// The XN297L form on the CC2500: always whitened, always with its CRC.
void XN297L_SetTXAddr(const uint8_t *addr, uint8_t len);
// Idle, flush, then the FIFO length byte, the preamble bytes 0x71 0x0F 0x55 and the frame in one
// burst, then transmit.
void XN297L_WritePayload(const uint8_t *data, uint8_t len);
