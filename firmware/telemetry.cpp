// The telemetry store: the record the protocols fill, the tables that name, bound and format every
// value of the three layouts, the update bits with their 5-second latch, and the six model alarms.
#include "telemetry.h"

#include <cstring>
#include <iterator>

#include "music.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"

// Holds the latest readings together with the capability bits that choose their layout. An
// ordinary value id has a meaning only together with the layout in force, because names, ranges,
// formats and sign handling are all looked up through TELEMETRY_Type. GPS ids are read from the
// gps fields instead, in every layout. A reading normally passes from here through
// TELEMETRY_GetValue, which cleans up signs and missing readings, to TELEMETRY_GetValueStrByValue,
// which scales it and adds the unit. The updated bits are aged only by TELEMETRY_Alarm, so that
// function has to run regularly for old values to count as stale.
TelemetryRecord Telemetry;

namespace {
// TELEMETRY_SetType leaves at most one of these two bits set; with neither set the layout is
// LAYOUT_ZARO.
constexpr uint16_t CAP_DSM = 0x01;
constexpr uint16_t CAP_FRSKY = 0x02;
enum { LAYOUT_FRSKY = 0, LAYOUT_ZARO = 1, LAYOUT_DSM = 2 };
// Bits of Transmitter.telem_units; the feet bit also switches GPS speed from km/h to mph.
constexpr uint8_t UNITS_FAHRENHEIT = 0x80;
constexpr uint8_t UNITS_FEET = 0x40;

constexpr uint32_t LATCH_MS = 5000;
constexpr uint32_t ALARM_CHECK_MS = 500;
constexpr uint32_t ALARM_SOUND_MS = 2000;
// Added to the compared value when an alarm on low values is muted, which lifts the reading away
// from its threshold.
constexpr int32_t MUTE_BELOW_OFFSET = 256;
constexpr unsigned RESET_BEEP_HZ = 3951;
constexpr unsigned RESET_BEEP_MS = 100;

// How a value is shown.
enum class Show : uint8_t {
    NUMBER,      // number text with `decimals` and `unit`
    TEMP,        // temperature in Celsius, converted to Fahrenheit when the transmitter asks
    TEMP_ZARO,   // temperature stored 20 degrees high
    ALT,         // length in metres, converted to feet when the transmitter asks
    DSM_AMPS,    // sensor counts scaled to tenths of an ampere
    ON_OFF,      // "On" when not 0
    JET_STATUS,  // turbine status text
    JET_OFFCOND, // turbine off-condition text
};

// One value of a layout. The name is `word` followed by `suffix` (0: none); `tr` says whether the
// word is translated. The short name is `short_word` + `short_suffix`, or the name when unset.
struct ValueDef {
    // Also the translation key when tr is set, so a new translated word has to be added to
    // TABLE_WORDS as well.
    const char *word;
    char suffix;
    bool tr;
    // When this is set the short name is always translated, whatever tr says; when it is null the
    // long name and its tr flag are used.
    const char *short_word;
    char short_suffix;
    Show show;
    // The stored integer counts units of 10^-decimals: with 2 decimals, 1234 stands for 12.34.
    uint8_t decimals;
    char unit;
    // Bounds in the stored scale, not in the displayed one. The DSM current limit of 762 is in
    // sensor counts, for example, and is shown as about 150 A.
    int32_t min, max;
};

// Entry whose short name equals its long name; the caller chooses whether the word is translated.
constexpr ValueDef num(const char *word, char suffix, bool tr, uint8_t decimals, char unit, int32_t min,
                       int32_t max, Show show = Show::NUMBER) {
    return {word, suffix, tr, nullptr, 0, show, decimals, unit, min, max};
}
// Entry with a short name of its own; both words are translated.
constexpr ValueDef named(const char *word, char suffix, const char *short_word, char short_suffix, Show show,
                         uint8_t decimals, char unit, int32_t min, int32_t max) {
    return {word, suffix, true, short_word, short_suffix, show, decimals, unit, min, max};
}
// Entry with a literal name that is shown untranslated and without a suffix.
constexpr ValueDef fixed(const char *text, Show show, uint8_t decimals, char unit, int32_t min, int32_t max) {
    return {text, 0, false, nullptr, 0, show, decimals, unit, min, max};
}

// Element 0 stands for value id 0 and is never shown.
constexpr ValueDef ZARO_VALUES[TELEM_ZARO_LAST + 1] = {
    {},
    named("TelemV", '1', "Volt", '1', Show::NUMBER, 1, 'V', 2, 999),
    named("TelemV", '2', "Volt", '2', Show::NUMBER, 1, 'V', 2, 999),
    named("TelemV", '3', "Volt", '3', Show::NUMBER, 1, 'V', 2, 999),
    named("TelemT", '1', "Temp", '1', Show::TEMP_ZARO, 0, 'C', -20, 220),
    named("TelemT", '2', "Temp", '2', Show::TEMP_ZARO, 0, 'C', -20, 220),
    named("TelemT", '3', "Temp", '3', Show::TEMP_ZARO, 0, 'C', -20, 220),
    named("TelemT", '4', "Temp", '4', Show::TEMP_ZARO, 0, 'C', -20, 220),
    named("TelemRPM", '1', "RPM", '1', Show::NUMBER, 0, 0, 120, 30600),
    named("TelemRPM", '2', "RPM", '2', Show::NUMBER, 0, 0, 120, 30600),
};

// Id 7 is named from two translated words; its entry holds the first of each pair.
constexpr ValueDef FRSKY_VALUES[TELEM_FRSKY_LAST + 1] = {
    {},
    named("TelemRSSI", 0, "RSSI", 0, Show::NUMBER, 0, 'd', 0, 60000),
    named("TelemV", '1', "Volt", '1', Show::NUMBER, 2, 'V', 0, 1326),
    named("TelemV", '2', "Volt", '2', Show::NUMBER, 2, 'V', 0, 8538),
    named("TelemV", '3', "Volt", '3', Show::NUMBER, 2, 'V', 0, 3000),
    num("LQI", 0, true, 0, 0, 0, 127),
    num("LRSSI", 0, true, 0, 'd', -200, -10),
    named("TelemV", 0, "Volt", 0, Show::NUMBER, 2, 'V', 0, 4800),
    named("TelemT", '1', "Temp", '1', Show::TEMP, 0, 'C', -30, 250),
    named("TelemT", '2', "Temp", '2', Show::TEMP, 0, 'C', -30, 250),
    named("TelemRPM", 0, "RPM", 0, Show::NUMBER, 0, 'R', 60, 60000),
    num("MinCell", 0, true, 2, 'V', 0, 500),
    num("AllCell", 0, true, 2, 'V', 0, 3000),
    fixed("C1", Show::NUMBER, 2, 'V', 0, 500),
    fixed("C2", Show::NUMBER, 2, 'V', 0, 500),
    fixed("C3", Show::NUMBER, 2, 'V', 0, 500),
    fixed("C4", Show::NUMBER, 2, 'V', 0, 500),
    fixed("C5", Show::NUMBER, 2, 'V', 0, 500),
    fixed("C6", Show::NUMBER, 2, 'V', 0, 500),
    num("Fuel", 0, true, 0, '%', 0, 100),
    num("Amps", 0, true, 1, 'A', 0, 1000),
    num("Alt", 0, true, 2, 'm', -50000, 900000, Show::ALT),
    num("VSI", 0, true, 2, 'm', -500000, 500000, Show::ALT),
    num("DIS", 0, true, 0, 'D', 0, 500000),
};

// Indexed directly by value id, so the entries must stay in the order of the ids. An entry
// inserted or moved here shifts the name, range and format of every id after it.
constexpr ValueDef DSM_VALUES[TELEM_DSM_LAST + 1] = {
    {},
    num("Fades", 'A', true, 0, 0, 0, 999),
    num("Fades", 'B', true, 0, 0, 0, 999),
    num("Fades", 'L', true, 0, 0, 0, 999),
    num("Fades", 'R', true, 0, 0, 0, 999),
    num("Loss", 0, true, 0, 0, 0, 999),
    num("Holds", 0, true, 0, 0, 0, 999),
    named("Volt", '1', "RxV", 0, Show::NUMBER, 2, 'V', 0, 800),
    named("Volt", '2', "Bat", 0, Show::NUMBER, 2, 'V', 0, 6000),
    num("RPM", 0, true, 0, 0, 200, 65500),
    num("Temp", 0, true, 0, 'C', -40, 538, Show::TEMP),
    num("Amps", 0, true, 1, 'A', -762, 762, Show::DSM_AMPS),
    num("Pbox.V", '1', false, 2, 'V', 0, 1000),
    num("Pbox.V", '2', false, 2, 'V', 0, 1000),
    num("Pbox.C", '1', false, 0, 0, 0, 32766),
    num("Pbox.C", '2', false, 0, 0, 0, 32766),
    num("PboxAV", '1', false, 0, 0, 0, 1, Show::ON_OFF),
    num("PboxAV", '2', false, 0, 0, 0, 1, Show::ON_OFF),
    num("PboxAC", '1', false, 0, 0, 0, 1, Show::ON_OFF),
    num("PboxAC", '2', false, 0, 0, 0, 1, Show::ON_OFF),
    num("AirSpd", 0, true, 0, 0, 0, 999),
    num("Alt.", 0, true, 1, 'm', 0, 65500, Show::ALT),
    num("Alt.max", 0, true, 1, 'm', 0, 65500, Show::ALT),
    num("g -> X", 0, true, 2, 'g', -4000, 4000),
    num("g -> Y", 0, true, 2, 'g', -4000, 4000),
    num("g -> Z", 0, true, 2, 'g', -4000, 4000),
    fixed("g max X", Show::NUMBER, 2, 'g', -4000, 4000),
    fixed("g max Y", Show::NUMBER, 2, 'g', -4000, 4000),
    fixed("g max Z", Show::NUMBER, 2, 'g', -4000, 4000),
    fixed("g min Z", Show::NUMBER, 2, 'g', -4000, 4000),
    fixed("Jc.Stat", Show::JET_STATUS, 0, 0, 0, 0),
    num("Jc.THR", 0, true, 0, '%', 0, 159),
    num("Jc.V", '1', false, 2, 'V', 0, 6000),
    num("Jc.V", '2', false, 2, 'V', 0, 6000),
    num("Jc.RPM", 0, true, 0, 0, 0, 999999),
    fixed("Jc.Temp", Show::TEMP, 0, 'C', 0, 999),
    num("Jc.Off", 0, true, 0, 0, 0, 0, Show::JET_OFFCOND),
    fixed("RxCap.A", Show::NUMBER, 2, 'A', -1800, 1800),
    fixed("RxCap.C", Show::NUMBER, 1, 0, -32766, 32766),
    fixed("RxCap.V", Show::NUMBER, 2, 'V', 0, 1260),
    fixed("BtCap.A", Show::NUMBER, 1, 'A', -1400, 1400),
    fixed("BtCap.C", Show::NUMBER, 0, 0, -32766, 32766),
    fixed("BtCap.T", Show::TEMP, 1, 'C', 0, 1500),
    fixed("Var.Alt", Show::ALT, 1, 'm', 0, 65500),
    num("Var.CR", '1', false, 1, 'm', 0, 25, Show::ALT),
    num("Var.CR", '2', false, 1, 'm', 0, 45 * 50 - 2200, Show::ALT),
    num("Var.CR", '3', false, 1, 'm', 0, 46 * 50 - 2200, Show::ALT),
    num("Var.CR", '4', false, 1, 'm', 0, 47 * 50 - 2200, Show::ALT),
    num("Var.CR", '5', false, 1, 'm', 0, 48 * 50 - 2200, Show::ALT),
    num("Var.CR", '6', false, 1, 'm', 0, 49 * 50 - 2200, Show::ALT),
    num("ESC.A", '1', false, 2, 'A', 0, 15000),
    num("ESC.A", '2', false, 1, 'A', 0, 254),
    num("ESC.V", '1', false, 2, 'V', 0, 6000),
    num("ESC.V", '2', false, 2, 'V', 0, 1270),
    num("ESC.T", '1', false, 1, 'C', 0, 1500, Show::TEMP),
    num("ESC.T", '2', false, 1, 'C', 0, 1500, Show::TEMP),
    fixed("ESC.RPM", Show::NUMBER, 0, 0, 0, 655340),
    fixed("ESC.THR", Show::NUMBER, 1, '%', 0, 1270),
    fixed("ESC.PWR", Show::NUMBER, 1, '%', 0, 1270),
};

// The words that reach _tr from the tables above.
[[maybe_unused]] constexpr const char *TABLE_WORDS[] = {
    _tr_noop("TelemV"),  _tr_noop("Volt"),    _tr_noop("TelemT"), _tr_noop("Temp"),   _tr_noop("TelemRPM"),
    _tr_noop("RPM"),     _tr_noop("RSSI"),    _tr_noop("LQI"),    _tr_noop("LRSSI"),  _tr_noop("TelemRSSI"),
    _tr_noop("MinCell"), _tr_noop("AllCell"), _tr_noop("Fuel"),   _tr_noop("Amps"),   _tr_noop("Alt"),
    _tr_noop("VSI"),     _tr_noop("DIS"),     _tr_noop("Fades"),  _tr_noop("Loss"),   _tr_noop("Holds"),
    _tr_noop("RxV"),     _tr_noop("Bat"),     _tr_noop("AirSpd"), _tr_noop("Alt."),   _tr_noop("Alt.max"),
    _tr_noop("g -> X"),  _tr_noop("g -> Y"),  _tr_noop("g -> Z"), _tr_noop("Jc.THR"), _tr_noop("Jc.RPM"),
    _tr_noop("Jc.Off"),
};

// Indexed by id - TELEM_GPS_LAT. The size comes from the id range, so an id added to that range
// without a name here would leave a null entry that is then handed to _tr.
constexpr const char *GPS_NAMES[TELEM_GPS_LAST - TELEM_GPS_LAT + 1] = {
    _tr_noop("Latitude"), _tr_noop("Longitude"), _tr_noop("Altitude"), _tr_noop("Speed"),
    _tr_noop("Time"),     _tr_noop("Heading"),   _tr_noop("SatCount"),
};

// Indexed by the code as jet_text folds it. The "?" and the empty text keep their places so that
// the texts after them stay at the right index.
constexpr const char *JET_STATUS[] = {
    "OFF",
    "WAIT FOR RPM",
    "IGNITE",
    "ACCELERATE",
    "STABILIZE",
    "LEARN HIGH",
    "LEARN LOW",
    "?",
    "SLOW DOWN",
    "MANUAL",
    "AUTO OFF",
    "RUN",
    "ACCELERATION DELAY",
    "SPEED REG",
    "TWO SHAFT REGULATE",
    "PRE HEAT",
    "PRE HEAT 2",
    "MAIN F START",
    "",
    "KERO FULL ON",
    "MAX STATE",
};
// Uses the same folded index as JET_STATUS, so the order of the texts matters here too.
constexpr const char *JET_OFFCOND[] = {
    "NA",
    "OFF BY RC",
    "OVER TEMPERATURE",
    "IGNITION TIMEOUT",
    "ACCELERATION TIMEOUT",
    "ACCELERATION TOO SLOW",
    "OVER RPM",
    "LOW RPM OFF",
    "LOW BATTERY",
    "AUTO OFF",
    "LOW TEMP OFF",
    "HIGH TEMP OFF",
    "GLOW PLUG DEFECTIVE",
    "WATCH DOG TIMER",
    "FAIL SAFE OFF",
    "MANUAL OFF",
    "POWER BATT FAIL",
    "TEMP SENSOR FAIL",
    "FUEL FAIL",
    "PROP FAIL",
    "2nd ENGINE FAIL",
    "2nd ENGINE DIFFERENTIAL TOO HIGH",
    "2nd ENGINE NO COMMUNICATION",
    "MAX OFF CONDITION",
};

// The layout's table entry of id, or nullptr for ids the layout does not have (0 included).
const ValueDef *value_def(unsigned id) {
    // The Zaro table is the starting choice and serves whenever neither of the other layouts is
    // set. The result points into a static table, so it stays valid, but it describes the id only
    // for the layout in force at this call.
    unsigned count = TELEM_ZARO_LAST;
    const ValueDef *table = ZARO_VALUES;
    switch (TELEMETRY_Type()) {
    case LAYOUT_DSM:
        count = TELEM_DSM_LAST, table = DSM_VALUES;
        break;
    case LAYOUT_FRSKY:
        count = TELEM_FRSKY_LAST, table = FRSKY_VALUES;
        break;
    default:
        break;
    }
    // The LAST ids are themselves valid, hence the inclusive test and the tables of LAST + 1
    // elements.
    return id >= 1 && id <= count ? &table[id] : nullptr;
}

bool is_gps(unsigned id) { return id >= TELEM_GPS_LAT && id <= TELEM_GPS_LAST; }

// DSM values held in the low half of their word as signed 16-bit.
bool dsm_signed16(unsigned id) {
    return id == TELEM_DSM_TEMP || id == TELEM_DSM_AMPS ||
           (id >= TELEM_DSM_ALTITUDE && id <= TELEM_DSM_GFORCE_ZMIN) || id == TELEM_DSM_RXPCAP_AMPS ||
           id == TELEM_DSM_RXPCAP_CAPACITY || id == TELEM_DSM_FPCAP_AMPS || id == TELEM_DSM_FPCAP_CAPACITY ||
           (id >= TELEM_DSM_VARIO_ALTITUDE && id <= TELEM_DSM_VARIO_CLIMBRATE6);
}

// Name from a word and a suffix character, translated or not, bounded to TELEM_NAME_LEN.
char *compose(char *buffer, const char *word, char suffix, bool tr) {
    // The translation is looked up at each call, so the tables can stay constant while the
    // language changes.
    const char *w = tr ? _tr(word) : word;
    if (suffix)
        tfp_snprintf(buffer, TELEM_NAME_LEN, "%s%c", w, suffix);
    else
        tfp_snprintf(buffer, TELEM_NAME_LEN, "%s", w);
    return buffer;
}

// The name used where a layout has no value: "FrST<id>" in FrSky, empty elsewhere.
char *fallback_name(char *buffer, unsigned id) {
    if (TELEMETRY_Type() == LAYOUT_FRSKY)
        tfp_snprintf(buffer, TELEM_NAME_LEN, "FrST%d", static_cast<int>(id));
    else
        buffer[0] = '\0';
    return buffer;
}

// The shared number text: value with d decimals and unit character u (0: none).
const char *number_text(char *buffer, int32_t value, unsigned d, char u) {
    // The text is kept to about three significant digits when there are decimals. The buffer
    // length is not checked: a sign, ten digits, a unit and the terminator need 13 bytes at most.
    char digits[16];
    char *out = buffer;
    uint32_t v = static_cast<uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        // Negating in unsigned arithmetic also gives the right magnitude for INT32_MIN, where
        // negating the signed value would overflow.
        v = 0u - v;
    }
    unsigned len = 0;
    // Runs for at least d + 1 digits, so small values get their leading zeros: 5 with two decimals
    // gives the digits 005 and the text 0.05. A value of 0 gets digits in the same way.
    for (uint32_t rest = v; rest || len < d + 1; rest /= 10)
        digits[len++] = static_cast<char>('0' + rest % 10);
    // digits[] holds the number backwards; write it forwards.
    unsigned keep = len;
    bool point = false;
    // Only short numbers get a point. With two decimals 123 becomes 1.23 and 1234 becomes 12.3,
    // while 12345 has too many digits and drops its fraction to become 123. Zero also goes the
    // other way and prints as a plain 0.
    if (d > 0 && v != 0 && len <= d + 2) {
        point = true;
        if (len == 4) keep = len - 1; // four digits and a point: the last digit gives way
    } else {
        // Keeping len - d leading digits cuts the fraction off without rounding.
        keep = len > d ? len - d : 0;
    }
    unsigned written = 0;
    for (unsigned i = 0; i < len && written < keep; i++, written++) {
        // The point goes in front of the last d digits of the full number, so its place is right
        // even when the final digit is dropped.
        if (point && i == len - d) *out++ = '.';
        *out++ = digits[len - 1 - i];
    }
    if (u) *out++ = u;
    *out = '\0';
    return buffer;
}

const char *temp_text(char *buffer, int32_t value, unsigned d, char unit) {
    const bool fahrenheit = Transmitter.telem_units & UNITS_FAHRENHEIT;
    // Gives the 32 degree offset the same decimals as the value: 250 with one decimal is 25.0 C
    // and becomes 450 + 320 = 770, shown as 77.0F.
    int32_t scale = 1;
    for (unsigned i = 0; i < d; i++)
        scale *= 10;
    if (value != 0 && unit == 'C' && fahrenheit) {
        value = static_cast<int32_t>(int64_t{value} * 9 / 5 + 32 * scale);
        unit = 'F';
    } else if (value != 0 && unit == 'F' && !fahrenheit) {
        value = static_cast<int32_t>((int64_t{value} - 32 * scale) * 5 / 9);
        unit = 'C';
    } else if (value == 0) {
        // Zero is relabelled but not converted. TELEMETRY_GetValue returns 0 for a missing
        // reading, which therefore shows as 0F instead of 32F.
        unit = fahrenheit ? 'F' : 'C';
    }
    return number_text(buffer, value, d, unit);
}

const char *alt_text(char *buffer, int32_t value, unsigned d, char unit) {
    const bool feet = Transmitter.telem_units & UNITS_FEET;
    if (value != 0 && unit == 'm' && feet) {
        // Takes 3.28 feet to the metre and keeps the decimals: 123 with one decimal, 12.3 m,
        // becomes 403 or 40.3 feet. The product is formed in 64 bits because large readings times
        // 328 do not fit in 32. Climb rates pass through here as well, so they follow the same
        // setting.
        value = static_cast<int32_t>(int64_t{value} * 328 / 100);
        unit = '\'';
    } else if (value != 0 && unit == '\'' && !feet) {
        value = static_cast<int32_t>(int64_t{value} * 100 / 328);
        unit = 'm';
    } else if (value == 0) {
        // As with temperatures, zero only takes the unit the user asked for.
        unit = feet ? '\'' : 'm';
    }
    return number_text(buffer, value, d, unit);
}

// Turbine codes above 15 skip six unused codes.
const char *jet_text(const char *const *texts, unsigned count, int32_t value) {
    // Only the low byte carries the code. Code 0x10 is 16, which folds to index 10, and 0x15 folds
    // to 15; codes 10 to 15 reach the same entries unfolded.
    unsigned c = static_cast<unsigned>(value) & 0xFF;
    if (c > 15) c -= 6;
    // The unsigned index is checked against the table size, so an unknown code gives an empty
    // text.
    return c < count ? texts[c] : "";
}

const char *gps_text(char *buffer, unsigned id, int32_t value) {
    const bool feet = Transmitter.telem_units & UNITS_FEET;
    switch (id) {
    case TELEM_GPS_LAT:
    case TELEM_GPS_LONG: {
        // The sign is shown as a hemisphere letter, so the digits below are taken from the
        // magnitude.
        const char letter = id == TELEM_GPS_LAT ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E');
        const uint32_t a = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        // Angles are in thousandths of an arc second, 3600000 to the degree. 185415500 splits into
        // 51 degrees, 30 minutes and 15.500 seconds and is marked N as a latitude.
        tfp_snprintf(buffer, TELEM_STR_LEN, "%c %3u\xc2\xb0 %02u' %02u.%03u\"", letter, unsigned(a / 3600000),
                     unsigned(a / 60000 % 60), unsigned(a / 1000 % 60), unsigned(a % 1000));
        break;
    }
    case TELEM_GPS_ALT: {
        // Altitude is in millimetres. It is widened to 64 bits because the multiplication by 328
        // passes 32 bits from about 13 km up.
        uint64_t a = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
        if (feet) a = a * 328 / 100;
        tfp_snprintf(buffer, TELEM_STR_LEN, "%c%u.%03u%s", value < 0 ? '-' : ' ', unsigned(a / 1000),
                     unsigned(a % 1000), feet ? "ft" : "m");
        break;
    }
    case TELEM_GPS_SPEED: {
        const uint64_t v = static_cast<uint32_t>(value);
        // Speed is in millimetres per second and the result in thousandths of the shown unit:
        // 10000 gives 36000, shown as 36.000km/h, or 22370, shown as 22.370mph.
        const uint64_t s = feet ? v * 2237 / 1000 : v * 3600 / 1000;
        tfp_snprintf(buffer, TELEM_STR_LEN, "%u.%03u%s", unsigned(s / 1000), unsigned(s % 1000),
                     feet ? "mph" : "km/h");
        break;
    }
    case TELEM_GPS_TIME: {
        // Date and time are packed in one word: from the low end 6 bits of seconds, 6 of minutes,
        // 5 of hours, 5 of day, 4 of month and 6 of years since 2000. The unsigned type keeps the
        // shift for the year from dragging in a sign bit.
        const uint32_t t = static_cast<uint32_t>(value);
        tfp_snprintf(buffer, TELEM_STR_LEN, "%2u:%02u:%02u %4u-%02u-%02u", unsigned(t >> 12 & 0x1F),
                     unsigned(t >> 6 & 0x3F), unsigned(t & 0x3F), unsigned(2000 + (t >> 26)),
                     unsigned(t >> 22 & 0x0F), unsigned(t >> 17 & 0x1F));
        break;
    }
    case TELEM_GPS_HEADING:
        // Heading is in tenths of a degree. 900 shows as 90.0, while four-digit values lose the
        // tenth, so 1234 shows as 123.
        number_text(buffer, value, 1, 0);
        break;
    default:
        number_text(buffer, value, 0, 0);
        break;
    }
    return buffer;
}

// Alarm state.
uint8_t k;
uint8_t alarm_state[NUM_TELEM_ALARMS]; // 0 quiet, 1 sounding, 2 or more muted
// Subtracted from the reading before it is compared with the threshold. It is set by muting and
// stays in force until TELEMETRY_ResetAlarm clears it, even after the alarm has gone quiet.
int32_t mute_value[NUM_TELEM_ALARMS];
// Earliest time of the next check, kept separately for each alarm.
uint32_t alarm_time[NUM_TELEM_ALARMS];
// The update bits of the previous latch period; TELEMETRY_IsUpdated reads them together with the
// current ones.
uint32_t last_updated[TELEM_UPDATE_WORDS];
// Earliest time of the next alarm sound. It is shared by all alarms, so their melodies do not
// start on top of each other.
uint32_t music_time;
// Time at which the current update bits are next moved to last_updated.
uint32_t error_time;
enum : uint8_t { ALARM_QUIET = 0, ALARM_SOUNDING = 1, ALARM_MUTED = 2 };

// A set bit makes the alarm fire at or below its threshold, a clear bit strictly above it,
// whatever the name of the model field suggests.
bool alarm_below(unsigned a) { return Model.telem_alarm_above & (1u << a); }

} // namespace

void TELEMETRY_SetType(int code) {
    // Both layout bits are cleared first so that two layouts can't be set together; the other
    // capability bits are kept. LAYOUT_ZARO has no bit of its own and is selected by leaving both
    // clear.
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

unsigned TELEMETRY_GetNumTelemSrc() {
    switch (TELEMETRY_Type()) {
    case LAYOUT_DSM:
        return TELEM_DSM_LAST;
    case LAYOUT_FRSKY:
        return TELEM_FRSKY_LAST;
    default:
        return TELEM_ZARO_LAST;
    }
}

void TELEMETRY_SetUpdated(unsigned id) {
    // An id beyond the bit array is ignored, which keeps the write inside it. Id 37, for example,
    // is bit 5 of word 1.
    if (id < 32 * TELEM_UPDATE_WORDS) Telemetry.updated[id / 32] |= 1u << (id % 32);
}

bool TELEMETRY_IsUpdated(unsigned id) {
    // TELEM_ANY is a request and not a bit number, so it has to be handled before the range check.
    if (id == TELEM_ANY) {
        for (unsigned w = 0; w < TELEM_UPDATE_WORDS; w++)
            if (Telemetry.updated[w] | last_updated[w]) return true;
        return false;
    }
    if (id >= 32 * TELEM_UPDATE_WORDS) return false;
    const uint32_t bit = 1u << (id % 32);
    // Reading both periods keeps a value fresh for at least one whole period after its last
    // update. With the current bits alone, every value would look stale right after each latch.
    return ((Telemetry.updated[id / 32] | last_updated[id / 32]) & bit) != 0;
}

int32_t TELEMETRY_GetStoredValue(unsigned id) {
    switch (id) {
    case TELEM_GPS_LAT:
        return Telemetry.gps.latitude;
    case TELEM_GPS_LONG:
        return Telemetry.gps.longitude;
    case TELEM_GPS_ALT:
        return Telemetry.gps.altitude;
    case TELEM_GPS_SPEED:
        return static_cast<int32_t>(Telemetry.gps.velocity);
    case TELEM_GPS_TIME:
        return static_cast<int32_t>(Telemetry.gps.time);
    case TELEM_GPS_HEADING:
        return Telemetry.gps.heading;
    case TELEM_GPS_SATCOUNT:
        return Telemetry.gps.satcount;
    default:
        // The word comes back as the protocol stored it, without the sign and missing-reading
        // handling of TELEMETRY_GetValue.
        return id < TELEM_NUM_VALUES ? Telemetry.value[id] : 0;
    }
}

int32_t TELEMETRY_GetValue(unsigned id) {
    if (is_gps(id)) return TELEMETRY_GetStoredValue(id);
    if (id == 0 || id >= TELEM_NUM_VALUES) return 0;
    int32_t v = Telemetry.value[id];
    switch (TELEMETRY_Type()) {
    case LAYOUT_ZARO:
        // 255 marks a missing temperature here. It becomes 0xFFFF so that the common test at the
        // end turns it into 0; other readings are taken as signed 16-bit numbers.
        if (id >= TELEM_ZARO_TEMP1 && id <= TELEM_ZARO_TEMP4)
            v = v == 255 ? 0xFFFF : static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF);
        break;
    case LAYOUT_DSM:
        // A stored 0xFFEC becomes -20 here; without the sign extension it would read 65516.
        if (dsm_signed16(id)) v = static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF);
        break;
    default:
        break;
    }
    // A word with its low 15 bits all set, such as 0x7FFF or 0xFFFF, stands for no reading and is
    // returned as 0.
    return (v & 0x7FFF) == 0x7FFF ? 0 : v;
}

const char *TELEMETRY_GetValueStrByValue(char *buffer, unsigned id, int32_t value) {
    // GPS ids have no entry in the layout tables, so they must be taken out before the lookup.
    if (is_gps(id)) return gps_text(buffer, id, value);
    const ValueDef *def = value_def(id);
    if (!def) return &(*buffer = '\0');
    switch (def->show) {
    case Show::NUMBER:
        return number_text(buffer, value, def->decimals, def->unit);
    case Show::TEMP:
        return temp_text(buffer, value, def->decimals, def->unit);
    case Show::TEMP_ZARO:
        // Removes the 20 degree offset, so 45 shows as 25C. A reading of 0 means no data and stays
        // 0 instead of turning into -20.
        return temp_text(buffer, value ? value - 20 : 0, def->decimals, def->unit);
    case Show::ALT:
        return alt_text(buffer, value, def->decimals, def->unit);
    case Show::DSM_AMPS:
        // One count is 1.96791 tenths of an ampere: 100 counts give 196, shown as 19.6A. The
        // limits in the table and the alarm thresholds are compared with the unscaled counts.
        return number_text(buffer, static_cast<int32_t>(int64_t{value} * 196791 / 100000), def->decimals,
                           def->unit);
    case Show::ON_OFF:
        tfp_snprintf(buffer, TELEM_STR_LEN, "%s", value ? _tr("On") : _tr("Off"));
        return buffer;
    case Show::JET_STATUS:
        tfp_snprintf(buffer, TELEM_STR_LEN, "%s", jet_text(JET_STATUS, std::size(JET_STATUS), value));
        return buffer;
    case Show::JET_OFFCOND:
        tfp_snprintf(buffer, TELEM_STR_LEN, "%s", jet_text(JET_OFFCOND, std::size(JET_OFFCOND), value));
        return buffer;
    }
    return &(*buffer = '\0');
}

const char *TELEMETRY_GetValueStr(char *buffer, unsigned id) {
    return TELEMETRY_GetValueStrByValue(buffer, id, TELEMETRY_GetValue(id));
}

char *TELEMETRY_Name(char *buffer, unsigned id) {
    const ValueDef *def = value_def(id);
    if (!def) return id == 0 ? &(*buffer = '\0') : fallback_name(buffer, id);
    // This name joins two translated words, which a single table entry can't express.
    if (TELEMETRY_Type() == LAYOUT_FRSKY && id == TELEM_FRSKY_VOLTA) {
        tfp_snprintf(buffer, TELEM_NAME_LEN, "%s%s", _tr("TelemV"), _tr("Amp"));
        return buffer;
    }
    return compose(buffer, def->word, def->suffix, def->tr);
}

char *TELEMETRY_ShortName(char *buffer, unsigned id) {
    if (id == 0) {
        tfp_snprintf(buffer, TELEM_NAME_LEN, "%s", _tr("None"));
        return buffer;
    }
    if (is_gps(id)) {
        tfp_snprintf(buffer, TELEM_NAME_LEN, "%s", _tr(GPS_NAMES[id - TELEM_GPS_LAT]));
        return buffer;
    }
    const ValueDef *def = value_def(id);
    if (!def) return fallback_name(buffer, id);
    if (TELEMETRY_Type() == LAYOUT_FRSKY && id == TELEM_FRSKY_VOLTA) {
        // Only the first byte of the translated word is used as the suffix.
        tfp_snprintf(buffer, TELEM_NAME_LEN, "%s%c", _tr("Volt"), _tr("Amps")[0]);
        return buffer;
    }
    if (def->short_word) return compose(buffer, def->short_word, def->short_suffix, true);
    return compose(buffer, def->word, def->suffix, def->tr);
}

int32_t TELEMETRY_GetMaxValue(unsigned id) {
    switch (id) {
    case TELEM_GPS_LAT:
        // In the same thousandths of an arc second that gps_text splits up; 180 degrees is
        // 648000000 and still fits in 32 bits.
        return 90 * 3600000;
    case TELEM_GPS_LONG:
        return 180 * 3600000;
    case TELEM_GPS_ALT:
    case TELEM_GPS_SPEED:
    case TELEM_GPS_TIME:
        return INT32_MAX;
    case TELEM_GPS_HEADING:
        return 3599;
    case TELEM_GPS_SATCOUNT:
        return 255;
    default: {
        const ValueDef *def = value_def(id);
        // An id that the current layout lacks has the range 0 to 0.
        return def ? def->max : 0;
    }
    }
}

int32_t TELEMETRY_GetMinValue(unsigned id) {
    switch (id) {
    case TELEM_GPS_LAT:
        return -90 * 3600000;
    case TELEM_GPS_LONG:
        return -180 * 3600000;
    case TELEM_GPS_ALT:
        return INT32_MIN;
    case TELEM_GPS_SPEED:
    case TELEM_GPS_TIME:
    case TELEM_GPS_HEADING:
    case TELEM_GPS_SATCOUNT:
        return 0;
    default: {
        const ValueDef *def = value_def(id);
        return def ? def->min : 0;
    }
    }
}

void TELEMETRY_Alarm() {
    // While telemetry is off nothing ages and no alarm is checked, so update bits and alarm states
    // stay as they were.
    if (PROTOCOL_GetTelemetryState() == PROTO_TELEM_OFF) return;
    const uint32_t now = CLOCK_getms();
    // Moving the bits instead of just clearing them gives each value a second period. With regular
    // calls a value counts as updated for 5 to 10 seconds after its last update.
    if (now >= error_time) {
        error_time = now + LATCH_MS;
        for (unsigned w = 0; w < TELEM_UPDATE_WORDS; w++) {
            last_updated[w] = Telemetry.updated[w];
            Telemetry.updated[w] = 0;
        }
    }
    // One alarm is handled per call, so each is reached only on every NUM_TELEM_ALARMS-th call and
    // its 500 ms check interval is a minimum.
    k = static_cast<uint8_t>((k + 1) % NUM_TELEM_ALARMS);
    const unsigned id = Model.telem_alarm[k];
    if (now >= alarm_time[k]) {
        alarm_time[k] = now + ALARM_CHECK_MS;
        if (id == 0 || !TELEMETRY_IsUpdated(id)) {
            // An unused alarm or one whose value has gone stale falls quiet and also loses its
            // mute offset, so it can sound afresh when data returns.
            TELEMETRY_ResetAlarm(k);
        } else {
            // Formed in 64 bits because the difference of two distant 32-bit values may not fit in
            // 32.
            const int64_t v = int64_t{TELEMETRY_GetValue(id)} - mute_value[k];
            bool hit = v > Model.telem_alarm_val[k];
            if (alarm_below(k)) hit = !hit;
            // Only a quiet alarm starts sounding. A muted one stays muted while its condition
            // holds and must first miss it once, which makes it quiet, before it can sound again.
            if (!hit)
                alarm_state[k] = ALARM_QUIET;
            else if (alarm_state[k] == ALARM_QUIET)
                alarm_state[k] = ALARM_SOUNDING;
        }
    }
    // Runs on every turn of the alarm, not only on those that check the value, so a sounding alarm
    // repeats as soon as the shared pause is over.
    if (alarm_state[k] == ALARM_SOUNDING && now >= music_time) {
        music_time = now + ALARM_SOUND_MS;
        // Only alarms from the fourth on bring up the page, and only for low ids: up to 9 in the
        // FrSky layout, 10 in Zaro and 11 in DSM.
        if (k >= 3 && id <= static_cast<unsigned>(TELEMETRY_Type()) + 9) PAGE_ShowTelemetryAlarm();
        MUSIC_Play(static_cast<Music>(MUSIC_TELEMALARM1 + k));
    }
}

void TELEMETRY_MuteAlarm() {
    for (unsigned i = 0; i < NUM_TELEM_ALARMS; i++) {
        if (alarm_state[i] != ALARM_SOUNDING) continue;
        // Makes the present reading the new zero point. With a threshold of 100 exceeded at 120,
        // the next check compares 0 and goes quiet, and the alarm returns only above 220. An alarm
        // on low values compares 256 at first instead, so with a threshold of 60 it goes quiet as
        // well.
        mute_value[i] = TELEMETRY_GetValue(Model.telem_alarm[i]) - (alarm_below(i) ? MUTE_BELOW_OFFSET : 0);
        alarm_state[i] = ALARM_MUTED;
    }
}

void TELEMETRY_ResetAlarm(unsigned alarm) {
    if (alarm >= NUM_TELEM_ALARMS) return;
    alarm_state[alarm] = ALARM_QUIET;
    // Without this the old offset would go on shifting the comparison after the alarm had been
    // reset.
    mute_value[alarm] = 0;
}

bool TELEMETRY_HasAlarm(unsigned id) {
    // Unused alarms hold id 0, so a search for 0 would match one of them.
    if (id == 0) return false;
    for (unsigned i = 0; i < NUM_TELEM_ALARMS; i++)
        if (Model.telem_alarm[i] == id) return alarm_state[i] == ALARM_SOUNDING;
    return false;
}

void TELEMETRY_ResetValues() {
    // The protocol does the actual reset; the short beep that follows only tells the user about
    // it. No callback for a next note is passed, so it is a single tone.
    PROTOCOL_ResetTelemetry();
    SOUND_SetFrequency(RESET_BEEP_HZ, Transmitter.volume * 10u);
    SOUND_StartWithoutVibrating(RESET_BEEP_MS, nullptr);
}
