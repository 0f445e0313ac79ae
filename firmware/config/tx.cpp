// The transmitter settings file tx.ini: defaults, reading (after the hardware file) and writing
// back when the record changed.
#include "config/tx.h"

#include <cstdlib>
#include <cstring>
#include <span>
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

// How a key's value is stored in its field and written.
enum class Encoding : uint8_t {
    SIGNED,   // written with "%d"; read as an int
    UNSIGNED, // written with "%u"; read as any 32-bit number
    UNIT,     // a unit bit: written as its word; reading the word sets it, nothing clears it
};

// One key of a section: its name, its field, how its value is read and written. Every key of
// tx.ini is always written, so the reader and the writer walk the same records. Numbers are
// stored truncated to the field's width; one that does not fit in 32 bits (or in an int, for a
// signed key) reads as 0, as a malformed one does.
struct TxKey {
    const char *name;
    void *field;  // in a numbered section: the field of the first section's record
    uint8_t size; // the field's width in bytes
    Encoding encoding;
    uint8_t bit = 0;                          // UNIT: the bit in the field
    const char *on = nullptr, *off = nullptr; // UNIT: the words for the bit set and clear
};

// A section: "[name]", or "[name1]".."[name<count>]" when numbered (section n's fields lie
// (n - 1) * stride bytes after the first's); the global keys come before any header. The writer
// writes the sections and their keys in table order, each key line after `indent`.
struct TxSection {
    const char *name;
    unsigned count; // 0: not numbered
    size_t stride;
    const char *indent;
    std::span<const TxKey> keys;
};

#define FIELD(f) &Transmitter.f, sizeof Transmitter.f
// The stick mode is kept as read: modes other than 1..4 remap nothing, and no table is indexed by it.
const TxKey GLOBAL_KEYS[] = {
    {"current_model", FIELD(current_model), Encoding::SIGNED},
    {"language", FIELD(language), Encoding::SIGNED},
    {"music_shutdown", FIELD(music_shutdown), Encoding::SIGNED},
    {"mode", FIELD(mode), Encoding::SIGNED},
    {"brightness", FIELD(brightness), Encoding::SIGNED},
    {"contrast", FIELD(contrast), Encoding::SIGNED},
    {"volume", FIELD(volume), Encoding::SIGNED},
    {"vibration", FIELD(vibration), Encoding::SIGNED},
    {"power_alarm", FIELD(power_alarm), Encoding::SIGNED},
    {"batt_alarm", FIELD(batt_alarm), Encoding::SIGNED},
    {"batt_critical", FIELD(batt_critical), Encoding::SIGNED},
    {"batt_warning_interval", FIELD(batt_warning_interval), Encoding::SIGNED},
    {"splash_delay", FIELD(splash_delay), Encoding::SIGNED},
};
const TxKey CALIBRATE_KEYS[] = {
    {"max", FIELD(calibration[0].max), Encoding::SIGNED},
    {"min", FIELD(calibration[0].min), Encoding::SIGNED},
    {"zero", FIELD(calibration[0].zero), Encoding::SIGNED},
};
const TxKey AUTODIMMER_KEYS[] = {
    {"timer", FIELD(autodimmer.timer), Encoding::UNSIGNED},
    {"dimvalue", FIELD(autodimmer.dimvalue), Encoding::UNSIGNED},
};
const TxKey COUNTDOWN_KEYS[] = {
    {"prealerttime", FIELD(countdowntimer.prealerttime), Encoding::UNSIGNED},
    {"prealertinterval", FIELD(countdowntimer.prealertinterval), Encoding::UNSIGNED},
    {"timeupinterval", FIELD(countdowntimer.timeupinterval), Encoding::UNSIGNED},
};
const TxKey TELEMETRY_KEYS[] = {
    {"temp", FIELD(telem_units), Encoding::UNIT, UNITS_FAHRENHEIT, "farenheit", "celcius"},
    {"length", FIELD(telem_units), Encoding::UNIT, UNITS_FEET, "feet", "meters"},
};
#undef FIELD

const TxSection SECTIONS[] = {
    {"", 0, 0, "", GLOBAL_KEYS},
    {SECTION_CALIBRATE, NUM_STICK_CALIBRATIONS, sizeof(StickCalibration), "  ", CALIBRATE_KEYS},
    {SECTION_AUTODIMMER, 0, 0, "", AUTODIMMER_KEYS},
    {SECTION_COUNTDOWN, 0, 0, "", COUNTDOWN_KEYS},
    {SECTION_TELEMETRY, 0, 0, "", TELEMETRY_KEYS},
};

void *field_of(const TxSection &s, const TxKey &k, unsigned n) {
    return static_cast<uint8_t *>(k.field) + n * s.stride;
}

uint32_t load(const void *field, uint8_t size) {
    uint8_t b8;
    uint16_t b16;
    uint32_t b32;
    switch (size) {
    case 1:
        memcpy(&b8, field, 1);
        return b8;
    case 2:
        memcpy(&b16, field, 2);
        return b16;
    default:
        memcpy(&b32, field, 4);
        return b32;
    }
}

void store(void *field, uint8_t size, uint32_t value) {
    const auto b8 = static_cast<uint8_t>(value);
    const auto b16 = static_cast<uint16_t>(value);
    switch (size) {
    case 1:
        memcpy(field, &b8, 1);
        break;
    case 2:
        memcpy(field, &b16, 2);
        break;
    default:
        memcpy(field, &value, 4);
        break;
    }
}

int read_key(const TxSection &s, const TxKey &k, unsigned n, const char *value) {
    void *field = field_of(s, k, n);
    switch (k.encoding) {
    case Encoding::SIGNED:
        store(field, k.size, static_cast<uint32_t>(lead_atoi(value)));
        break;
    case Encoding::UNSIGNED:
        store(field, k.size, lead_atou(value));
        break;
    case Encoding::UNIT:
        if (strcasecmp(value, k.on) == 0) store(field, k.size, load(field, k.size) | k.bit);
        break;
    }
    return 1;
}

void write_key(FILE *f, const TxSection &s, const TxKey &k, unsigned n) {
    const uint32_t v = load(field_of(s, k, n), k.size);
    switch (k.encoding) {
    case Encoding::SIGNED:
        tfp_fprintf(f, "%s%s=%d\n", s.indent, k.name, static_cast<int>(v));
        break;
    case Encoding::UNSIGNED:
        tfp_fprintf(f, "%s%s=%u\n", s.indent, k.name, v);
        break;
    case Encoding::UNIT:
        tfp_fprintf(f, "%s%s=%s\n", s.indent, k.name, (v & k.bit) ? k.on : k.off);
        break;
    }
}

int key_entry(const TxSection &s, unsigned n, const char *name, const char *value) {
    for (const TxKey &k : s.keys)
        if (strcasecmp(name, k.name) == 0) return read_key(s, k, n, value);
    return 0;
}

int tx_handler(void *, const char *section, const char *name, const char *value) {
    for (const TxSection &s : SECTIONS) {
        if (s.count == 0) {
            if (strcasecmp(section, s.name) == 0) return key_entry(s, 0, name, value);
            continue;
        }
        // "<name><n>": n from 1; numbers beyond the section's count are accepted and ignored.
        const size_t len = strlen(s.name);
        if (strncasecmp(section, s.name, len) != 0 || section[len] == '\0') continue;
        const int n = lead_atoi(section + len);
        if (n <= 0) return 0;
        if (static_cast<unsigned>(n) > s.count) return 1;
        return key_entry(s, static_cast<unsigned>(n - 1), name, value);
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
    for (const TxSection &s : SECTIONS) {
        const unsigned count = s.count ? s.count : 1;
        for (unsigned n = 0; n < count; n++) {
            if (s.count)
                tfp_fprintf(f, "[%s%d]\n", s.name, static_cast<int>(n + 1));
            else if (s.name[0])
                tfp_fprintf(f, "[%s]\n", s.name);
            for (const TxKey &k : s.keys)
                write_key(f, s, k, n);
        }
    }
    CONFIG_EnableLanguage(1);
    return CONFIG_EndWrite(&w);
}

void CONFIG_SaveTxIfNeeded() {
    const uint32_t crc = record_crc();
    if (crc == tx_crc) return;
    // Stored only once the file is written: after a failed write the next save tries again.
    if (CONFIG_WriteTx()) tx_crc = crc;
}
