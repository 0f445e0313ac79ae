// The hardware file hardware.ini: which optional switches and radio modules this transmitter has,
// and its identity seed.
#pragma once
#include "config/tx.h"

// Names of the radio modules, indexed by module number (module_enable, module_has_pa,
// module_config).
extern const char *const MODULE_NAME[NUM_TX_MODULES];

// Parses hardware.ini into Transmitter (after the defaults, before tx.ini). Returns the parser's
// result (0 clean, -1 missing file, else the first faulty line).
int CONFIG_LoadHardware();
