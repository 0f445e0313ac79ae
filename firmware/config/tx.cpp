// The transmitter settings file tx.ini: defaults, reading (after the hardware file) and writing
// back when the record changed.
#include "config/tx.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "misc.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/hardware.h"
#include "config/ini.h"
#include "config/language.h"

namespace {

constexpr char TX_FILE[] = "tx.ini";
constexpr char SECTION_CALIBRATE[] = "calibrate";
constexpr char SECTION_AUTODIMMER[] = "autodimmer";
constexpr char SECTION_COUNTDOWN[] = "countdowntimersettings";
constexpr char SECTION_TELEMETRY[] = "telemetry";
constexpr uint8_t UNITS_FAHRENHEIT = 0x80;
constexpr uint8_t UNITS_FEET = 0x40;

uint32_t tx_crc;

uint32_t record_crc() { return Crc(&Transmitter, sizeof Transmitter); }

// The global keys, in the order the writer writes them, with how each value is stored.
struct GlobalKey {
    const char *name;
    void (*set)(int value);
    int (*get)();
};
#define GLOBAL_KEY(field, type)                                                                              \
    GlobalKey {                                                                                              \
#field, [](int v) { Transmitter.field = static_cast<type>(v); },                                     \
                                                                      [] { return int(Transmitter.field); }  \
    }
const GlobalKey GLOBAL_KEYS[] = {
    GLOBAL_KEY(current_model, uint8_t),  GLOBAL_KEY(language, uint8_t),
    GLOBAL_KEY(music_shutdown, uint8_t), GLOBAL_KEY(mode, StickMode),
    GLOBAL_KEY(brightness, uint8_t),     GLOBAL_KEY(contrast, uint8_t),
    GLOBAL_KEY(volume, uint8_t),         GLOBAL_KEY(vibration, uint8_t),
    GLOBAL_KEY(power_alarm, uint8_t),    GLOBAL_KEY(batt_alarm, uint16_t),
    GLOBAL_KEY(batt_critical, uint16_t), GLOBAL_KEY(batt_warning_interval, uint16_t),
    GLOBAL_KEY(splash_delay, uint8_t),
};
#undef GLOBAL_KEY

int global_entry(const char *name, int value) {
    for (const GlobalKey &k : GLOBAL_KEYS) {
        if (strcasecmp(name, k.name) != 0) continue;
        // The stick mode indexes the stick tables: a mode outside 1..4 is refused.
        if (strcmp(k.name, "mode") == 0 && (value < int(MODE_1) || value > int(MODE_4))) return 0;
        k.set(value);
        return 1;
    }
    return 0;
}

int calibrate_entry(const char *section, const char *name, int value) {
    const int n = atoi(section + sizeof SECTION_CALIBRATE - 1);
    if (n <= 0) return 0;
    if (n > NUM_STICK_CALIBRATIONS) return 1; // accepted, no such input
    StickCalibration &c = Transmitter.calibration[n - 1];
    const auto v = static_cast<uint16_t>(value);
    if (strcasecmp(name, "max") == 0)
        c.max = v;
    else if (strcasecmp(name, "min") == 0)
        c.min = v;
    else if (strcasecmp(name, "zero") == 0)
        c.zero = v;
    else
        return 0;
    return 1;
}

int tx_handler(void *, const char *section, const char *name, const char *value) {
    const int number = atoi(value);
    if (section[0] == '\0') return global_entry(name, number);
    if (strncasecmp(section, SECTION_CALIBRATE, sizeof SECTION_CALIBRATE - 1) == 0 &&
        strlen(section) > sizeof SECTION_CALIBRATE - 1)
        return calibrate_entry(section, name, number);
    if (strcasecmp(section, SECTION_AUTODIMMER) == 0) {
        if (strcasecmp(name, "timer") == 0)
            Transmitter.autodimmer.timer = static_cast<uint32_t>(number);
        else if (strcasecmp(name, "dimvalue") == 0)
            Transmitter.autodimmer.dimvalue = static_cast<uint8_t>(number);
        else
            return 0;
        return 1;
    }
    if (strcasecmp(section, SECTION_COUNTDOWN) == 0) {
        if (strcasecmp(name, "prealerttime") == 0)
            Transmitter.countdowntimer.prealerttime = static_cast<uint32_t>(number);
        else if (strcasecmp(name, "prealertinterval") == 0)
            Transmitter.countdowntimer.prealertinterval = static_cast<uint16_t>(number);
        else if (strcasecmp(name, "timeupinterval") == 0)
            Transmitter.countdowntimer.timeupinterval = static_cast<uint16_t>(number);
        else
            return 0;
        return 1;
    }
    if (strcasecmp(section, SECTION_TELEMETRY) == 0) {
        // Units are only ever set here; the record starts with them cleared.
        if (strcasecmp(name, "temp") == 0) {
            if (strcasecmp(value, "farenheit") == 0) Transmitter.telem_units |= UNITS_FAHRENHEIT;
        } else if (strcasecmp(name, "length") == 0) {
            if (strcasecmp(value, "feet") == 0) Transmitter.telem_units |= UNITS_FEET;
        } else {
            return 0;
        }
        return 1;
    }
    return 0;
}

void set_defaults() {
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.current_model = 1;
    Transmitter.mode = MODE_2;
    Transmitter.brightness = 5;
    Transmitter.contrast = 5;
    Transmitter.volume = 10;
    Transmitter.batt_alarm = 4100;
    Transmitter.batt_critical = 3900;
    Transmitter.batt_warning_interval = 30;
    Transmitter.splash_delay = 35;
    Transmitter.autodimmer.timer = 20000;
    Transmitter.countdowntimer.prealerttime = 30000;
    Transmitter.countdowntimer.prealertinterval = 10000;
    Transmitter.countdowntimer.timeupinterval = 10000;
}

} // namespace

void CONFIG_LoadTx() {
    set_defaults();
    CHAN_SetSwitchCfg("");
    MCU_InitModules();
    CONFIG_LoadHardware();
    CONFIG_ParseTx(TX_FILE);
    tx_crc = record_crc();
}

int CONFIG_ParseTx(const char *path) { return CONFIG_IniParse(path, tx_handler, nullptr); }

int CONFIG_WriteTx() {
    IniWriter w;
    FILE *f = CONFIG_BeginWrite(&w, TX_FILE);
    if (!f) return 0;
    CONFIG_EnableLanguage(0);
    for (const GlobalKey &k : GLOBAL_KEYS)
        tfp_fprintf(f, "%s=%d\n", k.name, k.get());
    for (int n = 0; n < NUM_STICK_CALIBRATIONS; n++) {
        const StickCalibration &c = Transmitter.calibration[n];
        tfp_fprintf(f, "[%s%d]\n", SECTION_CALIBRATE, n + 1);
        tfp_fprintf(f, "  %s=%d\n", "max", c.max);
        tfp_fprintf(f, "  %s=%d\n", "min", c.min);
        tfp_fprintf(f, "  %s=%d\n", "zero", c.zero);
    }
    tfp_fprintf(f, "[%s]\n", SECTION_AUTODIMMER);
    tfp_fprintf(f, "%s=%u\n", "timer", Transmitter.autodimmer.timer);
    tfp_fprintf(f, "%s=%u\n", "dimvalue", unsigned(Transmitter.autodimmer.dimvalue));
    tfp_fprintf(f, "[%s]\n", SECTION_COUNTDOWN);
    tfp_fprintf(f, "%s=%u\n", "prealerttime", Transmitter.countdowntimer.prealerttime);
    tfp_fprintf(f, "%s=%u\n", "prealertinterval", unsigned(Transmitter.countdowntimer.prealertinterval));
    tfp_fprintf(f, "%s=%u\n", "timeupinterval", unsigned(Transmitter.countdowntimer.timeupinterval));
    tfp_fprintf(f, "[%s]\n", SECTION_TELEMETRY);
    tfp_fprintf(f, "%s=%s\n", "temp", (Transmitter.telem_units & UNITS_FAHRENHEIT) ? "farenheit" : "celcius");
    tfp_fprintf(f, "%s=%s\n", "length", (Transmitter.telem_units & UNITS_FEET) ? "feet" : "meters");
    CONFIG_EnableLanguage(1);
    return CONFIG_EndWrite(&w);
}

void CONFIG_SaveTxIfNeeded() {
    const uint32_t crc = record_crc();
    if (crc == tx_crc) return;
    // Stored before writing: a failed write is not retried until the record changes again.
    tx_crc = crc;
    CONFIG_WriteTx();
}
