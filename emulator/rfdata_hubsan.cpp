// Hubsan4 stick packets read back: type 0x20, throttle in byte 2, the complements of rudder and
// elevator in bytes 4 and 6, aileron in byte 8, each 128 at the centre and 128 steps to 100 %.
#include "rfdata.h"

namespace {
constexpr size_t PACKET_LEN = 16;
constexpr uint8_t TYPE_STICKS = 0x20;
constexpr int32_t CENTRE = 128, SPAN = 128;

int32_t stick(uint8_t b) { return (b - CENTRE) * 10000 / SPAN; }
} // namespace

bool rfdata_hubsan(const uint8_t *packet, size_t length, RfChannels &channels) {
    if (length != PACKET_LEN || packet[0] != TYPE_STICKS) return false;
    channels.set(0, stick(packet[8]));
    channels.set(1, stick(static_cast<uint8_t>(~packet[6])));
    channels.set(2, stick(packet[2]));
    channels.set(3, stick(static_cast<uint8_t>(~packet[4])));
    channels.count = 4;
    return true;
}
