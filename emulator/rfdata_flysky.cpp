// Flysky data packets read back: 21 bytes of type 0x55, then the id and eight channels as 16-bit
// pulse widths, low byte first, where 1497 is the centre and 497 steps are 100 %.
#include "rfdata.h"

namespace {
constexpr size_t PACKET_LEN = 21;
constexpr uint8_t DATA_TYPE = 0x55;
constexpr unsigned CHANNELS = 8;
constexpr int32_t CENTRE = 1497, SPAN = 497;
// The extension layouts set flags in bits 12-15 of a channel; pulses never reach them.
constexpr unsigned PULSE_MASK = 0x0FFF;
} // namespace

bool rfdata_flysky(const uint8_t *packet, size_t length, RfChannels &channels) {
    if (length != PACKET_LEN || packet[0] != DATA_TYPE) return false;
    for (unsigned i = 0; i < CHANNELS; i++) {
        const int32_t pulse = (packet[5 + 2 * i] | packet[6 + 2 * i] << 8) & PULSE_MASK;
        // To the nearest value on the channel scale.
        const int32_t scaled = (pulse - CENTRE) * 10000;
        channels.set(i, (scaled + (scaled < 0 ? -SPAN / 2 : SPAN / 2)) / SPAN);
    }
    channels.count = CHANNELS;
    return true;
}
