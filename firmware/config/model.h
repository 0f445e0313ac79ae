// The model record: everything about the model in use, its defaults, names and change detection.
// The model file is its text image.
#pragma once
#include <cstdint>
#include <span>
#include <type_traits>

#include "mixer.h"

enum {
    NUM_PROTO_OPTS = 8,
    NUM_TIMERS = 4,
    NUM_ELEMS = 27,     // main-page layout slots
    NUM_QUICKPAGES = 4, // pages reachable by the quick-page keys
    NUM_TELEM_ALARMS = 6,
    NUM_SAFETY = NUM_SOURCES + 1, // per source number 0..64; 0 = the protocol's throttle channel
    MODEL_NAME_LEN = 24,          // 22 characters, terminator and one spare byte
    MODEL_ICON_LEN = 24,          // "modelico/" and a file name of at most 14 characters
    NUM_DATALOG_SOURCES = 130,
    DATALOG_SOURCE_BYTES = (NUM_DATALOG_SOURCES + 7) / 8,
};

enum ModelType : uint32_t {
    MODELTYPE_HELI = 0,
    MODELTYPE_PLANE,
    MODELTYPE_MULTI,
    MODELTYPE_LAST = MODELTYPE_MULTI
};

enum TxPower : uint32_t {
    TXPOWER_100uW = 0,
    TXPOWER_300uW,
    TXPOWER_1mW,
    TXPOWER_3mW,
    TXPOWER_10mW,
    TXPOWER_30mW,
    TXPOWER_100mW,
    TXPOWER_150mW,
    TXPOWER_LAST = TXPOWER_150mW,
};

enum TimerType : uint32_t {
    TIMER_STOPWATCH = 0,
    TIMER_STOPWATCH_PROP,
    TIMER_COUNTDOWN,
    TIMER_COUNTDOWN_PROP,
    TIMER_PERMANENT,
    TIMER_LAST = TIMER_PERMANENT,
};

enum SafetyCheck : uint8_t { SAFE_NONE = 0, SAFE_MIN, SAFE_ZERO, SAFE_MAX, SAFE_LAST = SAFE_MAX };

enum ElementType : uint8_t {
    ELEM_SMALLBOX = 0,
    ELEM_BIGBOX,
    ELEM_TOGGLE,
    ELEM_BAR,
    ELEM_VTRIM,
    ELEM_HTRIM,
    ELEM_MODELICO,
    ELEM_BATTERY,
    ELEM_TXPOWER,
    ELEM_LAST = ELEM_TXPOWER,
};

enum MixerMode : uint32_t { MIXER_ADVANCED = 0, MIXER_STANDARD = 1 };

// File words of the enumerations, indexed by value.
inline constexpr const char *MODEL_TYPE_WORDS[MODELTYPE_LAST + 1] = {"heli", "plane", "multi"};
inline constexpr const char *TX_POWER_WORDS[TXPOWER_LAST + 1] = {"100uW", "300uW", "1mW",   "3mW",
                                                                 "10mW",  "30mW",  "100mW", "150mW"};
inline constexpr const char *TIMER_TYPE_WORDS[TIMER_LAST + 1] = {"stopwatch", "stop-prop", "countdown",
                                                                 "cntdn-prop", "permanent"};
inline constexpr const char *SAFETY_WORDS[SAFE_LAST + 1] = {"none", "min", "zero", "max"};
inline constexpr const char *ELEMENT_NAMES[ELEM_LAST + 1] = {
    "Small-box", "Big-box", "Toggle", "Bargraph", "V-trim", "H-trim", "Model", "Battery", "TxPower"};

struct Timer {
    uint8_t src;      // source byte: runs while on; 0 = none
    uint8_t resetsrc; // source byte: resets the timer
    uint16_t time;    // countdown start, seconds
    int32_t val;      // accumulated value of a permanent timer, ms
    TimerType type;
};
static_assert(std::has_unique_object_representations_v<Timer>);

// One main-page element: a little-endian 32-bit word (x bits 0-8, y bits 9-17, kind bits 18-21,
// source bits 24-31) and three kind-specific bytes. Kept as bytes so that a slot is 7 bytes.
struct LayoutElement {
    uint8_t word[4];
    uint8_t extra[3];
};
static_assert(sizeof(LayoutElement) == 7);

constexpr uint32_t ELEM_WORD(const LayoutElement &e) {
    return e.word[0] | (uint32_t{e.word[1]} << 8) | (uint32_t{e.word[2]} << 16) | (uint32_t{e.word[3]} << 24);
}
constexpr void ELEM_SET_WORD(LayoutElement &e, uint32_t w) {
    for (int i = 0; i < 4; i++)
        e.word[i] = static_cast<uint8_t>(w >> (8 * i));
}
constexpr unsigned ELEM_X(const LayoutElement &e) { return ELEM_WORD(e) & 0x1FF; }
constexpr unsigned ELEM_Y(const LayoutElement &e) { return (ELEM_WORD(e) >> 9) & 0x1FF; }
constexpr unsigned ELEM_TYPE(const LayoutElement &e) { return (ELEM_WORD(e) >> 18) & 0x0F; }
constexpr unsigned ELEM_SRC(const LayoutElement &e) { return e.word[3]; }
// A slot whose x and y are both 0 is free.
constexpr bool ELEM_USED(const LayoutElement &e) { return (ELEM_WORD(e) & 0x3FFFF) != 0; }
constexpr void ELEM_SET_XY(LayoutElement &e, unsigned x, unsigned y) {
    ELEM_SET_WORD(e, (ELEM_WORD(e) & ~0x3FFFFu) | (x & 0x1FF) | ((y & 0x1FF) << 9));
}
constexpr void ELEM_SET_TYPE(LayoutElement &e, unsigned type) {
    ELEM_SET_WORD(e, (ELEM_WORD(e) & ~(0x0Fu << 18)) | ((type & 0x0F) << 18));
}
constexpr void ELEM_SET_SRC(LayoutElement &e, unsigned src) { e.word[3] = static_cast<uint8_t>(src); }

struct PageLayout {
    LayoutElement elements[NUM_ELEMS]; // used slots first; the layout ends at the first free one
    uint8_t quickpage[NUM_QUICKPAGES]; // page numbers, 0 = none
};
static_assert(std::has_unique_object_representations_v<PageLayout>);

struct DatalogConfig {
    uint8_t enable;                       // source byte: logs while on
    uint8_t rate;                         // index of the logging interval
    uint8_t source[DATALOG_SOURCE_BYTES]; // bit i: loggable value i is recorded
};
static_assert(std::has_unique_object_representations_v<DatalogConfig>);

// The model in use. Compared by the CRC of its raw bytes, so the layout has explicit reserved bytes
// and no padding; the reserved bytes are only ever zero.
struct ModelRecord {
    uint32_t fixed_id; // 0 = the id derived from the hardware
    ModelType type;
    uint32_t protocol; // protocol number, 0 = none
    int16_t proto_opts[NUM_PROTO_OPTS];
    uint8_t num_channels;
    uint8_t num_ppmin : 6;  // PPM-in channels received
    uint8_t ppmin_mode : 2; // PpmInMode
    uint16_t ppmin_centerpw;
    uint16_t ppmin_deltapw;
    uint8_t train_sw; // source byte of the trainer switch
    uint8_t reserved0;
    TxPower tx_power;
    SwashType swash_type;
    uint8_t swash_invert; // SWASH_INV_* bits
    uint8_t swash_mix[3]; // aileron, elevator, collective percent
    char name[MODEL_NAME_LEN];
    char icon[MODEL_ICON_LEN]; // "modelico/..." or empty for the default icon of the type
    char virtname[NUM_VIRT_CHANNELS][VIRT_NAME_LEN];
    MixerTemplate templates[NUM_CHANNELS];
    uint8_t safety[NUM_SAFETY]; // SafetyCheck per source number
    uint8_t telem_alarm[NUM_TELEM_ALARMS];
    uint8_t reserved1[3];
    int32_t telem_alarm_val[NUM_TELEM_ALARMS];
    uint8_t telem_alarm_above; // bit i: alarm i+1 fires above its threshold
    uint8_t reserved2[3];
    MixerMode mixer_mode;
    int8_t ppm_map[NUM_PPM_INPUTS]; // -1 = unmapped
    uint32_t permanent_timer;
    Trim trims[NUM_TRIMS];
    Mixer mixers[NUM_MIXERS];
    Limit limits[NUM_OUT_CHANNELS];
    uint8_t reserved3[2];
    Timer timers[NUM_TIMERS];
    PageLayout layout;
    DatalogConfig datalog;
    int32_t ground_level;
};
static_assert(std::has_unique_object_representations_v<ModelRecord>);
static_assert(sizeof(ModelRecord) == 3048);

extern ModelRecord Model;

// Model defaults. full: zero the whole record first; otherwise (before a template is read) only
// the mixers, templates, trims, swash type and inversion. Then the mixer-record defaults.
void clear_model(int full);
uint8_t CONFIG_GetCurrentModel();
// True when the CRC of Model differs from the one stored when the model was read (or none is
// stored).
bool CONFIG_IsModelChanged();
// The CRC bookkeeping of the model reader: store the CRC of Model as it stands, or forget it.
void CONFIG_StoreModelCrc();
void CONFIG_ForgetModelCrc();
// Default icon path of a model type ("" for an unknown type).
const char *CONFIG_GetIcon(unsigned type);
// The icon to show: Model.icon when set and present, "media/noicon.bmp" when set but missing,
// else the default icon of the type.
const char *CONFIG_GetCurrentIcon();
// ModelType of "heli", "plane", "multi" (any case); 0 for anything else.
ModelType CONFIG_ParseModelType(const char *word);
// Writes "modelico/" and file into an icon field (cut to the field).
void CONFIG_ParseIconName(std::span<char> icon, const char *file);

int CONFIG_ReadModel(int model_num);
void CONFIG_SaveModelIfNeeded();

// ---- the model file, templates and layouts ---------------------------------------------------------
// Key words of the model file's global section, also read by the model load/save page.
extern const char MODEL_NAME[];
extern const char MODEL_ICON[];
extern const char MODEL_TYPE[];
extern const char MODEL_TEMPLATE[];
extern const char MODEL_AUTOMAP[];
extern const char MODEL_MIXERMODE[];
enum { MODEL_PATH_LEN = 32 };
// "models/model%d.ini", or "models/default.ini" for 0, written into path (MODEL_PATH_LEN bytes).
const char *get_model_file(char *path, unsigned model_num);
// Writes Model to the file of model n. 0 if the file could not be written (the old file stays).
int CONFIG_WriteModel(unsigned model_num);
// Reads model 0 as the current model, keeping the current model number, named "Model%d".
void CONFIG_ResetModel();
// Reads "template/" + file on top of the current model; false on any parser error.
bool CONFIG_ReadTemplate(const char *file);
// Reads the i-th (from 1) .ini file of the directory "template"; 0 if there is none.
int CONFIG_ReadTemplateByIndex(unsigned index);
// Replaces the model's main-page layout by a layout file; true if it parsed without error.
bool CONFIG_ReadLayout(const char *path);
// Parses a model-format file into Model on top of what it holds, without any of the steps around
// reading a model; returns the parser's result (0: every line accepted).
int CONFIG_ParseModelFile(const char *path);
