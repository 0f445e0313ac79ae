// FrSky D8 and V8 data packets as their receivers read them. D8: 18 bytes, eight 12-bit channels
// (low bytes, then two high nibbles per byte) with 2250 at the centre and ±600 at ±100 %. V8:
// 15 bytes, four 16-bit channels (low byte first) on the same scale, the lower or upper four by
// the packet's marker; a bind packet, with its fixed check byte, gives no channels.
#include "rfdata.h"

namespace {

int32_t percent_of(unsigned w) { return (static_cast<int32_t>(w) - 2250) * 10000 / 600; }

uint8_t crc8(uint8_t r, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        r ^= p[i];
        for (unsigned b = 0; b < 8; b++)
            r = static_cast<uint8_t>(r & 0x80 ? (r << 1) ^ 0x07 : r << 1);
    }
    return r;
}

} // namespace

bool rfdata_frsky(const uint8_t *p, size_t length, RfChannels &channels) {
    if (length != 18 || p[0] != 0x11 || p[5] != 0x01) return false;
    for (unsigned half = 0; half < 2; half++) {
        const uint8_t *q = p + 6 + half * 6;
        for (unsigned i = 0; i < 4; i++) {
            const unsigned high = (q[4 + i / 2] >> (i % 2 ? 4 : 0)) & 0x0F;
            channels.set(half * 4 + i, percent_of(high << 8 | q[i]));
        }
    }
    channels.count = 8;
    return true;
}

bool rfdata_frsky_v8(const uint8_t *p, size_t length, RfChannels &channels) {
    if (length != 15 || p[0] != 0x0E) return false;
    const bool bind =
        p[1] == 0x03 && p[2] == 0x01 && p[11] == 0 && p[12] == 0 && p[13] == 0 && crc8(0x93, p, 14) == p[14];
    if (bind || (p[5] != 0x0F && p[5] != 0xF0 && p[5] != 0x00)) return false;
    const unsigned first = p[5] == 0xF0 ? 4 : 0;
    for (unsigned i = 0; i < 4; i++)
        channels.set(first + i, percent_of(static_cast<unsigned>(p[6 + 2 * i] | p[7 + 2 * i] << 8)));
    channels.count = 8;
    return true;
}
