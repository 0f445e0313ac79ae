// The standard mixer: a fixed helicopter rule set kept in shape from the role table and the six
// switch slots, and the reordering of the first five channels when the protocol's channel order
// changes (in both mixer modes).
#include "stdmixer.h"

#include <cstring>

#include "datalog.h"
#include "inputs.h"
#include "mixer.h"
#include "timer.h"
#include "config/language.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"

namespace {

enum : uint8_t {
    VIRT1 = NUM_OUT_CHANNELS,
    VIRT2,
    VIRT3,
    VIRT10 = NUM_CHANNELS - 1,
    ORDER_LEN = 5, // channels a protocol's order names
    ROLE_MAX_RULES = 4,
    MAX_POSITIONS = 6, // positions of a switch that a rule set follows at most
};

constexpr uint8_t DEFAULT_SWITCHES[SWITCHFUNC_LAST] = {9, 7, 9, 7, 7, 9};

const uint8_t *protocol_order() {
    const uint8_t *map = PROTOCOL_ChannelMap(Model.protocol);
    return map ? map : EATRG;
}

StdChannels default_roles() {
    StdChannels r{};
    r.aileron = VIRT1;
    r.elevator = VIRT2;
    r.throttle = static_cast<uint8_t>(STDMIXER_ThrottleChannel(protocol_order()));
    r.rudder = 3;
    r.collective = VIRT3;
    r.gyro_a = 4;
    r.gyro_b = 6;
    const uint8_t *order = protocol_order();
    for (uint8_t p = 0; p < 3; p++) {
        if (order[p] == SOURCE_AIL) r.aileron_out = p;
        if (order[p] == SOURCE_ELE) r.elevator_out = p;
    }
    memcpy(r.switches, DEFAULT_SWITCHES, sizeof r.switches);
    return r;
}

bool is_replace(const Mixer &m) { return MIXER_MUX(m) == MUX_REPLACE || MIXER_MUX(m) > MUX_LAST; }

// Whether two rule switches are positions of one switch, both inverted or both not.
bool same_switch(unsigned a, unsigned b) {
    return (a & SOURCE_INVERTED) == (b & SOURCE_INVERTED) &&
           INPUT_GetFirstSwitch(MIXER_SRC(a)) == INPUT_GetFirstSwitch(MIXER_SRC(b));
}

// The hold rule of a pitch rule set of `count` rules: the last one, when it follows another switch
// than the position rules (rule 1 on). A third position rule of a three-position switch is none.
bool has_hold_rule(const Mixer *mix, unsigned count) {
    return count > 2 && !same_switch(mix[count - 1].sw, mix[1].sw);
}

// Rewrites the rules of one function: one rule per position of the slot's switch, the first without
// a switch; a pitch rule set also keeps its hold rule, which follows the hold switch.
void save_switch(unsigned dest, unsigned slot, unsigned hold_sw) {
    const unsigned s = INPUT_GetFirstSwitch(mapped_std_channels.switches[slot]);
    Mixer mix[MAX_POSITIONS + 1];
    unsigned count = MIXER_GetMixers(dest, mix, ROLE_MAX_RULES);
    if (!count) return;
    Mixer hold{};
    bool has_hold = false;
    if (hold_sw && has_hold_rule(mix, count)) {
        hold = mix[count - 1];
        has_hold = true;
        count--;
    }
    mix[0].sw = 0;
    int positions = INPUT_NumSwitchPos(s);
    if (positions < 1) positions = 1;
    if (positions > MAX_POSITIONS) positions = MAX_POSITIONS;
    unsigned k = 1;
    for (; k < static_cast<unsigned>(positions); k++) {
        if (k >= count) mix[k] = mix[k - 1];
        mix[k].sw = static_cast<uint8_t>(s + k);
    }
    if (has_hold) {
        mix[k] = hold;
        mix[k].sw = static_cast<uint8_t>(hold_sw | SOURCE_INVERTED);
        k++;
    }
    MIXER_SetMixers(mix, k);
}

bool datalog_bit(const uint8_t *set, unsigned value) { return (set[value / 8] >> (value % 8)) & 1; }
void set_datalog_bit(uint8_t *set, unsigned value, bool on) {
    const uint8_t bit = static_cast<uint8_t>(1u << (value % 8));
    set[value / 8] = static_cast<uint8_t>(on ? set[value / 8] | bit : set[value / 8] & ~bit);
}

// A reference to channel 0..4 in some numbering (first = the number of channel 0), moved by `to`;
// the inversion bit stays.
template <typename T> void move_ref(T &ref, unsigned first, const uint8_t *to) {
    const unsigned n = MIXER_SRC(ref);
    if (n < first || n >= first + ORDER_LEN) return;
    ref = static_cast<T>((ref & SOURCE_INVERTED) | (first + to[n - first]));
}

} // namespace

// The roles of a preset on a protocol without an order of its own, until a model says otherwise.
StdChannels mapped_std_channels = {VIRT1, VIRT2, 2, 3, VIRT3, 4, 6, 1, 0, {9, 7, 9, 7, 7, 9}};

unsigned STDMIXER_ThrottleChannel(const uint8_t *order) {
    if (!order) order = EATRG;
    for (unsigned p = 0; p < 3; p++)
        if (order[p] == SOURCE_THR) return p;
    return 2;
}

const char *STDMIXER_ModeName(unsigned mode) { return mode ? _tr("Standard") : _tr("Advanced"); }

void STDMIXER_Preset() {
    if (Model.mixer_mode != MIXER_STANDARD) return;
    mapped_std_channels = default_roles();
    STDMIXER_InitSwitches();
    STDMIXER_SaveSwitches();
}

// The hold switch as the model keeps it: the switch of the pitch hold rule, else that of the
// throttle channel's safety; 0 when neither follows a switch (nothing then depends on the slot).
unsigned stored_hold_switch(const StdChannels &r) {
    Mixer mix[ROLE_MAX_RULES];
    const unsigned count = MIXER_GetMixers(r.collective, mix, ROLE_MAX_RULES);
    unsigned sw = has_hold_rule(mix, count) ? mix[count - 1].sw : 0;
    if (INPUT_SwitchPos(sw) < 0 && r.throttle < NUM_OUT_CHANNELS) sw = Model.limits[r.throttle].safetysw;
    return INPUT_SwitchPos(sw) < 0 ? 0 : INPUT_GetFirstSwitch(MIXER_SRC(sw));
}

void STDMIXER_InitSwitches() {
    StdChannels &r = mapped_std_channels;
    // The hold rule and the throttle's safety carry the hold switch inverted: the slot holds it
    // plain, as the switch assignment page offers it.
    if (const unsigned hold = stored_hold_switch(r)) r.switches[SWITCHFUNC_HOLD] = static_cast<uint8_t>(hold);
    bool found[SWITCHFUNC_LAST] = {};
    found[SWITCHFUNC_HOLD] = true;
    unsigned missing = SWITCHFUNC_LAST - 1;
    for (const Mixer &m : Model.mixers) {
        if (!missing) break;
        if (!m.src || !m.sw || !is_replace(m)) continue;
        int slot = -1;
        if (m.dest == r.gyro_a || m.dest == r.gyro_b)
            slot = SWITCHFUNC_GYROSENSE;
        else if (m.dest == r.rudder)
            slot = SWITCHFUNC_DREXP_RUD;
        else if (m.dest == r.aileron)
            slot = SWITCHFUNC_DREXP_AIL;
        else if (m.dest == r.elevator)
            slot = SWITCHFUNC_DREXP_ELE;
        else if (m.dest == VIRT3)
            slot = SWITCHFUNC_FLYMODE;
        if (slot < 0 || found[slot]) continue;
        found[slot] = true;
        r.switches[slot] = m.sw;
        missing--;
    }
}

void STDMIXER_SaveSwitches() {
    const StdChannels &r = mapped_std_channels;
    save_switch(r.gyro_a, SWITCHFUNC_GYROSENSE, 0);
    save_switch(r.gyro_b, SWITCHFUNC_GYROSENSE, 0);
    save_switch(r.aileron, SWITCHFUNC_DREXP_AIL, 0);
    save_switch(r.elevator, SWITCHFUNC_DREXP_ELE, 0);
    save_switch(r.rudder, SWITCHFUNC_DREXP_RUD, 0);
    save_switch(r.throttle, SWITCHFUNC_FLYMODE, 0);
    save_switch(r.collective, SWITCHFUNC_FLYMODE, INPUT_GetFirstSwitch(r.switches[SWITCHFUNC_HOLD]));
}

// Judged with the roles a preset would give the model on its protocol, so that an advanced model
// is not measured against the table of the standard model loaded before it.
bool STDMIXER_ValidateTraditionModel() {
    const StdChannels r = default_roles();
    unsigned count[NUM_CHANNELS] = {};
    for (const Mixer &m : Model.mixers) {
        if (!m.src || m.dest >= NUM_CHANNELS) continue;
        if (m.dest == VIRT10) return false;
        if (is_replace(m)) count[m.dest]++;
    }
    if (count[r.throttle] != 3) return false;
    if (count[r.collective] != 3 && count[r.collective] != 4) return false;
    if (count[r.gyro_a] + count[r.gyro_b] < 3) return false;
    if (count[r.aileron] + count[r.elevator] + count[r.rudder] != 9) return false;
    unsigned cyclic = 0;
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++) {
        const MixerTemplate t = Model.templates[c];
        cyclic += t == TEMPLATE_CYCLIC1 || t == TEMPLATE_CYCLIC2 || t == TEMPLATE_CYCLIC3;
    }
    return cyclic == 3;
}

void STDMIXER_SetChannelOrderByProtocol() {
    StdChannels &r = mapped_std_channels;
    const uint8_t *order = protocol_order();
    uint8_t safetysw = 0;
    int16_t safetyval = 0;
    for (unsigned c = 0; c < 3; c++)
        if (Model.limits[c].safetysw) {
            safetysw = Model.limits[c].safetysw;
            safetyval = Model.limits[c].safetyval;
        }
    for (uint8_t p = 0; p < 3; p++) {
        if (order[p] == SOURCE_THR) r.throttle = p;
        if (order[p] == SOURCE_AIL) r.aileron = r.aileron_out = p;
        if (order[p] == SOURCE_ELE) r.elevator = r.elevator_out = p;
    }
    Model.limits[r.throttle].safetysw = safetysw;
    Model.limits[r.throttle].safetyval = safetyval;
    for (unsigned c : {r.aileron_out, r.elevator_out}) {
        Model.limits[c].safetysw = 0;
        Model.limits[c].safetyval = 0;
    }
    Model.templates[r.throttle] = TEMPLATE_COMPLEX;
    Model.templates[r.aileron_out] = TEMPLATE_CYCLIC1;
    Model.templates[r.elevator_out] = TEMPLATE_CYCLIC2;
    for (Mixer &m : Model.mixers) {
        if (!m.src) continue;
        if (m.dest == VIRT10)
            m = Mixer{};
        else if (is_replace(m) && MIXER_SRC(m.src) == SOURCE_THR && m.dest < NUM_OUT_CHANNELS)
            m.dest = r.throttle;
    }
    Model.templates[VIRT10] = TEMPLATE_NONE;
    MIXER_SetMixers(nullptr, 0); // packs the freed entries and sorts the moved rules in
    r.aileron = VIRT1;
    r.elevator = VIRT2;
    // Rules that came to the throttle channel from elsewhere (a template written for another
    // order) take the shape of its switch like every other function.
    if (Model.mixer_mode == MIXER_STANDARD) STDMIXER_SaveSwitches();
    for (unsigned t = 0; t < NUM_TIMERS; t++)
        if (Model.timers[t].src) {
            Model.timers[t].src = static_cast<uint8_t>(SOURCE_FIRST_CHANNEL + r.throttle);
            TIMER_Reset(t);
        }
}

void RemapChannelsForProtocol(const uint8_t *previous_order) {
    const uint8_t *order = PROTOCOL_ChannelMap(Model.protocol);
    if (!previous_order || !order || memcmp(previous_order, order, ORDER_LEN) == 0) return;
    uint8_t to[ORDER_LEN] = {};
    for (unsigned p = 0; p < ORDER_LEN; p++)
        for (uint8_t q = 0; q < ORDER_LEN; q++)
            if (order[q] == previous_order[p]) {
                to[p] = q;
                break;
            }

    for (Mixer &m : Model.mixers)
        if (m.src && m.dest < ORDER_LEN) m.dest = to[m.dest];

    // Each target channel takes what its source channel had before.
    MixerTemplate templates[ORDER_LEN];
    Limit limits[ORDER_LEN];
    uint8_t safety[ORDER_LEN];
    bool logged[ORDER_LEN];
    const unsigned first_log = unsigned{DATALOG_FIRST_SOURCE} + SOURCE_FIRST_CHANNEL - 1;
    for (unsigned c = 0; c < ORDER_LEN; c++) {
        templates[c] = Model.templates[c];
        limits[c] = Model.limits[c];
        safety[c] = Model.safety[SOURCE_FIRST_CHANNEL + c];
        logged[c] = datalog_bit(Model.datalog.source, first_log + c);
    }
    for (unsigned p = 0; p < ORDER_LEN; p++) {
        const unsigned q = to[p];
        Model.templates[q] = templates[p];
        Model.limits[q] = limits[p];
        Model.safety[SOURCE_FIRST_CHANNEL + q] = safety[p];
        set_datalog_bit(Model.datalog.source, first_log + q, logged[p]);
    }

    for (Trim &t : Model.trims) {
        move_ref(t.src, SOURCE_FIRST_CHANNEL, to);
        move_ref(t.sw, SOURCE_FIRST_CHANNEL, to);
    }
    for (Timer &t : Model.timers) {
        move_ref(t.src, SOURCE_FIRST_CHANNEL, to);
        move_ref(t.resetsrc, SOURCE_FIRST_CHANNEL, to);
    }
    // Main-page elements: value boxes number channel c as 63 + c, bars as c + 1, toggles by source.
    for (LayoutElement &e : Model.layout.elements) {
        if (!ELEM_USED(e)) break;
        uint8_t src = static_cast<uint8_t>(ELEM_SRC(e));
        switch (ELEM_TYPE(e)) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            if (src >= 63 && src < 63 + ORDER_LEN) src = static_cast<uint8_t>(63 + to[src - 63]);
            break;
        case ELEM_BAR:
            if (src >= 1 && src <= ORDER_LEN) src = static_cast<uint8_t>(1 + to[src - 1]);
            break;
        case ELEM_TOGGLE:
            move_ref(src, SOURCE_FIRST_CHANNEL, to);
            break;
        default:
            break;
        }
        ELEM_SET_SRC(e, src);
    }
    MIXER_SetMixers(nullptr, 0);
}
