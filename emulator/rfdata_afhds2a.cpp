// AFHDS-2A channel packets read back: 38 bytes of type 0x58, then the transmitter and receiver
// ids and fourteen channels as 16-bit pulse widths, low byte first, where 1500 is the centre and
// 500 steps are 100 %.
#include "rfdata.h"

namespace {
constexpr size_t PACKET_LEN = 38;
constexpr uint8_t STICKS_TYPE = 0x58;
constexpr unsigned CHANNELS = 14;
constexpr int32_t CENTRE = 1500, SPAN = 500;
} // namespace

bool rfdata_afhds2a(const uint8_t *packet, size_t length, RfChannels &channels) {
    if (length != PACKET_LEN || packet[0] != STICKS_TYPE) return false;
    for (unsigned i = 0; i < CHANNELS; i++) {
        const int32_t pulse = packet[9 + 2 * i] | packet[10 + 2 * i] << 8;
        channels.set(i, (pulse - CENTRE) * 10000 / SPAN);
    }
    channels.count = CHANNELS;
    return true;
}
