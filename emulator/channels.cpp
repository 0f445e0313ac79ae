// The emulated controls: key map, stick and knob steps, switch counters, and the values the
// firmware reads for its 30 inputs under the stock or the extended switch layout.
#include "channels.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/target.h"
#include "host.h"

EmuGui gui;

namespace {

// Which button each held key pressed, so that its release clears that button even when Shift was
// let go first.
struct HeldKey {
    int key;
    int button;
};
HeldKey held[16];

// Key presses shorter than one loop pass (a press and its release handled in the same pass of the
// toolkit's event processing, as under load) must not be lost: buttons pressed since the last scan,
// and the releases that wait for that scan.
uint32_t unseen, deferred_up;
// A button the last scan saw pressed, released and pressed again before the next scan must show
// that scan as released, or the firmware would take the two presses for one held press: the
// buttons released since the scan that saw them, and the presses (and their releases) that wait
// for the next scan to report the release first.
uint32_t released_unscanned, repressed, repressed_up;

int get_button(int code, bool shift) {
    if (shift && code > 0x60) code -= 0x20;
    for (int i = 0; KEYS_BUTTONS[i]; i++)
        if (KEYS_BUTTONS[i] == code) return i + 1;
    return 0;
}

bool is_fine(AnalogSlot slot) { return gui.fine_set & (1u << slot); }

// A step key moves to the next step position beyond the current one, so from a continuous
// position it reaches the step above (or below) it, and from a step the neighbouring step.
void control_action(int key) {
    for (const auto &a : KEYS_ANALOG) {
        int32_t &pos = gui.analog[a.slot];
        if (key != a.plus && key != a.minus) continue;
        if (is_fine(a.slot)) {
            const int32_t from = gui.fine[a.slot] + 10000; // 0..20000
            pos = key == a.plus ? from / 2000 + 1 : (from + 1999) / 2000 - 1;
            pos = pos < 0 ? 0 : pos > 10 ? 10 : pos;
            gui.fine_set &= static_cast<uint16_t>(~(1u << a.slot));
        } else if (key == a.plus && pos < 10) {
            pos++;
        } else if (key == a.minus && pos > 0) {
            pos--;
        }
    }
    for (int i = 0; i < NUM_SWITCH_KEYS; i++)
        if (key == KEYS_SWITCHES[i]) gui.switch_count[i] = (gui.switch_count[i] + 1) % 6;
}

void remember(int key, int button) {
    for (auto &h : held)
        if (h.key == key || h.key == 0) {
            h = {key, button};
            return;
        }
}

constexpr uint32_t bits(int lo, int hi) {
    uint32_t m = 0;
    for (int b = lo; b <= hi; b++)
        m |= 1u << b;
    return m;
}

constexpr uint32_t HOLD_FMODE_BITS = bits(7, 10);
constexpr uint32_t TWO_POS_A = 0x7FB6D800; // positions 0 and 1 of SW A to SW H

int32_t switch_pos(int counter, int positions, int k) {
    return gui.switch_count[counter - 1] % positions == k ? 10000 : -10000;
}

// Where an input's value comes from under one switch layout: position k of a switch counter with
// `positions` positions (two or three), a stick or knob slot, or nothing (0).
struct InputSource {
    enum Kind : uint8_t { NONE, SWITCH, ANALOG } kind = NONE;
    uint8_t counter = 0, positions = 0, k = 0;
    AnalogSlot slot{};
};

InputSource switch_source(int counter, int positions, int k) {
    InputSource s;
    s.kind = InputSource::SWITCH;
    s.counter = static_cast<uint8_t>(counter);
    s.positions = static_cast<uint8_t>(positions);
    s.k = static_cast<uint8_t>(k);
    return s;
}

// Extended layout: one row per switch; a three-position test (mask3 != 0) comes first.
struct ExtSwitch {
    int first_input;
    int counter;
    uint32_t mask3;
    uint32_t mask2;
};
constexpr ExtSwitch ext_switches[] = {
    {11, 1, bits(11, 13), TWO_POS_A},  {14, 2, bits(11, 16), 0x7FB6C000}, {17, 3, bits(11, 19), 0x7FB60000},
    {20, 4, bits(11, 22), 0x7FB00000}, {23, 5, 0, bits(23, 30)},          {25, 6, 0, bits(25, 30)},
    {27, 7, 0, bits(27, 30)},          {29, 8, 0, bits(29, 30)},
};

bool read_stock_switch(int input, InputSource *source) {
    struct StockSwitch {
        int first_input, counter, positions;
    };
    static constexpr StockSwitch stock[] = {{7, 1, 2},  {9, 2, 2},  {11, 3, 3},
                                            {14, 4, 3}, {27, 5, 2}, {29, 6, 2}};
    for (const auto &s : stock)
        if (input >= s.first_input && input < s.first_input + s.positions) {
            *source = switch_source(s.counter, s.positions, input - s.first_input);
            return true;
        }
    if (input >= 17 && input <= 26) {
        *source = InputSource{};
        return true;
    }
    return false;
}

bool read_extended_switch(int input, uint32_t mask, InputSource *source) {
    for (const auto &s : ext_switches) {
        const int k = input - s.first_input;
        if (s.mask3 && !(mask & s.mask3) && k >= 0 && k < 3) {
            *source = switch_source(s.counter, 3, k);
            return true;
        }
        if (s.mask3 && !(mask & s.mask3)) continue; // three positions, but not this input
        if (!(mask & s.mask2) && k >= 0 && k < 2) {
            *source = switch_source(s.counter, 2, k);
            return true;
        }
    }
    return false;
}

int32_t analog_value(AnalogSlot slot) { return CHAN_AnalogValue(slot); }

struct SwitchWord {
    const char *word;
    uint32_t clear, set;
};
constexpr SwitchWord switch_words[] = {
    {"3x4", bits(11, 22), 0}, {"3x3", bits(11, 19), 0}, {"3x2", bits(11, 16), 0},
    {"3x1", bits(11, 13), 0}, {"2x8", TWO_POS_A, 0},    {"2x7", 0x7FB6C000, 0},
    {"2x6", 0x7FB60000, 0},   {"2x5", 0x7FB00000, 0},   {"2x4", bits(23, 30), 0},
    {"2x3", bits(25, 30), 0}, {"2x2", bits(27, 30), 0}, {"2x1", bits(29, 30), 0},
    {"potx2", bits(5, 6), 0}, {"potx1", bits(5, 5), 0}, {"nostock", 0, HOLD_FMODE_BITS},
};
constexpr uint32_t DEFAULT_IGNORED_INPUTS = 0x7FFFF860;

} // namespace

void KEYS_Down(const char *text, int key, bool shift) {
    int button = text && text[0] ? get_button((unsigned char)text[0], shift) : 0;
    if (!button) button = get_button(key, shift);
    if (button) {
        const uint32_t bit = 1u << (button - 1);
        if (released_unscanned & bit) {
            repressed |= bit;
            repressed_up &= ~bit;
        } else {
            gui.buttons |= bit;
            unseen |= bit;
        }
        remember(key, button);
        return;
    }
    for (const char p : KEYS_POWER)
        if ((text && text[0] == p && !text[1]) || key == p) {
            gui.power_off = 1;
            return;
        }
    control_action(key);
}

void KEYS_Up(int key, bool shift) {
    uint32_t up = 0;
    const int button = get_button(key, shift);
    if (button) up |= 1u << (button - 1);
    for (auto &h : held)
        if (h.key == key && h.key) {
            up |= 1u << (h.button - 1);
            h = {0, 0};
        }
    // A press the firmware has not scanned yet is released only after its next scan.
    repressed_up |= up & repressed;
    deferred_up |= up & unseen;
    released_unscanned |= up & gui.buttons & ~unseen;
    gui.buttons &= ~(up & ~unseen);
}

void KEYS_ReleaseAll() {
    const uint32_t up = gui.buttons;
    deferred_up |= up & unseen;
    released_unscanned |= up & ~unseen;
    gui.buttons &= ~(up & ~unseen);
    repressed_up |= repressed;
    memset(held, 0, sizeof(held));
}

void CHAN_ClearState() {
    memset(&gui, 0, sizeof(gui));
    memset(held, 0, sizeof(held));
    unseen = deferred_up = released_unscanned = repressed = repressed_up = 0;
}

const AnalogInput *CHAN_FindAnalog(const std::string &name) {
    for (const auto &a : CHAN_ANALOG_INPUTS)
        if (strcasecmp(name.c_str(), a.source) == 0 || strcasecmp(name.c_str(), a.label) == 0) return &a;
    return nullptr;
}

const AnalogInput *CHAN_AnalogOfSlot(AnalogSlot slot) {
    for (const auto &a : CHAN_ANALOG_INPUTS)
        if (a.slot == slot) return &a;
    return nullptr;
}

void CHAN_SetAnalog(AnalogSlot slot, int32_t value) {
    value = value < -10000 ? -10000 : value > 10000 ? 10000 : value;
    gui.fine[slot] = value;
    gui.fine_set |= static_cast<uint16_t>(1u << slot);
    gui.analog[slot] = (value + 10000 + 1000) / 2000; // the nearest step, for whoever reads it
}

int32_t CHAN_AnalogValue(AnalogSlot slot) {
    return is_fine(slot) ? gui.fine[slot] : gui.analog[slot] * 2000 - 10000;
}

void set_stick_positions() {
    gui.fine_set = 0;
    for (auto &a : gui.analog)
        a = 5;
    const StickMode mode = Transmitter.mode;
    if (mode == MODE_1 || mode == MODE_3)
        gui.analog[SLOT_RIGHT_V] = 0;
    else if (mode == MODE_2 || mode == MODE_4)
        gui.analog[SLOT_LEFT_V] = 0;
}

uint32_t ScanButtons() {
    const uint32_t buttons = gui.buttons;
    unseen = 0;
    gui.buttons &= ~deferred_up;
    deferred_up = 0;
    released_unscanned = 0;
    // This scan showed the release; the press that followed it counts from now on, as a press of
    // its own (seen by the next scan even when its key is already up again).
    gui.buttons |= repressed;
    unseen = repressed;
    deferred_up = repressed_up;
    repressed = repressed_up = 0;
    return buttons;
}

int PWR_CheckPowerSwitch() {
    HOST().poll();
    return gui.power_off;
}

namespace {

InputSource analog_source(AnalogSlot slot) {
    InputSource s;
    s.kind = InputSource::ANALOG;
    s.slot = slot;
    return s;
}

InputSource describe_input(int input, uint32_t mask) {
    InputSource source;
    if (!(mask & HOLD_FMODE_BITS)) {
        if (read_stock_switch(input, &source)) return source;
    } else if (read_extended_switch(input, mask, &source)) {
        return source;
    }
    switch (input) {
    case 1:
        return analog_source(SLOT_RIGHT_H);
    case 2:
        return analog_source(SLOT_LEFT_V);
    case 3:
        return analog_source(SLOT_RIGHT_V);
    case 4:
        return analog_source(SLOT_LEFT_H);
    case 5:
        return (mask & bits(5, 5)) ? InputSource{} : analog_source(SLOT_AUX4);
    case 6:
        return (mask & bits(5, 6)) ? InputSource{} : analog_source(SLOT_AUX5);
    default:
        return InputSource{};
    }
}

int32_t source_value(const InputSource &s) {
    switch (s.kind) {
    case InputSource::SWITCH:
        return switch_pos(s.counter, s.positions, s.k);
    case InputSource::ANALOG:
        return analog_value(s.slot);
    default:
        return 0;
    }
}

// The inputs 0..30 as read under the layout they were worked out for (the mixer reads every input
// each pass, and the layout changes only when the settings do): the control whose value is read,
// and how it becomes the input's value: a stick or knob step and nothing are linear (mul x + add);
// a switch counter gives +-10000 by the counts 0..5 it takes, any other count by the rule. A stick
// or knob set to a continuous position (its bit in gui.fine_set) reads that position instead.
struct InputRead {
    const int32_t *control = nullptr;
    bool is_switch = false;
    uint16_t fine_bit = 0; // the stick or knob's bit in gui.fine_set, 0 for the others
    uint8_t slot = 0;
    int8_t counter = -1; // the switch counter's index, -1 for the others
    int32_t mul = 0, add = 0;
    uint8_t positions = 1, k = 0;
    int32_t by_count[6] = {};
};
InputRead input_reads[NUM_INPUTS + 1];
uint64_t reads_key; // the layout mask with bit 32 set; 0: not worked out yet
const int32_t no_control = 0;

InputRead read_of(const InputSource &s) {
    InputRead r;
    r.control = &no_control;
    if (s.kind == InputSource::ANALOG) {
        r.control = &gui.analog[s.slot];
        r.fine_bit = static_cast<uint16_t>(1u << s.slot);
        r.slot = static_cast<uint8_t>(s.slot);
        r.mul = 2000;
        r.add = -10000;
    } else if (s.kind == InputSource::SWITCH) {
        r.control = &gui.switch_count[s.counter - 1];
        r.is_switch = true;
        r.counter = static_cast<int8_t>(s.counter - 1);
        r.positions = s.positions;
        r.k = s.k;
        for (int c = 0; c < 6; c++)
            r.by_count[c] = c % s.positions == s.k ? 10000 : -10000;
    }
    return r;
}

// An input's value from its read and the control's count or step `c`.
[[gnu::always_inline]] inline int32_t value_of(const InputRead &r, int32_t c, uint32_t fine_set,
                                               const int32_t *fine) {
    if (fine_set & r.fine_bit) return fine[r.slot];
    if (!r.is_switch) return c * r.mul + r.add;
    if (static_cast<uint32_t>(c) < 6) return r.by_count[c];
    return c % r.positions == r.k ? 10000 : -10000;
}

// The inputs 1..30 read from a stick or knob, and those read from a switch counter.
uint8_t analog_reads[NUM_INPUTS], switch_reads[NUM_INPUTS];
unsigned num_analog_reads, num_switch_reads;

void work_out_reads(uint32_t mask) {
    num_analog_reads = num_switch_reads = 0;
    for (int i = 0; i <= NUM_INPUTS; i++) {
        const InputRead r = read_of(describe_input(i, mask));
        input_reads[i] = r;
        if (i && r.fine_bit) analog_reads[num_analog_reads++] = static_cast<uint8_t>(i);
        if (i && r.counter >= 0) switch_reads[num_switch_reads++] = static_cast<uint8_t>(i);
    }
    reads_key = uint64_t{1} << 32 | mask;
}

// Kept out of the read itself, so that the common path stays a short leaf.
[[gnu::noinline]] int32_t read_uncommon(int input, uint32_t mask) {
    if (input >= 0 && input <= NUM_INPUTS) work_out_reads(mask);
    return source_value(describe_input(input, mask));
}

// Everything the inputs' values depend on: the controls and the switch layout. A reader of every
// input keeps the state it last read them in.
struct Controls {
    int32_t analog[NUM_ANALOG_SLOTS];
    int32_t switch_count[NUM_SWITCH_KEYS];
    int32_t fine[NUM_ANALOG_SLOTS];
    uint32_t fine_set, layout;
};
struct ReaderState {
    Controls seen;
    bool valid;
};
ReaderState readers[NUM_INPUT_READERS];

void take_controls(Controls &c) {
    memcpy(c.analog, gui.analog, sizeof c.analog);
    memcpy(c.switch_count, gui.switch_count, sizeof c.switch_count);
    memcpy(c.fine, gui.fine, sizeof c.fine);
    c.fine_set = gui.fine_set;
    c.layout = Transmitter.ignored_inputs;
}

template <size_t n> uint32_t words_differ(const int32_t (&a)[n], const int32_t (&b)[n]) {
    uint32_t diff = 0;
    for (size_t i = 0; i < n; i++)
        diff |= static_cast<uint32_t>(a[i] ^ b[i]);
    return diff;
}

} // namespace

int32_t CHAN_ReadInput(int input) {
    const uint64_t key = uint64_t{1} << 32 | Transmitter.ignored_inputs;
    if (static_cast<unsigned>(input) > NUM_INPUTS || key != reads_key)
        return read_uncommon(input, static_cast<uint32_t>(key));
    const InputRead &r = input_reads[input];
    return value_of(r, *r.control, gui.fine_set, gui.fine);
}

bool CHAN_ReadInputs(int32_t *values, InputReader reader) {
    ReaderState &state = readers[reader < NUM_INPUT_READERS ? reader : 0];
    Controls &seen = state.seen;
    const bool analog_moved = (words_differ(gui.analog, seen.analog) | words_differ(gui.fine, seen.fine) |
                               (gui.fine_set ^ seen.fine_set)) != 0;
    const bool switch_moved = words_differ(gui.switch_count, seen.switch_count) != 0;
    const bool all = !state.valid || Transmitter.ignored_inputs != seen.layout;
    if (!all && !analog_moved && !switch_moved) return false;
    take_controls(seen);
    state.valid = true;
    if ((uint64_t{1} << 32 | seen.layout) != reads_key) work_out_reads(seen.layout);
    // Only the inputs of the kind of control that moved are read again; a new layout reads all.
    // The values come from the state the reader keeps, not from the live controls.
    if (all)
        for (int i = 0; i <= NUM_INPUTS; i++)
            values[i] = 0;
    if (all || analog_moved)
        for (unsigned k = 0; k < num_analog_reads; k++) {
            const InputRead &r = input_reads[analog_reads[k]];
            values[analog_reads[k]] = value_of(r, seen.analog[r.slot], seen.fine_set, seen.fine);
        }
    if (all || switch_moved)
        for (unsigned k = 0; k < num_switch_reads; k++) {
            const InputRead &r = input_reads[switch_reads[k]];
            values[switch_reads[k]] = value_of(r, seen.switch_count[r.counter], seen.fine_set, seen.fine);
        }
    return true;
}

int32_t CHAN_ReadRawInput(int input) { return CHAN_ReadInput(input); }

void CHAN_SetSwitchCfg(const char *cfg) {
    for (const auto &w : switch_words)
        if (strcmp(cfg, w.word) == 0) {
            Transmitter.ignored_inputs = (Transmitter.ignored_inputs & ~w.clear) | w.set;
            return;
        }
    Transmitter.ignored_inputs = DEFAULT_IGNORED_INPUTS;
}

void CHAN_Init() {}

void EMU_Close(bool save) {
    if (save) {
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
    }
    HOST().exit(0);
    abort();
}
