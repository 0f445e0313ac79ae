// Corona's channel packets as its receiver reads them (the same in V1, V2 and FDV3): eight pulse
// widths in µs, 1500 at the centre and ±500 at ±100 %, each a low byte and a nibble of the pair
// bytes; the shorter bind, set-up and identification packets carry no channels.
#include "rfdata.h"

bool rfdata_corona(const uint8_t *p, size_t length, RfChannels &channels) {
    if (length != 18 || p[0] != 0x10) return false;
    for (unsigned k = 0; k < 8; k++) {
        const unsigned high = (p[9 + k / 2] >> (k & 1 ? 4 : 0)) & 0x0F;
        const int32_t w = static_cast<int32_t>(high << 8 | p[1 + k]);
        channels.set(k, (w - 1500) * 10000 / 500);
    }
    channels.count = 8;
    return true;
}
