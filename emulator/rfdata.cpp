// The table of data-packet decoders, one row per protocol and chip.
#include "rfdata.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One row per protocol whose data packets the capture decodes.
constexpr RfDataDecoder DECODERS[] = {
    {0, 0, nullptr}, // placeholder row for protocol id 0 (None): never matches, as it has no decoder
    {7, 0, rfdata_j6pro},
    // S-FHSS on the CC2500
    {18, 2, rfdata_sfhss},
    {17, 2, rfdata_skyartec},
    {19, 2, rfdata_corona},
    {9, 1, rfdata_flysky},
    {14, 2, rfdata_frsky},
    {15, 2, rfdata_frsky_v8},
    {5, 0, rfdata_dsm2},
    {6, 0, rfdata_dsmx},
    {16, 2, rfdata_frskyx},
    {11, 1, rfdata_hubsan},
    {10, 1, rfdata_afhds2a},
    {22, 3, rfdata_v202},
    {26, 3, rfdata_symax},
    {38, 3, rfdata_bayang},
};

std::span<const RfDataDecoder> table = DECODERS;

} // namespace

const RfDataDecoder *RFDATA_Find(unsigned protocol, unsigned module) {
    for (const RfDataDecoder &d : table)
        if (d.decode && d.protocol == protocol && d.module == module) return &d;
    return nullptr;
}

void RFDATA_UseTable(std::span<const RfDataDecoder> t) {
    table = t.empty() ? std::span<const RfDataDecoder>(DECODERS) : t;
}

void RFDATA_FormatPercent(int32_t value, char *buffer, size_t size) {
    // Every data line formats up to 16 of these: digits by hand, as printf would cost ten times
    // more. A short buffer gets the text cut as snprintf cuts it.
    const int64_t v = value;
    const uint64_t a = static_cast<uint64_t>(v < 0 ? -v : v);
    char text[24];
    char *end = text;
    if (v < 0) *end++ = '-';
    end = std::to_chars(end, text + sizeof text, a / 100).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + a % 100 / 10);
    *end++ = static_cast<char>('0' + a % 10);
    if (size == 0) return;
    const size_t n = std::min(static_cast<size_t>(end - text), size - 1);
    memcpy(buffer, text, n);
    buffer[n] = 0;
}
