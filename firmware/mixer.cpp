// The mixer engine: reads the inputs, applies the model's rules in order, mixes the swash plate and
// passes every output through its limit stage into Channels. Integer arithmetic throughout;
// divisions truncate toward zero.
#include "mixer.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "buttons.h"
#include "target.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"

volatile int32_t Channels[NUM_OUT_CHANNELS];
volatile int32_t ppmChannels[NUM_PPM_INPUTS];
volatile uint8_t ppmSync;

namespace {

MixerRaw raw;

constexpr int32_t VALUE_MIN = -32768, VALUE_MAX = 32767;
constexpr int32_t BEEP_FREQUENCY = 3951;
constexpr unsigned BEEP_MSEC = 100;

template <typename T> T abs_value(T v) { return v < 0 ? -v : v; }

int32_t clamp_value(int64_t v) {
    return static_cast<int32_t>(v < VALUE_MIN ? VALUE_MIN : v > VALUE_MAX ? VALUE_MAX : v);
}

// The value of a source byte's number (0 beyond the numbered sources), negated when inverted.
int32_t source_value(unsigned src, const int32_t *values) {
    const unsigned num = MIXER_SRC(src);
    const int32_t v = num <= NUM_SOURCES ? values[num] : 0;
    return MIXER_SRC_IS_INV(src) ? -v : v;
}

bool trainer_active(const int32_t *values) { return Model.train_sw && switch_is_on(Model.train_sw, values); }

// The first PPM-in channel mapped to `target`, or -1.
int ppm_map_find(int target) {
    for (int k = 0; k < NUM_PPM_INPUTS; k++)
        if (Model.ppm_map[k] == target) return k;
    return -1;
}

// Which of a trim's entries is current: per switch position when it has a switch (positions
// beyond the numbered sources read as off).
unsigned trim_entry_index(const Trim &trim, const int32_t *values) {
    if (!trim.sw) return 0;
    const unsigned first = MIXER_SRC(trim.sw);
    for (unsigned k = 0; k < NUM_TRIM_ENTRIES && first + k <= NUM_SOURCES; k++)
        if (values[first + k] > 0) return k;
    return 0;
}

int8_t trim_entry(const Trim &trim, const int32_t *values) {
    return trim.value[trim_entry_index(trim, values)];
}

int32_t trim_value(const Trim &trim, const int32_t *values) {
    const int32_t entry = trim_entry(trim, values);
    return trim.step <= 9 ? entry * trim.step * 100 / 10 : entry * 100;
}

// Which trim acts on each source number (-1: none): the first trim whose source, with sticks
// mapped by the stick mode, is that number. Built once per pass, and by each outside call of a
// pass step, so that a rule looks its trim up instead of searching.
// Indexed by any 7-bit source number, so that a look-up needs no range check.
constexpr unsigned TRIM_INDEX_SIZE = 128;
static_assert(MIXER_SRC(0xFF) < TRIM_INDEX_SIZE && NUM_SOURCES < TRIM_INDEX_SIZE);
using TrimIndex = int8_t[TRIM_INDEX_SIZE];

void index_trims(TrimIndex &index) {
    memset(index, -1, sizeof(index));
    for (int t = NUM_TRIMS - 1; t >= 0; t--) {
        const unsigned mapped = MIXER_MapChannel(Model.trims[t].src);
        if (mapped && mapped <= NUM_SOURCES) index[mapped] = static_cast<int8_t>(t); // 0: no source
    }
}

int32_t get_trim(unsigned src, const int32_t *values, const TrimIndex &index) {
    const int t = index[src & (TRIM_INDEX_SIZE - 1)];
    return t < 0 ? 0 : trim_value(Model.trims[t], values);
}

void beep() {
    SOUND_SetFrequency(BEEP_FREQUENCY, Transmitter.volume * 10u);
    SOUND_StartWithoutVibrating(BEEP_MSEC, nullptr);
}

constexpr const char *TEMPLATE_NAMES[TEMPLATE_LAST + 1] = {"None",    "Simple",  "Expo&DR", "Complex",
                                                           "Cyclic1", "Cyclic2", "Cyclic3"};
constexpr const char *SWASH_NAMES[SWASH_LAST + 1] = {"None", "120", "120X", "140", "90"};

} // namespace

// ---- records ------------------------------------------------------------------------------------

Mixer *MIXER_GetAllMixers() { return Model.mixers; }
Trim *MIXER_GetAllTrims() { return Model.trims; }

void MIXER_GetLimit(unsigned channel, Limit *out) {
    if (channel < NUM_OUT_CHANNELS)
        *out = Model.limits[channel];
    else
        memset(out, 0, sizeof(*out));
}

void MIXER_SetLimit(unsigned channel, const Limit *in) {
    if (channel < NUM_OUT_CHANNELS) Model.limits[channel] = *in;
}

MixerTemplate MIXER_GetTemplate(unsigned channel) {
    return channel < NUM_CHANNELS ? Model.templates[channel] : TEMPLATE_NONE;
}

void MIXER_SetTemplate(unsigned channel, MixerTemplate tmpl) {
    if (channel < NUM_CHANNELS) Model.templates[channel] = tmpl;
}

void MIXER_SetDefaultLimit(Limit *limit) {
    limit->max = 150;
    limit->min = 150;
    limit->scalar = 100;
    limit->scalar_neg = 0;
}

void MIXER_InitMixer(Mixer *mixer, unsigned channel) {
    mixer->src = static_cast<uint8_t>(channel + 1);
    mixer->dest = static_cast<uint8_t>(channel);
    mixer->sw = 0;
    mixer->scalar = 100;
    mixer->offset = 0;
    mixer->curve.type = CURVE_EXPO;
    memset(mixer->curve.points, 0, sizeof(mixer->curve.points));
}

const char *MIXER_TemplateName(unsigned tmpl) {
    return _tr(tmpl <= TEMPLATE_LAST ? TEMPLATE_NAMES[tmpl] : "Unknown");
}

const char *MIXER_SwashType(unsigned type) { return type <= SWASH_LAST ? SWASH_NAMES[type] : ""; }

// ---- channel computation ------------------------------------------------------------------------

unsigned MIXER_MapChannel(unsigned input) {
    const StickMode mode = Transmitter.mode;
    const bool swap_ele_thr = mode == MODE_2 || mode == MODE_4;
    const bool swap_ail_rud = mode == MODE_3 || mode == MODE_4;
    switch (input) {
    case SOURCE_AIL:
        return swap_ail_rud ? unsigned{SOURCE_RUD} : input;
    case SOURCE_RUD:
        return swap_ail_rud ? unsigned{SOURCE_AIL} : input;
    case SOURCE_ELE:
        return swap_ele_thr ? unsigned{SOURCE_THR} : input;
    case SOURCE_THR:
        return swap_ele_thr ? unsigned{SOURCE_ELE} : input;
    default:
        return input;
    }
}

int8_t MIXER_GetTrim(const Trim &trim) { return trim_entry(trim, raw); }
int32_t MIXER_GetTrimValue(const Trim &trim) { return trim_value(trim, raw); }

bool switch_is_on(unsigned src, const int32_t *values) { return src == 0 || source_value(src, values) > 0; }

namespace {
// Whether the last MIXER_CalcChannels copied the record of the pass before it.
bool last_pass_repeated;
} // namespace

void MIXER_Init() {
    last_pass_repeated = false;
    memset(raw, 0, sizeof(raw));
    for (auto &c : Channels)
        c = 0;
}

int32_t *MIXER_GetInputs() { return raw; }

namespace {

// The inputs as the pass holding the memos last read them (a reader's calls must not overlap).
int32_t pass_inputs[NUM_INPUTS + 1];

// `cached`: the inputs come from pass_inputs, read anew only when a control has moved.
template <bool cached> void update_raw_inputs() {
    const bool stick_override = Model.ppmin_mode == PPMIN_STICK && trainer_active(raw);
    // The stick mode maps only the four sticks (inputs 1..4); it is looked up once per pass.
    constexpr unsigned LAST_STICK = 4;
    static_assert(SOURCE_AIL <= LAST_STICK && SOURCE_ELE <= LAST_STICK && SOURCE_THR <= LAST_STICK &&
                  SOURCE_RUD <= LAST_STICK);
    unsigned mapped[LAST_STICK + 1];
    for (unsigned i = 1; i <= LAST_STICK; i++)
        mapped[i] = MIXER_MapChannel(i);
    if (cached) CHAN_ReadInputs(pass_inputs, INPUT_READER_MIXER);
    if (cached && !stick_override) {
        for (unsigned i = 1; i <= LAST_STICK; i++)
            raw[i] = pass_inputs[mapped[i]];
        memcpy(&raw[LAST_STICK + 1], &pass_inputs[LAST_STICK + 1],
               (NUM_INPUTS - LAST_STICK) * sizeof(int32_t));
    } else {
        for (int i = 1; i <= NUM_INPUTS; i++) {
            if (stick_override) {
                const int k = ppm_map_find(i);
                if (k >= 0) {
                    if (ppmSync) raw[i] = ppmChannels[k];
                    continue; // out of sync: the input keeps its last value
                }
            }
            const int input = static_cast<int>(i <= int{LAST_STICK} ? mapped[i] : static_cast<unsigned>(i));
            raw[i] = cached ? pass_inputs[input] : CHAN_ReadInput(input);
        }
    }
    if (Model.ppmin_mode == PPMIN_EXTEND && ppmSync) {
        // A count read from a file may exceed the eight PPM sources.
        const unsigned n =
            Model.num_ppmin < NUM_PPM_INPUTS ? unsigned{Model.num_ppmin} : unsigned{NUM_PPM_INPUTS};
        for (unsigned k = 0; k < n; k++)
            raw[SOURCE_FIRST_PPM + k] = ppmChannels[k];
    }
}

} // namespace

void MIXER_UpdateRawInputs() { update_raw_inputs<false>(); }

namespace {

// The last scaled curve result of each rule slot of the pass, with the input and the rule bytes it
// came from: while the sticks stand still most rules see the same input pass after pass, and the
// curve, gain and offset are a pure function of the input and those bytes, so a match gives the
// same value without evaluating. The key is every stored byte of the rule (the run-time beep latch
// is left out).
constexpr size_t RULE_KEY = offsetof(Mixer, beep_latch);
static_assert(RULE_KEY + 1 == sizeof(Mixer) && RULE_KEY > offsetof(Mixer, offset));
struct RuleMemo {
    int64_t value = 0;
    int32_t x = 0;
    uint64_t epoch = 0; // the epoch in which a full pass last found or wrote the key; 0: none
    bool valid = false;
    uint8_t key[RULE_KEY] = {};
};
RuleMemo rule_memo[NUM_MIXERS];
// The rules' epoch: full passes of one epoch meet the rules byte for byte the same, so a memo whose
// key a full pass of the current epoch found or wrote still holds its rule's bytes and is trusted
// without comparing them. A full pass that finds the rules changed starts a new epoch, and so does
// the first one after a pass of MIXER_EvalMixers, which may have met other rules.
uint64_t memo_epoch;
bool epoch_ended = true;
// Set while a pass uses the memos (the rule memos and the record of the last full pass). A pass that
// the 5 ms interrupt starts while the main loop is inside one (a page computing the channels) goes
// without them, so that neither meets an entry the other has half written.
volatile bool memos_in_use;
// Set by a pass that beeped or changed a beep rule's latch, and by a pass started while another
// holds the memos: the pass that holds them then keeps no record of its result.
volatile bool pass_effects;

// The rule's curve output for input x times its gain, plus its offset.
[[gnu::always_inline]] inline int64_t scaled_curve(int32_t x, const Mixer &mixer) {
    const int64_t value = CURVE_Evaluate(x, mixer.curve);
    return value * mixer.scalar / 100 + mixer.offset * 100;
}

} // namespace

// The body of MIXER_ApplyMixer, inlined into the pass; `memo` is the rule slot's memo, or null
// outside the pass. `epoch`: the rules' epoch in a full pass (`trusting`), 0 in any other.
// `by_dest`: `orig` holds the values of every channel at the start of the pass (the rule's own is
// at its destination); else it points at the destination's value, or is null.
template <bool trusting = false, bool by_dest = false>
[[gnu::always_inline]] static inline void apply_mixer(Mixer *mixer, int32_t *values, const int32_t *orig,
                                                      const TrimIndex &trims, RuleMemo *memo,
                                                      uint64_t epoch = 0) {
    // A destination beyond the virtual channels (only a damaged file makes one) is not written.
    if (!mixer->src || mixer->dest >= NUM_CHANNELS || !switch_is_on(mixer->sw, values)) return;
    const int32_t *orig_value = by_dest ? orig + mixer->dest : orig;
    int32_t &dest = values[SOURCE_FIRST_CHANNEL + mixer->dest];
    const int64_t cur = dest;

    const int32_t x = source_value(mixer->src, values);
    int64_t value;
    if (!memo) {
        value = scaled_curve(x, *mixer);
    } else if (trusting && memo->epoch == epoch && memo->x == x) {
        value = memo->value; // memos of an epoch are valid
    } else if (memo->valid && memo->x == x && memcmp(memo->key, mixer, RULE_KEY) == 0) {
        value = memo->value;
        memo->epoch = epoch;
    } else {
        value = scaled_curve(x, *mixer);
        memo->value = value;
        memo->x = x;
        memcpy(memo->key, mixer, RULE_KEY);
        memo->epoch = epoch;
        memo->valid = true;
    }

    switch (MIXER_MUX(*mixer)) {
    case MUX_MULTIPLY:
        value = value * cur / CHAN_FULL_SCALE;
        break;
    case MUX_ADD:
        value = value + cur;
        break;
    case MUX_MAX:
        if (cur > value) value = cur;
        break;
    case MUX_MIN:
        if (cur < value) value = cur;
        break;
    case MUX_DELAY: {
        // P is the rule's value in whole percent: 100 % of travel takes P x 50 ms. A value below
        // 1 % gives no delay (the destination follows at once) instead of a zero divisor.
        const int64_t p = abs_value(value / 100);
        if (value == 0 || !orig_value || p == 0) {
            value = cur;
            break;
        }
        const int64_t rate = 50000 / (50 * p);
        const int64_t prev = *orig_value;
        if (cur - prev > rate)
            value = prev + rate;
        else if (cur - prev < -rate)
            value = prev - rate;
        else
            value = cur;
        break;
    }
    case MUX_BEEP:
        if (orig_value) {
            const int64_t prev = *orig_value;
            if (abs_value(value - cur) > 100 && mixer->beep_latch) {
                mixer->beep_latch = 0;
                pass_effects = true;
            }
            const bool reached = (prev < value && value < cur) || (prev > value && value > cur) ||
                                 abs_value(value - cur) <= 10;
            if (!mixer->beep_latch && reached) {
                mixer->beep_latch = 1;
                beep();
                pass_effects = true;
            }
        }
        // A beep rule never changes its destination, its input's trim included.
        return;
    default:
        break; // replace, and the unnamed types 7..15
    }

    if (MIXER_APPLY_TRIM(*mixer)) {
        const int32_t trim = get_trim(MIXER_SRC(mixer->src), values, trims);
        value += MIXER_SRC_IS_INV(mixer->src) ? -trim : trim;
    }
    dest = clamp_value(value);
}

void MIXER_ApplyMixer(Mixer *mixer, int32_t *values, const int32_t *orig_value) {
    TrimIndex trims;
    index_trims(trims);
    apply_mixer(mixer, values, orig_value, trims, nullptr);
}

// The rules in order, each with its slot's memo when `memos`.
template <bool memos, bool trusting>
static void run_rules(int32_t *values, const int32_t *orig, const TrimIndex &trims, uint64_t epoch) {
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        Mixer &mixer = Model.mixers[i];
        if (!mixer.src) break;
        apply_mixer<trusting, true>(&mixer, values, orig, trims, memos ? &rule_memo[i] : nullptr, epoch);
    }
}

// Runs the rules over values; `owner` says whether this pass holds the memos, `epoch` as for
// apply_mixer.
static void eval_rules(int32_t *values, const TrimIndex &trims, bool owner, uint64_t epoch = 0) {
    int32_t orig[NUM_CHANNELS];
    memcpy(orig, values + SOURCE_FIRST_CHANNEL, sizeof(orig));
    if (owner && epoch)
        run_rules<true, true>(values, orig, trims, epoch);
    else if (owner)
        run_rules<true, false>(values, orig, trims, 0);
    else
        run_rules<false, false>(values, orig, trims, 0);
}

// Takes the memos for a pass: false when another pass holds them, which then keeps no record.
static bool take_memos() {
    if (memos_in_use) {
        pass_effects = true;
        return false;
    }
    memos_in_use = true;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return true;
}

static void give_memos() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    memos_in_use = false;
}

static void eval_mixers(int32_t *values, const TrimIndex &trims) {
    const bool owner = take_memos();
    if (owner) epoch_ended = true;
    eval_rules(values, trims, owner);
    if (owner) give_memos();
}

void MIXER_EvalMixers(int32_t *values) {
    TrimIndex trims;
    index_trims(trims);
    eval_mixers(values, trims);
}

namespace {

// The three swash plate outputs from the aileron, elevator and collective mixes (the first three
// virtual channels).
void cyclic_outputs(const int32_t *values, int32_t *out) {
    if (Model.swash_type == SWASH_NONE) {
        for (unsigned k = 0; k < 3; k++)
            out[k] = values[SOURCE_FIRST_VIRT + k];
        return;
    }
    int32_t a = values[SOURCE_FIRST_VIRT], e = values[SOURCE_FIRST_VIRT + 1],
            c = values[SOURCE_FIRST_VIRT + 2];
    if (Model.swash_invert & SWASH_INV_ELEVATOR) e = -e;
    if (Model.swash_invert & SWASH_INV_AILERON) a = -a;
    if (Model.swash_invert & SWASH_INV_COLLECTIVE) c = -c;
    const bool known = Model.swash_type <= SWASH_LAST;
    if (known) {
        a = a * Model.swash_mix[0] / 100;
        e = e * Model.swash_mix[1] / 100;
        c = c * Model.swash_mix[2] / 100;
    }
    switch (Model.swash_type) {
    case SWASH_120:
        out[0] = c - e, out[1] = c + e / 2 + a, out[2] = c + e / 2 - a;
        break;
    case SWASH_120X:
        out[0] = c - a, out[1] = c + a / 2 + e, out[2] = c + a / 2 - e;
        break;
    case SWASH_140:
        out[0] = c - e, out[1] = c + e + a, out[2] = c + e - a;
        break;
    case SWASH_90:
        out[0] = c - e, out[1] = c + a, out[2] = c - a;
        break;
    default:
        out[0] = a, out[1] = e, out[2] = c;
        break;
    }
}

} // namespace

int32_t MIXER_CreateCyclicOutput(const int32_t *values, unsigned k) {
    if (k < 1 || k > 3) return 0;
    int32_t out[3];
    cyclic_outputs(values, out);
    return out[k - 1];
}

// Inlined into each caller, so that the pass, which applies every stage, tests no flags.
[[gnu::always_inline]] static inline int32_t apply_limits(unsigned channel, const Limit &limit,
                                                          const int32_t *values,
                                                          const volatile int32_t *prev_outputs,
                                                          unsigned flags, const TrimIndex &trims) {
    if (channel >= NUM_CHANNELS) return 0;
    const unsigned src = SOURCE_FIRST_CHANNEL + channel;
    int32_t value = values[src] + get_trim(src, values, trims);
    if (channel >= NUM_OUT_CHANNELS) return value; // virtual channels have no limit stage

    bool safety = false;
    if ((flags & APPLY_SAFETY) && limit.safetysw && switch_is_on(limit.safetysw, values)) {
        value = limit.safetyval * 100;
        safety = true;
    }
    if (flags & APPLY_SCALAR) {
        const int32_t scale = value < 0 && limit.scalar_neg ? limit.scalar_neg : limit.scalar;
        value = value * scale / 100;
    }
    if ((flags & APPLY_REVERSE) && (limit.flags & LIMIT_REVERSE)) value = -value;
    if (flags & APPLY_SUBTRIM) value += limit.subtrim * 10;
    if ((flags & APPLY_SPEED) && prev_outputs && limit.speed && !safety) {
        // At one pass per 5 ms: at most `speed` sixtieths of full scale per 100 ms.
        const int32_t rate = ((limit.speed * CHAN_FULL_SCALE / 60) * 5) / 100;
        const int32_t prev = prev_outputs[channel];
        if (value - prev > rate)
            value = prev + rate;
        else if (value - prev < -rate)
            value = prev - rate;
    }
    if (flags & APPLY_LIMIT) {
        if (value > limit.max * 100) value = limit.max * 100;
        if (value < -limit.min * 100) value = -limit.min * 100;
    } else {
        value = clamp_value(value);
    }
    return value;
}

int32_t MIXER_ApplyLimits(unsigned channel, const Limit &limit, const int32_t *values,
                          const volatile int32_t *prev_outputs, unsigned flags) {
    TrimIndex trims;
    index_trims(trims);
    return apply_limits(channel, limit, values, prev_outputs, flags, trims);
}

[[gnu::always_inline]] static inline int32_t get_channel(unsigned channel, unsigned flags,
                                                         const TrimIndex &trims) {
    if (channel >= NUM_CHANNELS) return 0;
    // Trainer in channel mode: the mapped output channel is the received PPM channel, or holds its
    // last output while the frame is out of sync. Virtual channels are never overridden.
    if (Model.ppmin_mode == PPMIN_CHANNEL && channel < NUM_OUT_CHANNELS && trainer_active(raw)) {
        const int k = ppm_map_find(static_cast<int>(channel));
        if (k >= 0) return ppmSync ? ppmChannels[k] : Channels[channel];
    }
    const Limit &limit = Model.limits[channel < NUM_OUT_CHANNELS ? channel : 0];
    return apply_limits(channel, limit, raw, Channels, flags, trims);
}

int32_t MIXER_GetChannel(unsigned channel, unsigned flags) {
    TrimIndex trims;
    index_trims(trims);
    return get_channel(channel, flags, trims);
}

int32_t MIXER_GetSourceVal(unsigned source, unsigned flags) {
    if (source >= SOURCE_FIRST_CHANNEL && source < SOURCE_FIRST_PPM)
        return MIXER_GetChannel(source - SOURCE_FIRST_CHANNEL, flags);
    return source <= NUM_SOURCES ? raw[source] : 0;
}

bool MIXER_SourceAsBoolean(unsigned src) {
    if (!src) return false;
    int32_t value = MIXER_GetSourceVal(MIXER_SRC(src), APPLY_SAFETY);
    if (MIXER_SRC_IS_INV(src)) value = -value;
    return value > -9000;
}

bool MIXER_GetCachedInputs(std::span<int32_t, NUM_INPUTS + 1> values, unsigned threshold) {
    bool changed = false;
    for (int i = 1; i <= NUM_INPUTS; i++) {
        const int64_t diff = int64_t{raw[i]} - values[i];
        if (abs_value(diff) > threshold) {
            values[i] = raw[i];
            changed = true;
        }
    }
    return changed;
}

namespace {

// What a full pass reads once the inputs are read, and what it leaves: a pass that starts from the
// same state as the last one (the sticks and switches where they were, the parts of the model it
// reads unchanged, the outputs where that pass left them) gives the same result, so it is copied
// instead of computed.
struct PassRecord {
    MixerRaw raw_in, raw_out;
    int32_t channels_in[NUM_OUT_CHANNELS], channels_out[NUM_OUT_CHANNELS];
    int32_t ppm[NUM_PPM_INPUTS];
    ModelRecord model;  // only the parts a pass reads are kept
    size_t rules_bytes; // the rules kept in model.mixers: up to the first free entry, that one included
    uint8_t ppm_sync, mode;
    bool valid, rules_kept;
};
PassRecord last_pass;

// The parts of the model record a pass reads besides the rules: the trainer and swash fields with
// their neighbours, the templates, the PPM map, and the trims with the limits. The rules are read
// up to the first free entry, which ends the list.
struct ModelPart {
    size_t offset, size;
};
constexpr ModelPart MODEL_PARTS[] = {
    {offsetof(ModelRecord, num_channels), offsetof(ModelRecord, name) - offsetof(ModelRecord, num_channels)},
    {offsetof(ModelRecord, templates), sizeof(ModelRecord::templates)},
    {offsetof(ModelRecord, ppm_map), sizeof(ModelRecord::ppm_map)},
    {offsetof(ModelRecord, trims), sizeof(ModelRecord::trims)},
    {offsetof(ModelRecord, limits), sizeof(ModelRecord::limits)},
};

// The bytes of the rules up to the first free entry, that one included.
size_t rules_read() {
    unsigned n = 0;
    while (n < NUM_MIXERS && Model.mixers[n].src)
        n++;
    return (n < NUM_MIXERS ? n + 1 : n) * sizeof(Mixer);
}

bool same_model_parts(const ModelRecord &kept) {
    const auto *a = reinterpret_cast<const unsigned char *>(&kept);
    const auto *b = reinterpret_cast<const unsigned char *>(&Model);
    for (const ModelPart &part : MODEL_PARTS)
        if (memcmp(a + part.offset, b + part.offset, part.size) != 0) return false;
    return true;
}

void keep_model_parts(ModelRecord &kept) {
    auto *a = reinterpret_cast<unsigned char *>(&kept);
    const auto *b = reinterpret_cast<const unsigned char *>(&Model);
    for (const ModelPart &part : MODEL_PARTS)
        memcpy(a + part.offset, b + part.offset, part.size);
}

// Whether the rules stand as kept: the same bytes up to the kept list's free entry end both lists
// there.
bool same_rules(const PassRecord &r) {
    return r.rules_kept && memcmp(r.model.mixers, Model.mixers, r.rules_bytes) == 0;
}

// The trim index of the passes that hold the memos, with the trim sources and the stick mode it was
// built from.
struct KeptTrims {
    TrimIndex index;
    uint8_t src[NUM_TRIMS];
    StickMode mode;
    bool valid;
};
KeptTrims kept_trims;

const TrimIndex &pass_trims() {
    KeptTrims &k = kept_trims;
    bool same = k.valid && k.mode == Transmitter.mode;
    for (unsigned t = 0; t < NUM_TRIMS; t++)
        same = same && k.src[t] == Model.trims[t].src;
    if (!same) {
        index_trims(k.index);
        for (unsigned t = 0; t < NUM_TRIMS; t++)
            k.src[t] = Model.trims[t].src;
        k.mode = Transmitter.mode;
        k.valid = true;
    }
    return k.index;
}

void pass_state(int32_t *channels, int32_t *ppm) {
    for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
        channels[i] = Channels[i];
    for (unsigned i = 0; i < NUM_PPM_INPUTS; i++)
        ppm[i] = ppmChannels[i];
}

bool same_as_last_pass(const int32_t *channels, const int32_t *ppm) {
    const PassRecord &r = last_pass;
    return r.valid && memcmp(r.raw_in, raw, sizeof raw) == 0 &&
           memcmp(r.channels_in, channels, sizeof r.channels_in) == 0 && r.ppm_sync == ppmSync &&
           r.mode == Transmitter.mode && memcmp(r.ppm, ppm, sizeof r.ppm) == 0 && same_model_parts(r.model);
}

} // namespace

void MIXER_CalcChannels() {
    last_pass_repeated = false;
    const bool owner = take_memos();
    if (owner) {
        pass_effects = false;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        update_raw_inputs<true>();
    } else {
        update_raw_inputs<false>();
    }
    int32_t channels[NUM_OUT_CHANNELS], ppm[NUM_PPM_INPUTS];
    uint64_t epoch = 0;
    if (owner) {
        pass_state(channels, ppm);
        const bool rules_same = same_rules(last_pass);
        if (rules_same && same_as_last_pass(channels, ppm)) {
            memcpy(raw, last_pass.raw_out, sizeof raw);
            for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
                Channels[ch] = last_pass.channels_out[ch];
            last_pass_repeated = true;
            give_memos();
            return;
        }
        PassRecord &r = last_pass;
        r.valid = false;
        memcpy(r.raw_in, raw, sizeof raw);
        memcpy(r.channels_in, channels, sizeof channels);
        memcpy(r.ppm, ppm, sizeof ppm);
        keep_model_parts(r.model);
        if (!rules_same) {
            r.rules_kept = false;
            r.rules_bytes = rules_read();
            memcpy(r.model.mixers, Model.mixers, r.rules_bytes);
            r.rules_kept = true;
        }
        r.ppm_sync = ppmSync;
        r.mode = static_cast<uint8_t>(Transmitter.mode);
        if (!rules_same || epoch_ended) memo_epoch++;
        epoch_ended = false;
        epoch = memo_epoch;
    }
    TrimIndex own_trims;
    if (!owner) index_trims(own_trims);
    const TrimIndex &trims = owner ? pass_trims() : own_trims;
    eval_rules(raw, trims, owner, epoch);
    // The swash outputs read only virtual channels, which no output channel's write changes.
    int32_t cyclic[3];
    bool cyclic_known = false;
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        const MixerTemplate t = Model.templates[ch];
        if (t != TEMPLATE_CYCLIC1 && t != TEMPLATE_CYCLIC2 && t != TEMPLATE_CYCLIC3) continue;
        if (!cyclic_known) cyclic_outputs(raw, cyclic);
        cyclic_known = true;
        raw[SOURCE_FIRST_CHANNEL + ch] = cyclic[t - TEMPLATE_CYCLIC1];
    }
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Channels[ch] = get_channel(ch, APPLY_ALL, trims);
    if (!owner) return;
    PassRecord &r = last_pass;
    memcpy(r.raw_out, raw, sizeof raw);
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        r.channels_out[ch] = Channels[ch];
    // The PPM input may change while a pass of the main loop runs: such a pass is not kept.
    pass_state(channels, ppm);
    const bool steady = r.ppm_sync == ppmSync && memcmp(r.ppm, ppm, sizeof ppm) == 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    r.valid = steady && !pass_effects;
    give_memos();
}

bool MIXER_LastPassRepeated() {
    // A copied pass that left the state it started from: the next pass starts there again.
    const PassRecord &r = last_pass;
    return last_pass_repeated && r.valid && memcmp(r.raw_in, r.raw_out, sizeof r.raw_in) == 0 &&
           memcmp(r.channels_in, r.channels_out, sizeof r.channels_in) == 0;
}

// ---- editing the rule list ----------------------------------------------------------------------

namespace {

// Rules of a destination whose template is none, or that the swash plate fills, are not kept.
bool destination_keeps_rules(unsigned dest) {
    const MixerTemplate t = MIXER_GetTemplate(dest);
    return t != TEMPLATE_NONE && t != TEMPLATE_CYCLIC1 && t != TEMPLATE_CYCLIC2 && t != TEMPLATE_CYCLIC3;
}

} // namespace

unsigned MIXER_GetMixers(unsigned dest, Mixer *out, unsigned max) {
    unsigned count = 0;
    for (const Mixer &m : Model.mixers)
        if (m.src && m.dest == dest && count < max) out[count++] = m;
    return count;
}

bool MIXER_SetMixers(Mixer *mixers, unsigned count) {
    if (!mixers) count = 0;
    const unsigned dest = count ? unsigned{mixers[0].dest} : unsigned{NUM_CHANNELS};
    unsigned others = 0;
    for (const Mixer &m : Model.mixers)
        others += m.src && m.dest != dest;
    if (count && others + count > NUM_MIXERS) return false;

    // The new list is built aside and copied in one go, so that a pass never meets it half built.
    Mixer list[NUM_MIXERS];
    unsigned n = 0;
    for (const Mixer &m : Model.mixers)
        if (m.src && m.dest != dest && destination_keeps_rules(m.dest)) list[n++] = m;
    for (unsigned i = 0; i < count; i++) {
        Mixer &m = mixers[i];
        if (!m.src && m.curve.type == CURVE_FIXED) m.src = 1; // a constant rule stays active
        if (!m.src) continue;
        if (MIXER_GetTemplate(m.dest) != TEMPLATE_COMPLEX) MIXER_SET_APPLY_TRIM(m, true);
        // A rule beyond the virtual channels could never be computed; it is not stored.
        if (m.dest < NUM_CHANNELS) list[n++] = m;
    }

    // Grouped by destination in index order, keeping the order within each destination.
    unsigned k = 0;
    for (unsigned d = 0; d < NUM_CHANNELS; d++)
        for (unsigned i = 0; i < n; i++)
            if (list[i].dest == d) Model.mixers[k++] = list[i];
    memset(&Model.mixers[k], 0, (NUM_MIXERS - k) * sizeof(Mixer));
    return true;
}

// ---- trim buttons -------------------------------------------------------------------------------

namespace {

constexpr int TRIM_LIMIT = 100;
constexpr unsigned TRIM_TONE_MSEC = 100;
constexpr uint32_t TRIM_TONE_INTERVAL_MS = 150;
constexpr unsigned TRIM_CENTER_FREQUENCY = 3951;

ButtonAction trim_action;

// A trim's button as a mask; a button number no transmitter has (a damaged file) gives none.
uint32_t trim_button_mask(unsigned button) { return button <= BUT_LAST ? CHAN_ButtonMask(button) : 0; }
uint32_t last_position_tone; // when the last tone off centre was played
bool position_tone_played;

void trim_tone(unsigned frequency) {
    SOUND_SetFrequency(frequency, Transmitter.volume * 10u);
    SOUND_StartWithoutVibrating(TRIM_TONE_MSEC, nullptr);
}

// A trim's buttons acting as a switch: sets the entry on presses and releases.
void trim_switch(Trim &trim, int8_t &entry, bool down, uint8_t flags) {
    const bool press = flags & BUTTON_PRESS, release = flags & BUTTON_RELEASE;
    switch (trim.step) {
    case TRIM_ONOFF:
        if (press) entry = down ? -TRIM_LIMIT : TRIM_LIMIT;
        break;
    case TRIM_TOGGLE:
        if (press) entry = entry == -TRIM_LIMIT ? TRIM_LIMIT : -TRIM_LIMIT;
        break;
    case TRIM_MOMENTARY:
        if (press) entry = TRIM_LIMIT;
        if (release) entry = -TRIM_LIMIT;
        break;
    case TRIM_3POS:
        if (press) entry = down ? -TRIM_LIMIT : TRIM_LIMIT;
        if (release) entry = 0;
        break;
    default:
        break; // 195..255 have no meaning: the buttons do nothing
    }
}

// One step of a trim value: the stop at centre when crossing it, the end stops, and the tone.
void trim_step(Trim &trim, int8_t &entry, bool down, uint8_t flags) {
    const bool long_press = flags & BUTTON_LONGPRESS;
    const int m = long_press ? 9 : 1;
    int d = trim.step >= 100 ? trim.step - 90 : trim.step > 10 ? trim.step * m / 10 : m;
    if (down) d = -d;

    const int v = entry, n = v + d;
    int value = n;
    bool stopped = true;
    if ((v > 0 && n <= 0) || (v < 0 && n >= 0))
        value = 0;
    else if (n > TRIM_LIMIT)
        value = TRIM_LIMIT;
    else if (n < -TRIM_LIMIT)
        value = -TRIM_LIMIT;
    else
        stopped = false;
    entry = static_cast<int8_t>(value);
    if (stopped && long_press) BUTTON_InterruptLongPress();

    if (value == 0) {
        trim_tone(TRIM_CENTER_FREQUENCY);
        return;
    }
    const uint32_t now = CLOCK_getms();
    if (position_tone_played && now - last_position_tone < TRIM_TONE_INTERVAL_MS) return;
    const int abs_d = d < 0 ? -d : d, abs_value = value < 0 ? -value : value;
    const bool away = (d > 0) == (value > 0);
    trim_tone(abs_d > 8 ? 1000u + 10u * static_cast<unsigned>(abs_value) : away ? 1300u : 1000u);
    last_position_tone = now;
    position_tone_played = true;
}

} // namespace

unsigned MIXER_UpdateTrim(uint32_t buttons, uint8_t flags, void *) {
    for (Trim &trim : Model.trims) {
        const bool down = buttons & trim_button_mask(trim.neg);
        if (!down && !(buttons & trim_button_mask(trim.pos))) continue;
        int8_t &entry = trim.value[trim_entry_index(trim, raw)];
        if (trim.step > TRIM_STEP_MAX)
            trim_switch(trim, entry, down, flags);
        else if (!(flags & BUTTON_RELEASE))
            trim_step(trim, entry, down, flags);
    }
    return 1;
}

void MIXER_RegisterTrimButtons() {
    BUTTON_UnregisterCallback(&trim_action);
    uint32_t mask = 0;
    for (const Trim &trim : Model.trims)
        mask |= trim_button_mask(trim.pos) | trim_button_mask(trim.neg);
    BUTTON_RegisterCallback(&trim_action, mask, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS,
                            MIXER_UpdateTrim, nullptr);
}

bool MIXER_SourceHasTrim(unsigned source) {
    if (!source) return false;
    for (const Trim &trim : Model.trims)
        if (MIXER_MapChannel(trim.src) == source) return true;
    return false;
}
