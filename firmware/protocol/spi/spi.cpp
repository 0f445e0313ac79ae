// Chip-select framing and the module switch, shared by the radio chip drivers.
#include "spi.h"

#include "misc.h"
#include "target.h"
#include "config/tx.h"

namespace {
// Empty iterations after a select that goes through the module switch, for its lines to settle.
constexpr uint32_t SWITCH_SETTLE_LOOPS = 20;

bool is_chip(int module) { return module >= MODULE_CYRF6936 && module <= MODULE_NRF24L01; }

void select(int module, bool selected) {
    if (!is_chip(module)) return;
    SPI_ProtoSelect(module, selected);
    if (PROTO_OnSwitch(module)) Delay(SWITCH_SETTLE_LOOPS);
}
} // namespace

bool PROTO_OnSwitch(int module) {
    return is_chip(module) && Transmitter.module_enable[MODULE_MULTIMOD].port != 0 &&
           Transmitter.module_enable[module].port == SWITCH_PORT;
}

void PROTO_CS_LO(int module) { select(module, true); }
void PROTO_CS_HI(int module) { select(module, false); }

int PROTO_SwitchSelect(int module) {
    if (Transmitter.module_enable[MODULE_MULTIMOD].port == 0) return 0;
    const unsigned lines = static_cast<unsigned>(SPI_ProtoGetPinConfig(module, PIN_SELECT));
    return SPI_ConfigSwitch(0x0F, 0x0F ^ lines);
}
