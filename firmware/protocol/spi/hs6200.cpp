// The HS6200 frame builder on the NRF24L01.
#include "hs6200.h"

#include <algorithm>
#include <cstring>

#include "nrf24l01.h"
#include "xn297.h"

using namespace hs6200;

namespace hs6200 {
// One entry per payload byte, counted from the start of the payload, so the table length also caps
// the payload.
const uint8_t SCRAMBLE[SCRAMBLE_LEN] = {0x80, 0xF5, 0x3B, 0x0D, 0x6D, 0x2A, 0xF9, 0xBC,
                                        0x51, 0x8E, 0x4C, 0xFD, 0xC1, 0x65, 0xD0};
} // namespace hs6200

namespace {

// Until an address is set, frames use a 5-byte address of zeros.
uint8_t addr_len = ADDR_MAX;
uint8_t tx_addr[ADDR_MAX];
uint16_t crc_init = CRC_INIT;
bool crc_on;
uint8_t packet_id;

constexpr uint8_t PREAMBLE_HIGH = 0x55, PREAMBLE_LOW = 0xAA;
constexpr uint8_t NOACK = 0x80;
// Address, its first byte twice more, two control bytes, payload and CRC.
constexpr unsigned FRAME_LEN = ADDR_MAX + 2 + 2 + PAYLOAD_MAX + 2;
static_assert(FRAME_LEN <= nrf24l01::PAYLOAD_MAX);

uint8_t white(const uint8_t *data, unsigned i) { return data[i] ^ SCRAMBLE[i]; }

} // namespace

// The caller's buffer must hold the clamped length: a len of 3 still reads 4 bytes, and a longer
// one is cut to 5.
void HS6200_SetTXAddr(const uint8_t *addr, uint8_t len) {
    len = std::clamp<uint8_t>(len, ADDR_MIN, ADDR_MAX);
    uint8_t preamble[ADDR_MAX];
    memset(preamble, (addr[len - 1] & 0x80) ? PREAMBLE_HIGH : PREAMBLE_LOW, sizeof preamble);
    NRF24L01_WriteRegisterMulti(nrf24l01::TX_ADDR, preamble, sizeof preamble);
    crc_init = CRC_INIT;
    // Last byte first, the order in which the frame sends the address. Every later frame continues
    // its CRC from this value, and the two repeats of the first byte stay out of it.
    for (unsigned i = len; i-- > 0;)
        crc_init = crc16_update(crc_init, addr[i], 8);
    memcpy(tx_addr, addr, len);
    addr_len = len;
}

uint8_t HS6200_Configure(uint8_t config) {
    using namespace nrf24l01;
    crc_on = config & EN_CRC;
    return NRF24L01_WriteReg(CONFIG, config & ~(EN_CRC | CRCO));
}

uint8_t HS6200_WritePayload(const uint8_t *data, uint8_t len) {
    len = std::min<uint8_t>(len, PAYLOAD_MAX);
    uint8_t frame[FRAME_LEN];
    unsigned n = 0;
    for (unsigned i = addr_len; i-- > 0;)
        frame[n++] = tx_addr[i];
    frame[n++] = tx_addr[0];
    frame[n++] = tx_addr[0];
    uint8_t *const c = frame + n; // the control byte and everything after it
    frame[n++] = static_cast<uint8_t>(len << 2 | (packet_id & 3));
    frame[n++] = NOACK;
    // The counter wraps at 256, a multiple of four, so the two bits sent keep cycling 0 to 3.
    packet_id++;
    if (len > 0) {
        // The no-ack flag takes bit 7, so the payload runs one bit late: whitened bytes 0x81, 0x03
        // leave 0xC0, 0x81, 0x80 in c[1] to c[3].
        c[1] |= white(data, 0) >> 1;
        for (unsigned i = 1; i < len; i++)
            frame[n++] = static_cast<uint8_t>(white(data, i - 1) << 7 | white(data, i) >> 1);
        frame[n++] = static_cast<uint8_t>(white(data, len - 1) << 7);
    }
    if (crc_on) {
        uint16_t crc = crc_init;
        for (unsigned i = 0; i <= len; i++)
            crc = crc16_update(crc, c[i], 8);
        // Only the top bit of c[len + 1] is data: the last payload bit or, when len is 0, the
        // no-ack flag. The CRC starts in its other seven bits.
        crc = crc16_update(crc, c[len + 1], 1);
        // A CRC of 0x1235 is ORed in here as 0x09, and the next two bytes are 0x1A and 0x80.
        c[len + 1] |= (crc >> 8) >> 1;
        frame[n++] = static_cast<uint8_t>((crc >> 8) << 7 | (crc & 0xFF) >> 1);
        frame[n++] = static_cast<uint8_t>(crc << 7);
    }
    return NRF24L01_WritePayload(frame, static_cast<uint8_t>(n));
}
