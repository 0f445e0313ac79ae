// Input sources: names of sources and buttons, switch-position arithmetic, stepping in selectors,
// the legacy switch names of old model files, and the move-to-select scan.
#include "inputs.h"

#include <cstdio>
#include <cstring>

#include "mixer.h"
#include "target.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"

namespace {

// Name and position of each input 1..30 (index 0: none). Positions of one switch share a name.
struct SwitchDesc {
    const char *name;
    int8_t pos; // -1: analog input
};
constexpr SwitchDesc DESCRIPTORS[NUM_INPUTS + 1] = {
    {"", -1},    {"AIL", -1}, {"ELE", -1},  {"THR", -1},  {"RUD", -1}, {"AUX4", -1}, {"AUX5", -1},
    {"HOLD", 0}, {"HOLD", 1}, {"FMODE", 0}, {"FMODE", 1}, {"SW A", 0}, {"SW A", 1},  {"SW A", 2},
    {"SW B", 0}, {"SW B", 1}, {"SW B", 2},  {"SW C", 0},  {"SW C", 1}, {"SW C", 2},  {"SW D", 0},
    {"SW D", 1}, {"SW D", 2}, {"SW E", 0},  {"SW E", 1},  {"SW F", 0}, {"SW F", 1},  {"SW G", 0},
    {"SW G", 1}, {"SW H", 0}, {"SW H", 1},
};

constexpr const char *BUTTON_NAMES[NUM_TX_BUTTONS + 1] = {
    "None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+", "TRIMRH-",
    "TRIMRH+", "Left",    "Right",   "Down",    "Up",      "Enter",   "Exit",
};

struct LegacyName {
    const char *name;
    uint8_t src;
};
constexpr LegacyName LEGACY_NAMES[] = {
    {"DR", 8},      {"RUD DR", 8},  {"ELE_DR", 8},  {"AIL_DR", 8},  {"GEAR", 8},    {"RUD DR0", 7},
    {"RUD DR1", 8}, {"ELE DR0", 7}, {"ELE DR1", 8}, {"AIL DR0", 7}, {"AIL DR1", 8}, {"FMODE2", 10},
    {"MIX0", 9},    {"MIX1", 10},   {"GEAR0", 7},   {"GEAR1", 8},   {"MIX2", 10},
};

const SwitchDesc &descriptor(unsigned num) { return DESCRIPTORS[num <= NUM_INPUTS ? num : 0]; }

bool same_switch(unsigned a, unsigned b) {
    const char *x = descriptor(a).name, *y = descriptor(b).name;
    return x[0] && strcmp(x, y) == 0;
}

bool is_absent(int num) { return num >= 1 && num <= NUM_INPUTS && (Transmitter.ignored_inputs >> num) & 1; }

// Writes the name of src. abbrev: switch positions without their digit; real: virtual channels as
// "Virt%d".
char *source_name(std::span<char> buffer, unsigned src, bool abbrev, bool real) {
    if (buffer.empty()) return buffer.data();
    const char *prefix = MIXER_SRC_IS_INV(src) ? "!" : "";
    const unsigned num = MIXER_SRC(src);
    char *out = buffer.data();
    const size_t size = buffer.size();
    if (num == 0) {
        snprintf(out, size, "%s%s", prefix, _tr("None"));
    } else if (num <= NUM_INPUTS) {
        const SwitchDesc &d = descriptor(num);
        if (!abbrev && d.pos >= 0)
            snprintf(out, size, "%s%s%d", prefix, _tr(d.name), d.pos);
        else
            snprintf(out, size, "%s%s", prefix, _tr(d.name));
    } else if (num < SOURCE_FIRST_VIRT) {
        snprintf(out, size, "%s%s%d", prefix, _tr("Ch"), num - NUM_INPUTS);
    } else if (num < SOURCE_FIRST_PPM) {
        const char *user = Model.virtname[num - SOURCE_FIRST_VIRT];
        if (!real && user[0])
            snprintf(out, size, "%s%.*s", prefix, static_cast<int>(VIRT_NAME_LEN), user);
        else
            snprintf(out, size, "%s%s%d", prefix, _tr("Virt"), num - (SOURCE_FIRST_VIRT - 1));
    } else if (num <= NUM_SOURCES) {
        snprintf(out, size, "%s%s%d", prefix, "PPM", num - (SOURCE_FIRST_PPM - 1));
    } else {
        out[0] = '\0'; // no such source
    }
    return out;
}

// One step of a selector over 0..NUM_SOURCES, then over absent inputs in the same direction.
unsigned step_source(unsigned num, int direction) {
    int v = static_cast<int>(num);
    if (direction > 0 && v < NUM_SOURCES)
        v++;
    else if (direction < 0 && v > 0)
        v--;
    const int skip = direction ? direction : -1;
    while (v > 0 && v <= NUM_INPUTS && is_absent(v))
        v += skip;
    return static_cast<unsigned>(v < 0 ? 0 : v > NUM_SOURCES ? NUM_SOURCES : v);
}

// Move-to-select scan state: the level last reported per analog input, and which switch
// positions were on in the previous scan.
int8_t analog_level[NUM_ANALOG_INPUTS + 1];
bool switch_was_on[NUM_INPUTS + 1];
int32_t scan_inputs[NUM_INPUTS + 1]; // the inputs as the last scan read them
bool scan_found;                     // whether the last scan reported a change
constexpr int ANALOG_MOVE = 35;

} // namespace

char *INPUT_SourceName(std::span<char> buffer, unsigned src) {
    return source_name(buffer, src, false, false);
}
char *INPUT_SourceNameReal(std::span<char> buffer, unsigned src) {
    return source_name(buffer, src, false, true);
}
char *INPUT_SourceNameAbbrevSwitch(std::span<char> buffer, unsigned src) {
    return source_name(buffer, src, true, false);
}
char *INPUT_SourceNameAbbrevSwitchReal(std::span<char> buffer, unsigned src) {
    return source_name(buffer, src, true, true);
}

int INPUT_SwitchPos(unsigned src) { return descriptor(MIXER_SRC(src)).pos; }

int INPUT_NumSwitchPos(unsigned src) {
    unsigned num = MIXER_SRC(src);
    if (INPUT_SwitchPos(num) < 0) return 0;
    for (;;) {
        int next = static_cast<int>(num) + 1;
        while (is_absent(next))
            next++;
        if (next > NUM_INPUTS || !same_switch(num, static_cast<unsigned>(next))) break;
        num = static_cast<unsigned>(next);
    }
    return descriptor(num).pos + 1;
}

unsigned INPUT_GetFirstSwitch(unsigned src) {
    const int pos = INPUT_SwitchPos(src);
    return pos > 0 ? src - static_cast<unsigned>(pos) : src;
}

unsigned INPUT_GetAbbrevSource(unsigned current, unsigned candidate, int direction) {
    if (candidate == current || candidate == 0) return candidate;
    const unsigned inverted = candidate & SOURCE_INVERTED; // kept as it is
    int v = static_cast<int>(MIXER_SRC(candidate));
    const int skip = direction ? direction : -1; // a zero direction must still leave absent inputs
    for (;;) {
        const int pos = INPUT_SwitchPos(static_cast<unsigned>(v));
        if (pos > 0) v = direction > 0 ? v + INPUT_NumSwitchPos(static_cast<unsigned>(v)) - pos : v - pos;
        if (!is_absent(v)) break;
        v += skip;
    }
    return static_cast<unsigned>(v < 0 ? 0 : v > NUM_SOURCES ? NUM_SOURCES : v) | inverted;
}

unsigned INPUT_SelectSource(unsigned src, int direction, uint8_t *changed) {
    const unsigned num = MIXER_SRC(src);
    const unsigned next = step_source(num, direction);
    if (changed) *changed = next != num;
    return MIXER_SET_SRC_INV(next, MIXER_SRC_IS_INV(src));
}

unsigned INPUT_SelectAbbrevSource(unsigned src, int direction) {
    const unsigned num = MIXER_SRC(src); // whole switches are chosen without inversion
    return INPUT_GetAbbrevSource(num, step_source(num, direction), direction);
}

unsigned INPUT_SelectInput(unsigned src, unsigned new_src, uint8_t *changed) {
    if (changed) *changed = MIXER_SRC(new_src) != MIXER_SRC(src);
    return MIXER_SET_SRC_INV(new_src, MIXER_SRC_IS_INV(src));
}

const char *INPUT_ButtonName(unsigned button) {
    return button <= NUM_TX_BUTTONS ? _tr(BUTTON_NAMES[button]) : "";
}

const char *INPUT_MapSourceName(unsigned idx, unsigned *src) {
    if (idx >= sizeof(LEGACY_NAMES) / sizeof(LEGACY_NAMES[0])) return nullptr;
    if (src) *src = LEGACY_NAMES[idx].src;
    return LEGACY_NAMES[idx].name;
}

unsigned INPUT_ScanChanges() {
    // With the inputs where the last scan found them and nothing left to report then, the scan
    // would find nothing again and change none of its state.
    const bool read = CHAN_ReadInputs(scan_inputs, INPUT_READER_SCAN);
    if (!read && !scan_found) return 0;
    unsigned changed = 0;
    for (int i = 1; i <= NUM_ANALOG_INPUTS; i++) {
        const int level = scan_inputs[i] >> 7; // value / 128, rounded toward minus infinity
        const int last = analog_level[i];
        if (!changed && (level - last > ANALOG_MOVE || last - level > ANALOG_MOVE)) {
            changed = MIXER_MapChannel(static_cast<unsigned>(i));
            analog_level[i] = static_cast<int8_t>(level < -128 ? -128 : level > 127 ? 127 : level);
        }
    }
    for (int i = SOURCE_FIRST_SWITCH; i <= NUM_INPUTS; i++) {
        const bool on = scan_inputs[i] > 0;
        if (!changed && on && !switch_was_on[i]) changed = static_cast<unsigned>(i);
        switch_was_on[i] = on;
    }
    scan_found = changed != 0;
    return changed;
}

void INPUT_CheckChanges() {
    if (const unsigned changed = INPUT_ScanChanges()) GUI_HandleInput(static_cast<int>(changed));
}
