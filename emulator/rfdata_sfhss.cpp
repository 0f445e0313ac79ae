// S-FHSS data packets back into channels: four 12-bit pulse widths per packet, the lower or the
// upper four channels as the flags byte says; fail-safe packets carry no channel values.
#include "rfdata.h"

namespace {
constexpr size_t PACKET_LEN = 13;
constexpr uint8_t HEADER = 0x81;
constexpr uint8_t FLAG_FAILSAFE = 0x04, FLAG_UPPER = 0x08;
constexpr unsigned CHANNELS = 8;
constexpr int32_t PULSE_CENTRE = 1520, PULSE_PER_FULL = 410;
} // namespace

bool rfdata_sfhss(const uint8_t *p, size_t length, RfChannels &channels) {
    if (length != PACKET_LEN || p[0] != HEADER || (p[12] & FLAG_FAILSAFE)) return false;
    const unsigned w[4] = {
        (p[5] & 7u) << 9 | unsigned{p[6]} << 1 | p[7] >> 7,
        (p[7] & 0x7Fu) << 5 | p[8] >> 3,
        (p[8] & 7u) << 9 | unsigned{p[9]} << 1 | p[10] >> 7,
        (p[10] & 0x7Fu) << 5 | p[11] >> 3,
    };
    const unsigned first = p[12] & FLAG_UPPER ? 4 : 0;
    for (unsigned k = 0; k < 4; k++)
        channels.set(first + k, (PULSE_CENTRE - static_cast<int32_t>(w[k])) * 10000 / PULSE_PER_FULL);
    channels.count = CHANNELS;
    return true;
}
