// SymaX's data packets as its receiver reads them: sticks in sign-and-magnitude bytes (throttle
// linear, 0x80 at the centre) and the switch flags, in the standard form's 10 bytes (with the
// stick copies in bytes 5 to 7 and an XOR checksum plus 0x55) or the X5C form's 16 (with its fixed
// marker bytes and an additive checksum). Channels 1 to 4 are the sticks, 6 to 9 the switches
// (±100 %); channel 5 is not sent, nor channel 9 in the X5C form.
#include "rfdata.h"

namespace {

constexpr int32_t FULL = 10000;

int32_t stick(uint8_t b) {
    const int32_t v = (b & 0x7F) * FULL / 127;
    return b & 0x80 ? -v : v;
}

int32_t throttle(uint8_t b) { return b & 0x80 ? (b - 0x80) * FULL / 127 : -((0x7F - b) * FULL / 127); }

int32_t flag(bool on) { return on ? FULL : -FULL; }

bool standard(const uint8_t *p, RfChannels &channels) {
    uint8_t c = p[0];
    for (unsigned i = 1; i <= 8; i++)
        c ^= p[i];
    if (static_cast<uint8_t>(c + 0x55) != p[9] || p[8] != 0) return false;
    // Bind packets carry 0xAA here; data packets a copy of the elevator byte's top six bits.
    if (p[5] != ((p[1] >> 2) | 0xC0) || (p[6] & 0x3F) != (p[2] >> 2) || (p[7] & 0x7F) != (p[3] >> 2))
        return false;
    channels.set(0, stick(p[3]));
    channels.set(1, stick(p[1]));
    channels.set(2, throttle(p[0]));
    channels.set(3, stick(p[2]));
    channels.set(5, flag(p[6] & 0x40));
    channels.set(6, flag(p[4] & 0x40));
    channels.set(7, flag(p[4] & 0x80));
    channels.set(8, flag(p[7] & 0x80));
    return true;
}

bool x5c(const uint8_t *p, RfChannels &channels) {
    uint8_t sum = 0;
    for (unsigned i = 0; i < 15; i++)
        sum = static_cast<uint8_t>(sum + p[i]);
    // A bind packet has no checksum and 0xC0 where data packets have 0x04.
    if (sum != p[15] || p[7] != 0xAE || p[8] != 0xA9 || !(p[14] & 0x04)) return false;
    channels.set(0, stick(p[3]));
    channels.set(1, stick(p[2] ^ 0x80));
    channels.set(2, throttle(p[0]));
    channels.set(3, stick(p[1]));
    channels.set(5, flag(p[14] & 0x01));
    channels.set(6, flag(p[14] & 0x08));
    channels.set(7, flag(p[14] & 0x10));
    return true;
}

} // namespace

bool rfdata_symax(const uint8_t *p, size_t length, RfChannels &channels) {
    const bool ok = length == 10 ? standard(p, channels) : length == 16 && x5c(p, channels);
    if (ok) channels.count = 9;
    return ok;
}
