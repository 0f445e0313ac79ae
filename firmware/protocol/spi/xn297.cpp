// The XN297 frame builder on the NRF24L01 (and its CC2500 form): whitening, reversed bit order,
// the XN297 CRC, the enhanced frame's packet control field, and the receive side.
#include "xn297.h"

#include <algorithm>
#include <cstring>

#include "cc2500.h"
#include "nrf24l01.h"

using namespace xn297;

namespace xn297 {
// Indexed by position in the frame after the preamble, the address first, so the whitening of a
// payload byte depends on the address length.
const uint8_t SCRAMBLE[SCRAMBLE_LEN] = {0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D,
                                        0xAE, 0x8C, 0x88, 0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62,
                                        0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC, 0x1B, 0x5D, 0x19,
                                        0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F};
const uint16_t CRC_XOROUT_SCRAMBLED[XOROUT_LEN] = {0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E,
                                                   0x18E6, 0x6B24, 0xE7AB, 0x3828, 0x814B, 0xD461, 0xF494,
                                                   0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920, 0x8B5F,
                                                   0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988};
const uint16_t CRC_XOROUT[XOROUT_LEN] = {0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2,
                                         0xE0EB, 0x0821, 0xBE07, 0x5F1A, 0xAF15, 0x4F0A, 0xAD24,
                                         0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36, 0x129D,
                                         0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E};
} // namespace xn297

namespace {

// Until an address is set, frames use a 5-byte address of zeros, so every index stays in range.
uint8_t addr_len = ADDR_MAX;
uint8_t tx_addr[ADDR_MAX], rx_addr[ADDR_MAX];
bool crc_on;
// Two-bit counter sent in enhanced frames; normal frames leave it alone.
uint8_t packet_id;

// The preamble the NRF24L01 sends as its own address: a 3-byte XN297 address is preceded by one
// more 0x55 in the payload instead of the first preamble byte.
constexpr uint8_t NRF_ADDR_LONG[ADDR_MAX] = {0x55, 0x0F, 0x71, 0x0C, 0x00};
// At an address width of 3 the chip uses the first three bytes; the zeros just fill up the
// five-byte write.
constexpr uint8_t NRF_ADDR_SHORT[ADDR_MAX] = {0x0F, 0x71, 0x0C, 0x00, 0x00};

// The XN297L's preamble bytes ahead of the frame in the CC2500's FIFO.
constexpr uint8_t XN297L_PREAMBLE[] = {0x71, 0x0F, 0x55};
uint8_t xn297l_addr_len = ADDR_MAX;
// Kept apart from tx_addr, so setting the CC2500 address does not disturb the NRF24L01 frames.
uint8_t xn297l_addr[ADDR_MAX];

uint8_t clamp_addr_len(uint8_t len) { return std::clamp<uint8_t>(len, ADDR_MIN, ADDR_MAX); }

// NRF24L01_Initialize turns the flag back on, so switching whitening off has to come after it.
uint8_t whitening(unsigned index) { return xn297_scramble_enabled ? SCRAMBLE[index] : 0; }

// The mask depends on address and payload bytes together: a 5-byte address with 10 payload bytes
// takes entry 5 - 3 + 10 = 12. Callers must bound len first, as nothing is checked here.
uint16_t end_mask(bool scrambled, unsigned addr, unsigned len) {
    return (scrambled ? CRC_XOROUT_SCRAMBLED : CRC_XOROUT)[addr - ADDR_MIN + len];
}

// Address (last byte first) and payload of a normal frame from `out` on, with its CRC when `crc`;
// the number of bytes written. `len` is already clamped.
unsigned build_normal(uint8_t *out, const uint8_t *addr, unsigned alen, const uint8_t *data, unsigned len,
                      bool scrambled, bool crc) {
    unsigned n = 0;
    for (unsigned j = 0; j < alen; j++)
        out[n++] = addr[alen - 1 - j] ^ (scrambled ? SCRAMBLE[j] : 0);
    // Payload bytes are bit-reversed before whitening, address bytes are not. The whitening index
    // carries on from the address.
    for (unsigned k = 0; k < len; k++)
        out[n++] = bit_reverse(data[k]) ^ (scrambled ? SCRAMBLE[alen + k] : 0);
    if (crc) {
        // The CRC runs over the bytes as sent, already whitened, and leaves out a lead byte the
        // caller put before `out`. It goes out high byte first and is not whitened itself.
        uint16_t c = CRC_INIT;
        for (unsigned i = 0; i < n; i++)
            c = crc16_update(c, out[i], 8);
        c ^= end_mask(scrambled, alen, len);
        out[n++] = static_cast<uint8_t>(c >> 8);
        out[n++] = static_cast<uint8_t>(c);
    }
    return n;
}

// The CRC of the receive address as it goes on air.
uint16_t rx_addr_crc() {
    // The chip strips the address from what it receives, but the sender's CRC includes it. The
    // checked reads therefore start from this value, rebuilt in the sender's order and whitening.
    uint16_t c = CRC_INIT;
    for (unsigned j = 0; j < addr_len; j++)
        c = crc16_update(c, rx_addr[addr_len - 1 - j] ^ whitening(j), 8);
    return c;
}

// Reversing the whitening byte as well gives the same result as removing the whitening first and
// reversing afterwards. The caller keeps addr_len + len within the table.
void decode_normal(uint8_t *buf, const uint8_t *raw, unsigned len) {
    for (unsigned i = 0; i < len; i++)
        buf[i] = bit_reverse(raw[i]) ^ (xn297_scramble_enabled ? bit_reverse(SCRAMBLE[addr_len + i]) : 0);
}

// Payload byte i of an enhanced frame straddles raw bytes i + 1 and i + 2 (two bits later).
uint8_t unshift(const uint8_t *r, unsigned i) {
    // The payload byte 0x81 is its own reverse and travels as 0x20 in the low six bits of one byte
    // and 0x40 at the top of the next; 0x20 << 2 | 0x40 >> 6 gives 0x81 again.
    return bit_reverse(static_cast<uint8_t>(r[i + 1] << 2 | r[i + 2] >> 6));
}

// Returns the length the sender put in the control field, which can differ from `len`, the number
// of bytes written to buf. raw must hold len + 2 bytes.
uint8_t decode_enhanced(uint8_t *buf, const uint8_t *raw, unsigned len) {
    uint8_t w[SCRAMBLE_LEN] = {};
    // The chip has removed the address, so the whitening for raw[0] is entry addr_len. With
    // whitening off, w stays zero and the XORs below change nothing.
    if (xn297_scramble_enabled) memcpy(w, SCRAMBLE + addr_len, SCRAMBLE_LEN - addr_len);
    for (unsigned i = 0; i < len; i++)
        buf[i] = unshift(raw, i) ^ unshift(w, i);
    return static_cast<uint8_t>((raw[0] ^ w[0]) >> 1);
}

// Longest payloads: a normal frame with lead byte, address and CRC in 32 bytes (the CRC end
// masks reach 27 = 2 + 25); an enhanced frame with its two control bytes as well.
unsigned normal_max(unsigned alen) { return std::min(FRAME_MAX - 2 - alen, FRAME_MAX - 2 - ADDR_MIN - 1); }
// A 5-byte address leaves 32 - 4 - 5 = 23 payload bytes. The second bound, 24, keeps room for the
// lead byte that a 3-byte address adds.
unsigned enhanced_max(unsigned alen) { return std::min(FRAME_MAX - 4 - alen, FRAME_MAX - 4 - ADDR_MIN - 1); }

} // namespace

void XN297_SetScrambledMode(bool on) { xn297_scramble_enabled = on; }

// Also sets the length that the receive functions use for whitening and CRC, so call it before
// XN297_SetRXAddr and with the same length.
void XN297_SetTXAddr(const uint8_t *addr, uint8_t len) {
    using namespace nrf24l01;
    len = clamp_addr_len(len);
    addr_len = len;
    // The register codes the width as length minus 2: 1 for three bytes, 3 for five.
    NRF24L01_WriteReg(SETUP_AW, len - 2);
    NRF24L01_WriteRegisterMulti(TX_ADDR, len == ADDR_MIN ? NRF_ADDR_SHORT : NRF_ADDR_LONG, ADDR_MAX);
    memcpy(tx_addr, addr, len);
}

void XN297_SetRXAddr(const uint8_t *addr, uint8_t len) {
    using namespace nrf24l01;
    len = clamp_addr_len(len);
    uint8_t buf[ADDR_MAX] = {};
    // The chip takes the address with the byte sent last at index 0, so the whitening runs
    // backwards: for five bytes, addr[4] gets entry 0 and addr[0] entry 4. The chip then matches
    // the whitened address on air.
    for (unsigned i = 0; i < addr_len && i < len; i++)
        buf[i] = addr[i] ^ whitening(addr_len - 1 - i);
    NRF24L01_WriteReg(SETUP_AW, len - 2);
    NRF24L01_WriteRegisterMulti(RX_ADDR_P0, buf, ADDR_MAX);
    memset(rx_addr, 0, sizeof rx_addr);
    memcpy(rx_addr, addr, len);
}

uint8_t XN297_Configure(uint8_t config) {
    using namespace nrf24l01;
    // The flag only decides whether the write functions append a CRC; on receive, the caller picks
    // a checked or an unchecked read.
    crc_on = config & EN_CRC;
    return NRF24L01_WriteReg(CONFIG, config & ~(EN_CRC | CRCO));
}

uint8_t XN297_WritePayload(const uint8_t *data, uint8_t len) {
    len = static_cast<uint8_t>(std::min<unsigned>(len, normal_max(addr_len)));
    uint8_t frame[FRAME_MAX];
    unsigned n = 0;
    // This byte completes the preamble for a 3-byte address. It is neither whitened nor covered by
    // the CRC.
    if (addr_len <= ADDR_MIN) frame[n++] = PREAMBLE_BYTE;
    n += build_normal(frame + n, tx_addr, addr_len, data, len, xn297_scramble_enabled, crc_on);
    return NRF24L01_WritePayload(frame, static_cast<uint8_t>(n));
}

uint8_t XN297_WriteEnhancedPayload(const uint8_t *data, uint8_t len, bool noack, uint16_t xorout) {
    // The code below reads data[0] and data[len - 1], so an empty payload sends nothing and leaves
    // the packet id as it was.
    if (len == 0) return NRF24L01_GetStatus();
    len = static_cast<uint8_t>(std::min<unsigned>(len, enhanced_max(addr_len)));
    uint8_t frame[FRAME_MAX];
    unsigned n = 0, s = 0;
    if (addr_len <= ADDR_MIN) frame[n++] = PREAMBLE_BYTE;
    const unsigned first = n;
    // s counts whitening positions from the address on, while n also counts the lead byte; the two
    // differ by one for a 3-byte address.
    auto put = [&](unsigned v) { frame[n++] = static_cast<uint8_t>(v) ^ whitening(s++); };
    for (unsigned j = 0; j < addr_len; j++)
        put(tx_addr[addr_len - 1 - j]);
    // Length, two-bit packet id and no-ack flag make ten bits, so the payload starts two bits into
    // the next byte. Length 10 with id 3 gives 0x15 here and sets bit 7 of the next byte.
    put(len << 1 | packet_id >> 1);
    put((packet_id & 1) << 7 | (noack ? 0x40 : 0) | bit_reverse(data[0]) >> 2);
    for (unsigned i = 0; i + 1 < len; i++)
        put(bit_reverse(data[i]) << 6 | bit_reverse(data[i + 1]) >> 2);
    // Only the last two payload bits are whitened here; the six bits below them are left for the
    // CRC, or stay zero without one.
    uint8_t last = static_cast<uint8_t>(bit_reverse(data[len - 1]) << 6) ^ (whitening(s) & 0xC0);
    if (crc_on) {
        uint16_t c = CRC_INIT;
        for (unsigned i = first; i < n; i++)
            c = crc16_update(c, frame[i], 8);
        // Just the two payload bits of the shared byte enter the CRC. The end mask comes from the
        // caller, as the tables here serve normal frames.
        c = crc16_update(c, last & 0xC0, 2) ^ xorout;
        // A CRC of 0xABCD is split into 0x2A in the low six bits here, then 0xF3, then 0x40.
        frame[n++] = static_cast<uint8_t>(last | c >> 10);
        frame[n++] = static_cast<uint8_t>((c >> 8) << 6 | (c & 0xFF) >> 2);
        frame[n++] = static_cast<uint8_t>(c << 6);
    } else {
        frame[n++] = last;
    }
    packet_id = (packet_id + 1) & 3;
    return NRF24L01_WritePayload(frame, static_cast<uint8_t>(n));
}

uint8_t XN297_ReadPayload(uint8_t *buf, uint8_t len) {
    // Capped so that neither the raw buffer nor the whitening table is overrun; a 5-byte address
    // leaves 35 - 5 = 30 bytes.
    len = static_cast<uint8_t>(std::min<unsigned>(len, std::min(FRAME_MAX, SCRAMBLE_LEN - addr_len)));
    uint8_t raw[FRAME_MAX];
    const uint8_t status = NRF24L01_ReadPayload(raw, len);
    decode_normal(buf, raw, len);
    return status;
}

uint8_t XN297_ReadEnhancedPayload(uint8_t *buf, uint8_t len) {
    // Two bytes fewer than a normal read, because the ten control bits make the frame reach two
    // bytes past the payload count.
    len = static_cast<uint8_t>(std::min<unsigned>(len, std::min(FRAME_MAX - 2, SCRAMBLE_LEN - 2 - addr_len)));
    uint8_t raw[FRAME_MAX];
    NRF24L01_ReadPayload(raw, static_cast<uint8_t>(len + 2));
    return decode_enhanced(buf, raw, len);
}

// `len` must be the exact payload length, since it fixes where the CRC is read and which end mask
// applies. On a mismatch buf is left untouched.
bool XN297_ReadPayloadChecked(uint8_t *buf, uint8_t len) {
    len = static_cast<uint8_t>(std::min<unsigned>(len, FRAME_MAX - 2 - addr_len));
    uint8_t raw[FRAME_MAX];
    NRF24L01_ReadPayload(raw, static_cast<uint8_t>(len + 2));
    uint16_t c = rx_addr_crc();
    for (unsigned i = 0; i < len; i++)
        c = crc16_update(c, raw[i], 8);
    c ^= end_mask(xn297_scramble_enabled, addr_len, len);
    if (c != (raw[len] << 8 | raw[len + 1])) return false;
    decode_normal(buf, raw, len);
    return true;
}

// Returns the sender's length field, or -1 with buf untouched when the CRC differs. `xorout` has
// to match the one the sender used.
int XN297_ReadEnhancedPayloadChecked(uint8_t *buf, uint8_t len, uint16_t xorout) {
    len = static_cast<uint8_t>(std::min<unsigned>(len, FRAME_MAX - 4));
    uint8_t raw[FRAME_MAX];
    NRF24L01_ReadPayload(raw, static_cast<uint8_t>(len + 4));
    uint16_t c = rx_addr_crc();
    for (unsigned i = 0; i <= len; i++)
        c = crc16_update(c, raw[i], 8);
    c = crc16_update(c, raw[len + 1] & 0xC0, 2) ^ xorout;
    // Joins the 6, 8 and 2 CRC bits that XN297_WriteEnhancedPayload spread over three bytes: 0x2A,
    // 0xF3 and 0x40 give 0xABCD.
    const unsigned got = (raw[len + 1] & 0x3F) << 10 | raw[len + 2] << 2 | raw[len + 3] >> 6;
    if (c != got) return -1;
    return decode_enhanced(buf, raw, len);
}

void XN297L_SetTXAddr(const uint8_t *addr, uint8_t len) {
    xn297l_addr_len = clamp_addr_len(len);
    memcpy(xn297l_addr, addr, xn297l_addr_len);
}

// Whitening and CRC are always on here, whatever XN297_SetScrambledMode and XN297_Configure were
// given.
void XN297L_WritePayload(const uint8_t *data, uint8_t len) {
    using namespace cc2500;
    len = static_cast<uint8_t>(std::min<unsigned>(len, FRAME_MAX - 2 - xn297l_addr_len));
    // FIFO length byte and preamble, then the frame: one burst.
    uint8_t burst[1 + sizeof XN297L_PREAMBLE + FRAME_MAX];
    const unsigned n =
        build_normal(burst + 1 + sizeof XN297L_PREAMBLE, xn297l_addr, xn297l_addr_len, data, len, true, true);
    // The length byte counts the three preamble bytes and the frame but not itself.
    burst[0] = static_cast<uint8_t>(n + sizeof XN297L_PREAMBLE);
    memcpy(burst + 1, XN297L_PREAMBLE, sizeof XN297L_PREAMBLE);
    // The CC2500 accepts a transmit FIFO flush in idle, so idle comes first. The flush drops
    // leftovers, and the FIFO is filled before transmission starts.
    CC2500_Strobe(SIDLE);
    CC2500_Strobe(SFTX);
    CC2500_WriteRegisterMulti(FIFO, burst, static_cast<uint8_t>(1 + sizeof XN297L_PREAMBLE + n));
    CC2500_Strobe(STX);
}
