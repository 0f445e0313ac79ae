// V202 data packets read back: throttle 0..255 in byte 0 (128 at the centre), rudder, elevator
// and aileron in bytes 1 to 3 with bit 7 the direction and the low 7 bits the deflection. Bind
// packets have 0 where data packets have their trims (0x40).
#include "rfdata.h"

namespace {
constexpr size_t PACKET_LEN = 16;
constexpr uint8_t TRIM_CENTRE = 0x40;
constexpr int32_t CENTRE = 128;

// 0 is -100 %, 128 the centre, 255 +100 %.
int32_t stick(uint8_t b) { return (b - CENTRE) * 10000 / (b >= CENTRE ? 255 - CENTRE : CENTRE); }
// A folded byte below 128 stands for 127 minus its value.
int32_t folded(uint8_t b) { return stick(b >= 128 ? b : static_cast<uint8_t>(127 - b)); }
} // namespace

bool rfdata_v202(const uint8_t *packet, size_t length, RfChannels &channels) {
    if (length != PACKET_LEN) return false;
    if (packet[4] != TRIM_CENTRE) return false; // a bind packet
    channels.set(0, folded(packet[3]));
    channels.set(1, folded(packet[2]));
    channels.set(2, stick(packet[0]));
    channels.set(3, folded(packet[1]));
    channels.count = 4;
    return true;
}
