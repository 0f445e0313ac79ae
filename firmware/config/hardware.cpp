// Reader of hardware.ini: extra switches, the transmitter id seed and the radio modules' pins,
// power amplifiers and configuration bytes.
#include "config/hardware.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "misc.h"
#include "target.h"
#include "config/ini.h"

const char *const MODULE_NAME[NUM_TX_MODULES] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};

namespace {

// A hexadecimal value; more than 32 bits is refused (reads as 0) rather than cut to its low digits.
uint32_t hex_value(const char *value) { return lead_hextou(value); }

// True if `name` is `word`, one separator character of any kind, then the module's name.
bool module_key(const char *name, const char *word, int module) {
    const size_t n = strlen(word);
    return strncasecmp(name, word, n) == 0 && name[n] != '\0' &&
           strcasecmp(name + n + 1, MODULE_NAME[module]) == 0;
}

int module_entry(const char *name, const char *value) {
    if (strcasecmp(name, "force") == 0) {
        if (lead_atoi(value)) Transmitter.extra_hardware |= EXTRA_FORCE_MODULES;
        return 1;
    }
    for (int m = 0; m < NUM_TX_MODULES; m++) {
        // A pin that is not valid here (or any pin of the fifth module) is tried as the other keys
        // and ends as an error; the fifth module's pin is stored all the same.
        if (module_key(name, "enable", m) && MCU_SetPin(&Transmitter.module_enable[m], value)) return 1;
        if (module_key(name, "has_pa", m)) {
            const auto bit = static_cast<uint8_t>(1u << m);
            Transmitter.module_has_pa = static_cast<uint8_t>(
                lead_atoi(value) ? Transmitter.module_has_pa | bit : Transmitter.module_has_pa & ~bit);
            return 1;
        }
        if (module_key(name, "config", m)) {
            Transmitter.module_config[m] = static_cast<uint8_t>(hex_value(value));
            return 1;
        }
    }
    return 0;
}

int hardware_handler(void *, const char *section, const char *name, const char *value) {
    if (section[0] == '\0') {
        if (strcasecmp(name, "extra-switches") == 0)
            CHAN_SetSwitchCfg(value);
        else if (strcasecmp(name, "txid") == 0)
            Transmitter.txid = hex_value(value);
        return 1;
    }
    if (strcasecmp(section, "modules") == 0) return module_entry(name, value);
    return 0;
}

} // namespace

int CONFIG_LoadHardware() { return CONFIG_IniParse("hardware.ini", hardware_handler, nullptr); }
