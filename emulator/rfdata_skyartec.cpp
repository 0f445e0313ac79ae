// Skyartec's data packets as its receiver reads them: seven channels, each a high and a low byte
// of 0..1280 with 640 at the centre and ±640 at ±100 %, accepted only when the three check bytes
// agree.
#include "rfdata.h"

bool rfdata_skyartec(const uint8_t *p, size_t length, RfChannels &channels) {
    constexpr size_t LEN = 20;
    if (length != LEN || p[0] != LEN - 1 || p[2] != 1) return false;
    uint8_t all = 0, first_six = 0, sum = 0;
    for (unsigned i = 3; i <= 16; i++) {
        all ^= p[i];
        if (i <= 14) first_six ^= p[i];
        if (i <= 13 && (i & 1)) sum = static_cast<uint8_t>(sum + p[i]);
    }
    if (all != p[17] || first_six != p[18] || sum != p[19]) return false;
    for (unsigned k = 0; k < 7; k++) {
        const int32_t w = p[3 + 2 * k] << 8 | p[4 + 2 * k];
        channels.set(k, (w - 640) * 10000 / 640);
    }
    channels.count = 7;
    return true;
}
