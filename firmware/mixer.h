// The mixer: its records (rules, limits, trims) and the computation that turns the inputs into the
// 16 channel outputs every 5 ms. Values are signed 32-bit on the scale where 10000 is 100 %.
#pragma once
#include <cstdint>
#include <span>
#include <type_traits>

#include "curves.h"
#include "target.h"

enum {
    CHAN_FULL_SCALE = 10000, // 100 %
    NUM_MIXERS = 104,        // rules per model
    NUM_OUT_CHANNELS = 16,   // Ch1..Ch16, destinations 0..15
    NUM_VIRT_CHANNELS = 10,  // Virt1..Virt10, destinations 16..25
    NUM_CHANNELS = NUM_OUT_CHANNELS + NUM_VIRT_CHANNELS,
    NUM_TRIMS = 6,
    NUM_TRIM_ENTRIES = 6, // one trim value per switch position
    NUM_PPM_INPUTS = 8,
    NUM_SOURCES = 64, // highest source number
    NUM_STICKS = 4,
    NUM_ANALOG_INPUTS = 6, // sticks and knobs, sources 1..6
    VIRT_NAME_LEN = 10,    // bytes per virtual-channel name, terminator included
};

// Source numbers (bits 0-6 of a source byte; bit 7 inverts the source).
enum : uint8_t {
    SOURCE_NONE = 0,
    SOURCE_AIL = 1,
    SOURCE_ELE = 2,
    SOURCE_THR = 3,
    SOURCE_RUD = 4,
    SOURCE_FIRST_SWITCH = 7,
    SOURCE_LAST_INPUT = 30,
    SOURCE_FIRST_CHANNEL = 31, // Ch1; channel index c is source 31 + c
    SOURCE_FIRST_VIRT = 47,    // Virt1
    SOURCE_FIRST_PPM = 57,     // PPM1
    SOURCE_INVERTED = 0x80,
};
constexpr unsigned MIXER_SRC(unsigned src) { return src & 0x7F; }
constexpr bool MIXER_SRC_IS_INV(unsigned src) { return (src & SOURCE_INVERTED) != 0; }
constexpr uint8_t MIXER_SET_SRC_INV(unsigned src, bool inv) {
    return static_cast<uint8_t>(inv ? src | SOURCE_INVERTED : src & 0x7F);
}

enum MuxType : uint8_t {
    MUX_REPLACE = 0,
    MUX_MULTIPLY,
    MUX_ADD,
    MUX_MAX,
    MUX_MIN,
    MUX_DELAY,
    MUX_BEEP,
    MUX_LAST = MUX_BEEP, // 7..15 act like replace
};

enum : uint8_t { MIXER_MUX_MASK = 0x0F, MIXER_USETRIM = 0x10 };

// One mixer rule. Every byte is meaningful (no padding): the model is compared by a CRC of its bytes.
struct Mixer {
    Curve curve;
    uint8_t src;        // source byte; 0 marks a free entry and ends the list
    uint8_t dest;       // channel index 0..25
    uint8_t sw;         // source byte: the rule applies while it is on; 0 = always
    int8_t scalar;      // percent, after the curve
    int8_t offset;      // percent, added after the gain
    uint8_t flags;      // bits 0-3 MuxType, bit 4 use the input's trim
    uint8_t beep_latch; // run-time state of a beep rule, never stored
};
static_assert(sizeof(Mixer) == 21);
static_assert(std::has_unique_object_representations_v<Mixer>);

constexpr MuxType MIXER_MUX(const Mixer &m) { return static_cast<MuxType>(m.flags & MIXER_MUX_MASK); }
constexpr void MIXER_SET_MUX(Mixer &m, unsigned mux) {
    m.flags = static_cast<uint8_t>((m.flags & ~MIXER_MUX_MASK) | (mux & MIXER_MUX_MASK));
}
constexpr bool MIXER_APPLY_TRIM(const Mixer &m) { return (m.flags & MIXER_USETRIM) != 0; }
constexpr void MIXER_SET_APPLY_TRIM(Mixer &m, bool on) {
    m.flags = static_cast<uint8_t>(on ? m.flags | MIXER_USETRIM : m.flags & ~MIXER_USETRIM);
}

enum : uint8_t { LIMIT_REVERSE = 0x01, LIMIT_FAILSAFE_EN = 0x02 };

// The limit stage of one output channel.
struct Limit {
    uint8_t flags;      // LIMIT_REVERSE, LIMIT_FAILSAFE_EN
    uint8_t safetysw;   // source byte: while on, the output is forced to safetyval; 0 = none
    int16_t safetyval;  // percent
    uint8_t max;        // upper travel limit, percent
    uint8_t min;        // lower travel limit as a positive percent (the limit is -min)
    uint8_t scalar;     // percent
    uint8_t scalar_neg; // percent for negative values; 0 = use scalar
    int8_t failsafe;    // percent
    uint8_t speed;      // servo speed limit, 0 = unlimited
    int16_t subtrim;    // tenths of a percent
};
static_assert(sizeof(Limit) == 12);
static_assert(std::has_unique_object_representations_v<Limit>);

// Trim step encoding: 1..99 tenths of a percent, 100..190 whole percent (value - 90), then the
// four modes in which the trim buttons act as a switch.
enum : uint8_t {
    TRIM_STEP_MAX_TENTHS = 99,
    TRIM_STEP_MAX = 190,
    TRIM_ONOFF = 191,
    TRIM_TOGGLE = 192,
    TRIM_MOMENTARY = 193,
    TRIM_3POS = 194,
};

struct Trim {
    uint8_t src;  // input (or output channel 31..46) the trim acts on
    uint8_t pos;  // button number that moves it up, 0 = none
    uint8_t neg;  // button number that moves it down, 0 = none
    uint8_t step; // TrimStep encoding above
    uint8_t sw;   // first position of a switch: one value per position; 0 = one value
    int8_t value[NUM_TRIM_ENTRIES];
};
static_assert(sizeof(Trim) == 11);
static_assert(std::has_unique_object_representations_v<Trim>);

enum SwashType : uint32_t {
    SWASH_NONE = 0,
    SWASH_120,
    SWASH_120X,
    SWASH_140,
    SWASH_90,
    SWASH_LAST = SWASH_90
};
enum : uint8_t { SWASH_INV_ELEVATOR = 0x01, SWASH_INV_AILERON = 0x02, SWASH_INV_COLLECTIVE = 0x04 };

enum MixerTemplate : uint8_t {
    TEMPLATE_NONE = 0,
    TEMPLATE_SIMPLE,
    TEMPLATE_EXPO_DR,
    TEMPLATE_COMPLEX,
    TEMPLATE_CYCLIC1,
    TEMPLATE_CYCLIC2,
    TEMPLATE_CYCLIC3,
    TEMPLATE_LAST = TEMPLATE_CYCLIC3,
};

enum PpmInMode : uint8_t { PPMIN_NONE = 0, PPMIN_CHANNEL = 1, PPMIN_STICK = 2, PPMIN_EXTEND = 3 };

// Steps of the limit stage (MIXER_ApplyLimits); 0x20 and 0x40 have no meaning.
enum : unsigned {
    APPLY_REVERSE = 0x01,
    APPLY_LIMIT = 0x02,
    APPLY_SAFETY = 0x04,
    APPLY_SUBTRIM = 0x08,
    APPLY_SCALAR = 0x10,
    APPLY_SPEED = 0x80,
    APPLY_ALL = 0xFF,
};

// The raw array: one value per source number 0..64. 1..30 inputs of this pass, 31..56 the mixed
// values of channel indices 0..25 before the limit stage, 57..64 PPM-in channels (extend mode).
using MixerRaw = int32_t[NUM_SOURCES + 1];

// The 16 outputs, written at the end of each pass.
extern volatile int32_t Channels[NUM_OUT_CHANNELS];

// Received PPM-in channels (+-10000) and whether the frame is in sync. Nothing captures PPM frames
// on the desktop, so they stay 0 unless set by a test.
extern volatile int32_t ppmChannels[NUM_PPM_INPUTS];
extern volatile uint8_t ppmSync;

// ---- records ------------------------------------------------------------------------------------
Mixer *MIXER_GetAllMixers();
Trim *MIXER_GetAllTrims();
// Copies the limit of a channel (all zeros for a virtual channel, index above 15).
void MIXER_GetLimit(unsigned channel, Limit *out);
// Stores the limit of an output channel; does nothing for a virtual channel.
void MIXER_SetLimit(unsigned channel, const Limit *in);
MixerTemplate MIXER_GetTemplate(unsigned channel);
void MIXER_SetTemplate(unsigned channel, MixerTemplate tmpl);
// Sets max, min 150, scalar 100, scalar_neg 0; leaves the other fields.
void MIXER_SetDefaultLimit(Limit *limit);
// A fresh rule for channel: input channel + 1, gain 100 %, a straight expo curve; the smooth flag
// and the flags byte are left as they are.
void MIXER_InitMixer(Mixer *mixer, unsigned channel);
const char *MIXER_TemplateName(unsigned tmpl);
const char *MIXER_SwashType(unsigned type);

// ---- channel computation ------------------------------------------------------------------------
// Zeroes the raw array and Channels.
void MIXER_Init();
// One pass: inputs, rules, swash plate, limit stage into Channels.
void MIXER_CalcChannels();
// True when the last MIXER_CalcChannels copied the recorded pass and that pass left the outputs
// and the raw values as it found them: until an input, the model or the outputs change, every
// further pass is the same copy and changes nothing.
bool MIXER_LastPassRepeated();
int32_t *MIXER_GetInputs();
// Limit stage of channel index 0..25 with the given apply flags, or the PPM-in channel override.
int32_t MIXER_GetChannel(unsigned channel, unsigned flags);
// Sources 31..56 through MIXER_GetChannel, every other source number its raw value.
int32_t MIXER_GetSourceVal(unsigned source, unsigned flags);
// A source byte as a switch: on unless the value (with the safety applied) is at -9000 or below.
bool MIXER_SourceAsBoolean(unsigned src);
// Copies every input 1..30 that moved by more than threshold from values[] (indexed by source
// number) into it; true if any did.
bool MIXER_GetCachedInputs(std::span<int32_t, NUM_INPUTS + 1> values, unsigned threshold);

// The steps of a pass, also used by the editors' previews with private arrays.
void MIXER_UpdateRawInputs();
void MIXER_EvalMixers(int32_t *raw);
// Applies one rule to raw (65 entries). orig_value: the destination's value before this pass, or
// null (then delay rules follow at once and beep rules stay silent).
void MIXER_ApplyMixer(Mixer *mixer, int32_t *raw, const int32_t *orig_value);
// The limit stage: steps chosen by the apply flags; prev_outputs (16 entries) are last pass's
// outputs for the speed limit, or null.
int32_t MIXER_ApplyLimits(unsigned channel, const Limit &limit, const int32_t *raw,
                          const volatile int32_t *prev_outputs, unsigned flags);
// Swash-plate output k = 1..3 (0 for any other k).
int32_t MIXER_CreateCyclicOutput(const int32_t *raw, unsigned k);
// A source byte is on: true for 0, else its raw value (negated when inverted) is above 0.
bool switch_is_on(unsigned src, const int32_t *raw);

// Stick mode: which physical axis plays the role of input 1..4 (its own inverse).
unsigned MIXER_MapChannel(unsigned input);
// The trim's current entry (per switch position when it has a switch) and its value on the
// channel scale.
int8_t MIXER_GetTrim(const Trim &trim);
int32_t MIXER_GetTrimValue(const Trim &trim);

// ---- editing the rule list and the trims ---------------------------------------------------------
// Copies, in list order, up to max active rules whose destination is dest; returns how many.
unsigned MIXER_GetMixers(unsigned dest, Mixer *out, unsigned max);
// Replaces all rules of one destination (that of the first given rule) by the given ones, drops
// the rules of destinations whose template is none or cyclic, and orders the list by destination,
// keeping the order within each. A constant rule without a source gets source 1, a rule still
// without a source is skipped, and each stored rule uses its input's trim unless its destination's
// template is complex: these changes are made in the caller's array too. With no rules it only
// re-checks, compacts and orders the list. False (list unchanged) when there is no room.
bool MIXER_SetMixers(Mixer *mixers, unsigned count);
// Registers the trim button handler for the buttons of all six trims (press, release, long press).
void MIXER_RegisterTrimButtons();
// The trim button handler: moves each trim whose button is among the buttons by its step (stopping
// at centre and at +-100), or sets it as a switch in the four switch modes. Always accepts.
unsigned MIXER_UpdateTrim(uint32_t buttons, uint8_t flags, void *data);
// Whether some trim acts on the source number (trim sources mapped by the stick mode).
bool MIXER_SourceHasTrim(unsigned source);

// ---- built with the standard mixer --------------------------------------------------------------
// Advanced mode: moves the first five channels from previous_order (five input numbers) to the
// order of the model's protocol.
void RemapChannelsForProtocol(const uint8_t *previous_order);
// Standard mode: the role table and switch slots after a model or template was read.
void STDMIXER_Preset();
void STDMIXER_SetChannelOrderByProtocol();
// Fills the six switch slots from the model's rules.
void STDMIXER_InitSwitches();
// Rewrites the rule sets of every standard function from the switch slots.
void STDMIXER_SaveSwitches();
// Whether the model's rules have the standard helicopter shape (may switch to standard mode).
bool STDMIXER_ValidateTraditionModel();
// "Advanced" or "Standard", translated.
const char *STDMIXER_ModeName(unsigned mode);
