// The table of data-packet decoders, one row per protocol and chip.
#include "rfdata.h"

#include <cstdio>
#include <cstdlib>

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
    const int64_t v = value;
    const int64_t a = v < 0 ? -v : v;
    snprintf(buffer, size, "%s%lld.%02lld", v < 0 ? "-" : "", static_cast<long long>(a / 100),
             static_cast<long long>(a % 100));
}
