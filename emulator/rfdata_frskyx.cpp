// FrSky X data frames back into channels: eight 12-bit values per frame, 1024 at centre and 751
// per 100 %, 2048 added for channels 9 to 16; bind and failsafe frames carry no channel values.
#include "rfdata.h"

#include <array>

namespace {
constexpr size_t SIZE_FCC = 30, SIZE_EU = 33;
constexpr uint8_t FRAME_TYPE_DATA = 0x02, FRAME_MARK = 0x10;
constexpr unsigned BANK = 8;
constexpr unsigned UPPER_MARK = 2048;
constexpr int32_t CENTRE = 1024, PER_FULL = 751;

// The frame check: each step shifts the sum left by a byte and adds the reflected-0x8408 remainder
// of its old top byte and the data byte, from a table made once.
constexpr std::array<uint16_t, 256> CRC_TABLE = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; i++) {
        unsigned c = i;
        for (int k = 0; k < 8; k++)
            c = c & 1 ? (c >> 1) ^ 0x8408 : c >> 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}();

uint16_t crc(const uint8_t *d, size_t n) {
    uint16_t c = 0;
    for (size_t i = 0; i < n; i++)
        c = static_cast<uint16_t>((c << 8) ^ CRC_TABLE[((c >> 8) ^ d[i]) & 0xFF]);
    return c;
}
} // namespace

bool rfdata_frskyx(const uint8_t *p, size_t length, RfChannels &channels) {
    if ((length != SIZE_FCC && length != SIZE_EU) || p[0] != length - 1) return false;
    // Bind frames never carry 0x10 in byte 6 (no hop channel is 16).
    if (p[3] != FRAME_TYPE_DATA || p[6] != FRAME_MARK || p[7] != 0) return false;
    if (crc(p + 3, length - 5) != (p[length - 2] << 8 | p[length - 1])) return false;
    for (unsigned g = 0; g < BANK / 2; g++) {
        const unsigned v[2] = {p[9 + 3 * g] | (p[10 + 3 * g] & 0x0Fu) << 8,
                               p[10 + 3 * g] >> 4 | unsigned{p[11 + 3 * g]} << 4};
        for (unsigned k = 0; k < 2; k++) {
            const unsigned ch = 2 * g + k + (v[k] >= UPPER_MARK ? BANK : 0);
            const int32_t f = static_cast<int32_t>(v[k] % UPPER_MARK);
            channels.set(ch, (f - CENTRE) * 10000 / PER_FULL);
        }
    }
    bool upper = false;
    for (unsigned ch = BANK; ch < RfChannels::MAX; ch++)
        upper = upper || channels.known[ch];
    channels.count = upper ? RfChannels::MAX : BANK;
    return true;
}
