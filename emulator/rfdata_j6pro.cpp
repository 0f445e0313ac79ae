// J6Pro data packets back into channels: byte 0 0xAA, the low eight bits of each channel's 10-bit
// value in bytes 1..12 and the top two bits in the 24-bit word of bytes 13..15, 512 at centre and
// 512 steps per 100 %. The transmitter fills eight channels and marks the rest unused, so the
// receiver outputs eight.
#include "rfdata.h"

bool rfdata_j6pro(const uint8_t *packet, size_t length, RfChannels &channels) {
    constexpr size_t PACKET_LEN = 16;
    constexpr unsigned SENT = 8;
    if (length != PACKET_LEN || packet[0] != 0xAA) return false;
    const uint32_t high = packet[13] | uint32_t{packet[14]} << 8 | uint32_t{packet[15]} << 16;
    for (unsigned i = 0; i < SENT; i++) {
        const int32_t w = static_cast<int32_t>(packet[1 + i] | ((high >> (2 * i)) & 3) << 8);
        channels.set(i, (w - 512) * 10000 / 512);
    }
    channels.count = SENT;
    return true;
}
