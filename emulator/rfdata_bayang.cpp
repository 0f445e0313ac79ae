// Bayang data packets read back from their XN297 frames: the 5-byte address, then the 15-byte
// payload whitened and bit-reversed, then the CRC. The four sticks are 10-bit values, aileron and
// rudder reversed, throttle carried beside the 0x7C marker.
#include "rfdata.h"

#include "firmware/protocol/spi/xn297.h"

namespace {
constexpr size_t ADDR_LEN = 5, PAYLOAD_LEN = 15, CRC_LEN = 2;
constexpr int32_t TOP = 1023;

int32_t stick(int32_t x) { return x * 20000 / TOP - 10000; }
int32_t packed(const uint8_t *p) { return (p[0] & 0x03) << 8 | p[1]; }
} // namespace

bool rfdata_bayang(const uint8_t *packet, size_t length, RfChannels &channels) {
    if (length != ADDR_LEN + PAYLOAD_LEN + CRC_LEN) return false;
    uint8_t p[PAYLOAD_LEN];
    uint8_t sum = 0;
    for (size_t k = 0; k < PAYLOAD_LEN; k++) {
        p[k] = bit_reverse(static_cast<uint8_t>(packet[ADDR_LEN + k] ^ xn297::SCRAMBLE[ADDR_LEN + k]));
        if (k + 1 < PAYLOAD_LEN) sum = static_cast<uint8_t>(sum + p[k]);
    }
    if ((p[0] != 0xA5 && p[0] != 0xA6) || p[14] != sum) return false;
    channels.set(0, stick(TOP - packed(p + 4)));
    channels.set(1, stick(packed(p + 6)));
    channels.set(2, stick(((p[8] - 0x7C) & 0x03) << 8 | p[9]));
    channels.set(3, stick(TOP - packed(p + 10)));
    channels.count = 4;
    return true;
}
