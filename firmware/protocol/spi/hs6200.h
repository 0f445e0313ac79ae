// HS6200 frames sent through the NRF24L01: the NRF24L01 sends one of two preambles as its own
// address, and the builder puts the HS6200 address, the packet control field, the whitened
// payload (shifted by the no-ack bit) and the HS6200 CRC into the payload.
//
// Addresses are clamped to 4..5 bytes, payloads cut to 15 bytes (the whitening sequence).
#pragma once
#include <cstdint>

namespace hs6200 {
constexpr unsigned SCRAMBLE_LEN = 15;
constexpr unsigned ADDR_MIN = 4, ADDR_MAX = 5;
constexpr unsigned PAYLOAD_MAX = SCRAMBLE_LEN;
constexpr uint16_t CRC_INIT = 0xFFFF;
extern const uint8_t SCRAMBLE[SCRAMBLE_LEN];
} // namespace hs6200

// The HS6200 address (4 or 5 bytes): picks the NRF24L01's preamble (five 0x55 when the last
// address byte has its top bit set, else five 0xAA) and the CRC value after the address.
void HS6200_SetTXAddr(const uint8_t *addr, uint8_t len);
// Takes the CRC enable bit of an NRF24L01 CONFIG byte for the HS6200 CRC and writes CONFIG with
// the NRF24L01's own CRC off. Returns the chip status.
uint8_t HS6200_Configure(uint8_t config);
// One HS6200 frame; advances the packet id. Returns the chip status.
uint8_t HS6200_WritePayload(const uint8_t *data, uint8_t len);
