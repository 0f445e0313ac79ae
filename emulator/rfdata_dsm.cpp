// DSM2 and DSMX data packets back into channels: two id bytes, then seven 16-bit slots, high byte
// first, each the channel number above a 10-bit (DSM2) or 11-bit (DSMX) value centred at half
// range with two thirds of the range for -100 %..+100 %; 0xFFFF marks an empty slot and bit 15
// the upper half of a model above seven channels. The id bytes are the transmitter's constant id,
// so bind packets (which start with its CRC seed) give no line.
#include "rfdata.h"

namespace {

constexpr size_t PACKET_LEN = 16;
constexpr unsigned SLOTS = 7;
constexpr uint16_t EMPTY_SLOT = 0xFFFF, UPPER_HALF = 0x8000;

bool decode(const uint8_t *packet, size_t length, RfChannels &channels, unsigned bits, uint8_t id0,
            uint8_t id1) {
    if (length != PACKET_LEN || packet[0] != id0 || packet[1] != id1) return false;
    const int32_t max = 1 << bits;
    const int32_t half_span = max * 100 / 150 / 2;
    for (unsigned i = 0; i < SLOTS; i++) {
        const uint16_t slot = static_cast<uint16_t>(packet[2 + 2 * i] << 8 | packet[3 + 2 * i]);
        if (slot == EMPTY_SLOT) continue;
        const unsigned n = (slot & ~UPPER_HALF) >> bits;
        const int32_t v = slot & (max - 1);
        channels.set(n, (v - max / 2) * 10000 / half_span);
        if (n < RfChannels::MAX && n + 1 > channels.count) channels.count = n + 1;
    }
    return true;
}

} // namespace

bool rfdata_dsm2(const uint8_t *packet, size_t length, RfChannels &channels) {
    return decode(packet, length, channels, 10, 0x29, 0x52);
}

bool rfdata_dsmx(const uint8_t *packet, size_t length, RfChannels &channels) {
    return decode(packet, length, channels, 11, 0xD6, 0xAD);
}
