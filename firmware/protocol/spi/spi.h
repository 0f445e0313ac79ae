// What the four radio chip drivers share: the module numbers, the chip-select framing of every
// transaction, the module switch, the radio modes and the transmit power steps.
#pragma once
#include <cstdint>

#include "config/model.h"

// Radio module numbers, also the index of Transmitter.module_enable, module_has_pa and
// module_config. MODULE_MULTIMOD is the module switch that routes the select to one of several
// modules; MODULE_NONE stands for "no module needed".
enum ModuleIndex : uint8_t {
    MODULE_CYRF6936 = 0,
    MODULE_A7105 = 1,
    MODULE_CC2500 = 2,
    MODULE_NRF24L01 = 3,
    MODULE_MULTIMOD = 4,
    MODULE_NONE = 5,
};

// The port word of an enable pin that sits on the module switch.
constexpr uint32_t SWITCH_PORT = 0xFFFFFFFF;

// The three modes every driver's set-mode operation takes.
enum RadioMode : uint8_t { RADIO_MODE_OFF = 0, RADIO_MODE_TX = 1, RADIO_MODE_RX = 2 };

// Transmit power steps: the model's tx_power (TxPower, 0 "100uW" .. 7 "150mW") indexes these
// texts; each driver maps the index to its chip's own setting. The same table as the model file's
// words.
inline constexpr const auto &RADIO_TX_POWER_VAL = TX_POWER_WORDS;

// Chip select of a radio module (0..3): LO starts a transaction, HI ends it. A module whose
// enable pin is on the module switch (while the switch is fitted) is selected through the switch,
// which needs a short settling wait after each change.
void PROTO_CS_LO(int module);
void PROTO_CS_HI(int module);

// True when the module switch is fitted and `module`'s enable pin is one of its lines.
bool PROTO_OnSwitch(int module);
// Points the module switch at `module` (MODULE_NONE: at none): sends it the lines 0x0F with the
// module's select lines low. 0 when no switch is fitted, else the switch's answer (nonzero: it
// accepted).
int PROTO_SwitchSelect(int module);
