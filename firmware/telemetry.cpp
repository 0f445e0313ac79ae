// The telemetry store: the record the protocols fill, its layout and its update bits.
#include "telemetry.h"

TelemetryRecord Telemetry;

namespace {
constexpr uint16_t CAP_DSM = 0x01;
constexpr uint16_t CAP_FRSKY = 0x02;
enum { LAYOUT_FRSKY = 0, LAYOUT_ZARO = 1, LAYOUT_DSM = 2 };
} // namespace

void TELEMETRY_SetType(int code) {
    uint16_t caps = Telemetry.capabilities & ~(CAP_DSM | CAP_FRSKY);
    if (code == LAYOUT_DSM) caps |= CAP_DSM;
    if (code == LAYOUT_FRSKY) caps |= CAP_FRSKY;
    Telemetry.capabilities = caps;
}

int TELEMETRY_Type() {
    if (Telemetry.capabilities & CAP_DSM) return LAYOUT_DSM;
    if (Telemetry.capabilities & CAP_FRSKY) return LAYOUT_FRSKY;
    return LAYOUT_ZARO;
}

void TELEMETRY_SetUpdated(unsigned id) {
    if (id < 32 * TELEM_UPDATE_WORDS) Telemetry.updated[id / 32] |= 1u << (id % 32);
}
