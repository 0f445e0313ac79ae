// The model file: the reader that fills Model from a model file, a template or a layout file, and
// the writer that stores Model as text, leaving out what equals the default.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "buttons.h"
#include "datalog.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "telemetry.h"
#include "tfp_printf.h"
#include "timer.h"
#include "config/ini.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "pages/pages.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"

const char MODEL_NAME[] = "name";
const char MODEL_ICON[] = "icon";
const char MODEL_TYPE[] = "type";
const char MODEL_TEMPLATE[] = "template";
const char MODEL_AUTOMAP[] = "automap";
const char MODEL_MIXERMODE[] = "mixermode";

namespace {

// ---- words of the file ----------------------------------------------------------------------------
constexpr char SECTION_RADIO[] = "radio";
constexpr char SECTION_PROTO_OPTS[] = "protocol_opts";
constexpr char SECTION_MIXER[] = "mixer";
constexpr char SECTION_CHANNEL[] = "channel";
constexpr char SECTION_VIRTUAL[] = "virtchan";
constexpr char SECTION_TRIM[] = "trim";
constexpr char SECTION_SWASH[] = "swash";
constexpr char SECTION_TIMER[] = "timer";
constexpr char SECTION_TELEMALARM[] = "telemalarm";
constexpr char SECTION_DATALOG[] = "datalog";
constexpr char SECTION_SAFETY[] = "safety";
constexpr char SECTION_GUI_PREFIX[] = "gui-";
constexpr char SECTION_GUI[] = "gui-128x64";
constexpr char SECTION_PPMIN[] = "ppm-in";
constexpr char QUICKPAGE_KEY[] = "quickpage";
constexpr char LAYOUT_DEFAULT[] = "layout/default.ini";
constexpr char TEMPLATE_DIR[] = "template";

constexpr const char *MIXER_MODE_WORDS[] = {"Advanced", "Standard"};
constexpr const char *MUX_WORDS[MUX_LAST + 1] = {"replace", "multiply", "add", "max", "min", "delay", "beep"};
constexpr const char *TEMPLATE_WORDS[TEMPLATE_LAST + 1] = {"none",    "simple",  "expo_dr", "complex",
                                                           "cyclic1", "cyclic2", "cyclic3"};
constexpr const char *PPMIN_WORDS[] = {"none", "channel", "stick", "extend"};
constexpr const char *STICK_NAMES[NUM_STICKS] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};

constexpr int MODEL_NAME_CHARS = 22;
constexpr int VIRT_NAME_CHARS = VIRT_NAME_LEN - 1;
constexpr unsigned LAYOUT_MAX_COORD = 511;
constexpr size_t ICON_PREFIX_LEN = sizeof "modelico/" - 1;
constexpr unsigned SRC_BUF = 32;
constexpr unsigned FIRST_CHANNEL = SOURCE_FIRST_CHANNEL;
constexpr unsigned END_CHANNELS = FIRST_CHANNEL + unsigned{NUM_CHANNELS};
constexpr unsigned END_OUTPUTS = FIRST_CHANNEL + unsigned{NUM_OUT_CHANNELS};

// ---- comparison and value encodings ---------------------------------------------------------------

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The names of sources and of everything compared like them: letters match regardless of case
// and a space matches an underscore.
bool name_match(const char *a, const char *b) {
    for (; *a && *b; a++, b++) {
        const char ca = *a == '_' ? ' ' : lower(*a), cb = *b == '_' ? ' ' : lower(*b);
        if (ca != cb) return false;
    }
    return *a == *b;
}

bool prefix_nocase(const char *text, const char *prefix, const char **rest) {
    const size_t n = strlen(prefix);
    if (strncasecmp(text, prefix, n) != 0) return false;
    if (rest) *rest = text + n;
    return true;
}

// Index of word in a table (case-insensitive), or -1.
template <size_t N> int word_index(const char *const (&words)[N], const char *word) {
    for (size_t i = 0; i < N; i++)
        if (strcasecmp(words[i], word) == 0) return static_cast<int>(i);
    return -1;
}

bool hold_fmode_absent() { return (Transmitter.ignored_inputs & (0xFu << 7)) == (0xFu << 7); }

// A source name (with an optional leading "!"): the file names of sources 0..64, then the stick
// names, then the legacy switch names. Returns false when nothing matches.
bool find_source(const char *value, uint8_t *out) {
    bool inv = false;
    if (*value == '!') {
        inv = true;
        value++;
    }
    char name[SRC_BUF];
    for (unsigned i = 0; i <= NUM_SOURCES; i++) {
        if (i >= 7 && i <= 10 && hold_fmode_absent()) continue;
        if (name_match(INPUT_SourceNameReal(name, i), value)) {
            *out = MIXER_SET_SRC_INV(i, inv && i != 0); // "!None" is no source, not an inverted one
            return true;
        }
    }
    for (unsigned i = 0; i < NUM_STICKS; i++)
        if (name_match(STICK_NAMES[i], value)) {
            *out = MIXER_SET_SRC_INV(i + 1, inv);
            return true;
        }
    unsigned src;
    for (unsigned i = 0; const char *alias = INPUT_MapSourceName(i, &src); i++)
        if (name_match(alias, value)) {
            *out = MIXER_SET_SRC_INV(src, inv);
            return true;
        }
    return false;
}

uint8_t parse_source(const char *value) {
    uint8_t src = 0;
    return find_source(value, &src) ? src : 0;
}

// The first source whose abbreviated switch name matches: the first position of that switch.
bool find_switch(const char *value, uint8_t *out) {
    char name[SRC_BUF];
    for (unsigned i = 0; i <= NUM_SOURCES; i++)
        if (name_match(INPUT_SourceNameAbbrevSwitchReal(name, i), value)) {
            *out = static_cast<uint8_t>(i);
            return true;
        }
    return false;
}

uint8_t parse_button(const char *value) {
    for (unsigned i = 0; i <= BUT_LAST; i++)
        if (strcasecmp(INPUT_ButtonName(i), value) == 0) return static_cast<uint8_t>(i);
    return 0;
}

// Integer list: digits extend the current number, a '-' anywhere in it makes it negative, ',' or
// the end closes it; any other character ends the list at once (dropping a number being read).
// Closed numbers are clamped to lo..hi. Returns the count; *rest is where the list stopped.
int parse_int_list(const char *value, int32_t *out, int max, int32_t lo, int32_t hi, const char **rest) {
    int count = 0;
    int64_t number = 0;
    bool negative = false;
    const char *p = value;
    while (count < max) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (number < 100000000) number = number * 10 + (c - '0');
        } else if (c == '-') {
            negative = true;
        } else if (c == ',' || c == '\0') {
            const int64_t v = negative ? -number : number;
            out[count++] = static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
            number = 0;
            negative = false;
            if (c == '\0') break;
        } else {
            break;
        }
        p++;
    }
    if (rest) *rest = p;
    return count;
}

// Number of the numbered section "<prefix><n>": 0 when it is missing or 0.
int section_number(const char *rest) { return lead_atoi(rest); }

// ---- reading ----------------------------------------------------------------------------------------

struct ReadState {
    bool automap;
    int last_mixer; // index of the last started rule, -1 before any
};
ReadState state;

// A name cut to its field; white space left at the end by the cut is dropped as the parser drops
// it, so that the name reads back the same from the file it is written to.
void set_name(char *dst, size_t size, int chars, const char *value) {
    const size_t n = static_cast<size_t>(chars) + 1 < size ? static_cast<size_t>(chars) + 1 : size;
    strlcpy(dst, value, n);
    for (size_t len = strlen(dst); len > 0 && isspace(static_cast<unsigned char>(dst[len - 1])); len--)
        dst[len - 1] = '\0';
}

// An icon file name from a file: a plain name only (no directory part, no ".."), short enough to
// be stored whole. Anything else means no icon.
bool icon_name_ok(const char *value) {
    return value[0] != '\0' && !strchr(value, '/') && !strchr(value, '\\') && !strstr(value, "..") &&
           strlen(value) + ICON_PREFIX_LEN < MODEL_ICON_LEN;
}

int global_entry(const char *name, const char *value) {
    if (strcasecmp(name, MODEL_NAME) == 0) {
        set_name(Model.name, sizeof Model.name, MODEL_NAME_CHARS, value);
    } else if (strcasecmp(name, MODEL_TEMPLATE) == 0) {
    } else if (strcasecmp(name, MODEL_ICON) == 0) {
        if (icon_name_ok(value))
            CONFIG_ParseIconName(Model.icon, value);
        else
            Model.icon[0] = '\0';
    } else if (strcasecmp(name, "permanent_timer") == 0) {
        Model.permanent_timer = static_cast<uint32_t>(lead_atoi(value));
    } else if (strcasecmp(name, MODEL_TYPE) == 0) {
        const int type = word_index(MODEL_TYPE_WORDS, value);
        if (type < 0) return 0;
        Model.type = static_cast<ModelType>(type);
    } else if (strcasecmp(name, MODEL_AUTOMAP) == 0) {
        state.automap = lead_atoi(value) != 0;
    } else if (strcasecmp(name, MODEL_MIXERMODE) == 0) {
        const int mode = word_index(MIXER_MODE_WORDS, value);
        if (mode >= 0) Model.mixer_mode = static_cast<MixerMode>(mode);
    } else {
        return 0;
    }
    return 1;
}

int radio_entry(const char *name, const char *value) {
    if (strcasecmp(name, "protocol") == 0) {
        for (unsigned i = 0; i < PROTOCOL_COUNT; i++)
            if (strcasecmp(ProtocolNames[i], value) == 0) {
                Model.protocol = i;
                PROTOCOL_Load(1);
                break;
            }
    } else if (strcasecmp(name, "num_channels") == 0) {
        Model.num_channels = static_cast<uint8_t>(lead_atoi(value));
    } else if (strcasecmp(name, "fixed_id") == 0) {
        Model.fixed_id = static_cast<uint32_t>(lead_atoi(value));
    } else if (strcasecmp(name, "ground_level") == 0) {
        Model.ground_level = lead_atoi(value);
    } else if (strcasecmp(name, "tx_power") == 0) {
        const int power = word_index(TX_POWER_WORDS, value);
        if (power >= 0) Model.tx_power = static_cast<TxPower>(power);
    } else {
        return 0;
    }
    return 1;
}

// An option line: numeric options take the number, list options the position of the value text.
int proto_opts_entry(const char *name, const char *value) {
    const char *const *list = PROTOCOL_GetOptions();
    ProtoOption o;
    if (!PROTOCOL_OptionAt(list, 0, &o)) return 1; // the protocol has no options: the section is ignored
    for (unsigned k = 0; PROTOCOL_OptionAt(list, k, &o); k++) {
        if (!name_match(o.label, name)) continue;
        if (o.numeric) {
            Model.proto_opts[k] = static_cast<int16_t>(lead_atoi(value));
        } else {
            for (unsigned v = 0; v < o.count; v++)
                if (name_match(o.values[v], value)) {
                    Model.proto_opts[k] = static_cast<int16_t>(v);
                    break;
                }
        }
        return 1;
    }
    return 0;
}

// Returns entry i to the state a cleared model gives a free entry.
void free_rule(int i) {
    Mixer &m = Model.mixers[i];
    m = Mixer{};
    m.scalar = 100;
    MIXER_SET_APPLY_TRIM(m, true);
}

int mixer_entry(const char *name, const char *value) {
    if (strcasecmp(name, "src") == 0) {
        for (int i = 0; i < NUM_MIXERS; i++)
            if (Model.mixers[i].src == 0) {
                Model.mixers[i].src = parse_source(value);
                state.last_mixer = Model.mixers[i].src ? i : -1;
                return 1;
            }
        state.last_mixer = -1; // no room: the rule is dropped
        return 1;
    }
    if (state.last_mixer < 0) return 0;
    Mixer &m = Model.mixers[state.last_mixer];
    if (strcasecmp(name, "dest") == 0) {
        const unsigned src = MIXER_SRC(parse_source(value));
        if (src < FIRST_CHANNEL || src >= END_CHANNELS) {
            // No channel to act on: the rule is freed, as one with an unknown source is, rather
            // than left on Ch1; the rest of its section has no rule to go to.
            free_rule(state.last_mixer);
            state.last_mixer = -1;
            return 0;
        }
        m.dest = static_cast<uint8_t>(src - SOURCE_FIRST_CHANNEL);
    } else if (strcasecmp(name, "switch") == 0) {
        m.sw = parse_source(value);
    } else if (strcasecmp(name, "scalar") == 0) {
        m.scalar = static_cast<int8_t>(lead_atoi(value));
    } else if (strcasecmp(name, "offset") == 0) {
        m.offset = static_cast<int8_t>(lead_atoi(value));
    } else if (strcasecmp(name, "usetrim") == 0) {
        MIXER_SET_APPLY_TRIM(m, lead_atoi(value) != 0);
    } else if (strcasecmp(name, "muxtype") == 0) {
        const int mux = word_index(MUX_WORDS, value);
        if (mux >= 0) MIXER_SET_MUX(m, static_cast<unsigned>(mux));
    } else if (strcasecmp(name, "curvetype") == 0) {
        const int type = word_index(CURVE_TYPE_KEYS, value);
        if (type >= 0) m.curve.type = static_cast<uint8_t>(type) & 0x7F;
    } else if (strcasecmp(name, "points") == 0) {
        int32_t points[MAX_POINTS];
        const int n = parse_int_list(value, points, MAX_POINTS, -127, 127, nullptr);
        for (int i = 0; i < n; i++)
            m.curve.points[i] = static_cast<int8_t>(points[i]);
    } else if (strcasecmp(name, "smooth") == 0) {
        m.curve.smooth = lead_atoi(value) != 0;
    } else {
        return 0;
    }
    return 1;
}

int channel_entry(int n, const char *name, const char *value) {
    if (n > NUM_OUT_CHANNELS) return 1;
    Limit &l = Model.limits[n - 1];
    const int v = lead_atoi(value);
    if (strcasecmp(name, "reverse") == 0) {
        l.flags = static_cast<uint8_t>(v ? l.flags | LIMIT_REVERSE : l.flags & ~LIMIT_REVERSE);
    } else if (strcasecmp(name, "failsafe") == 0) {
        if (strcasecmp(value, "off") == 0) {
            l.flags &= static_cast<uint8_t>(~LIMIT_FAILSAFE_EN);
        } else {
            l.failsafe = static_cast<int8_t>(v);
            l.flags |= LIMIT_FAILSAFE_EN;
        }
    } else if (strcasecmp(name, "safetysw") == 0) {
        l.safetysw = parse_source(value);
    } else if (strcasecmp(name, "safetyval") == 0) {
        l.safetyval = static_cast<int16_t>(v);
    } else if (strcasecmp(name, "max") == 0) {
        l.max = static_cast<uint8_t>(v);
    } else if (strcasecmp(name, "min") == 0) {
        l.min = static_cast<uint8_t>(-v);
    } else if (strcasecmp(name, "speed") == 0) {
        l.speed = static_cast<uint8_t>(v);
    } else if (strcasecmp(name, "scalar") == 0) {
        l.scalar = static_cast<uint8_t>(v);
    } else if (strcasecmp(name, "scalar-") == 0) {
        l.scalar_neg = static_cast<uint8_t>(v);
    } else if (strcasecmp(name, "subtrim") == 0) {
        l.subtrim = static_cast<int16_t>(v);
    } else if (strcasecmp(name, "template") == 0) {
        const int t = word_index(TEMPLATE_WORDS, value);
        if (t < 0) return 0;
        Model.templates[n - 1] = static_cast<MixerTemplate>(t);
    } else {
        return 0;
    }
    return 1;
}

int virtchan_entry(int n, const char *name, const char *value) {
    if (n > NUM_VIRT_CHANNELS) return 1;
    if (strcasecmp(name, "name") == 0) {
        set_name(Model.virtname[n - 1], VIRT_NAME_LEN, VIRT_NAME_CHARS, value);
    } else if (strcasecmp(name, "template") == 0) {
        const int t = word_index(TEMPLATE_WORDS, value);
        if (t < 0) return 0;
        Model.templates[NUM_OUT_CHANNELS + n - 1] = static_cast<MixerTemplate>(t);
    } else {
        return 0;
    }
    return 1;
}

int trim_entry(int n, const char *name, const char *value) {
    if (n > NUM_TRIMS) return 1;
    Trim &t = Model.trims[n - 1];
    if (strcasecmp(name, "src") == 0) {
        t.src = parse_source(value);
    } else if (strcasecmp(name, "pos") == 0) {
        t.pos = parse_button(value);
    } else if (strcasecmp(name, "neg") == 0) {
        t.neg = parse_button(value);
    } else if (strcasecmp(name, "step") == 0) {
        t.step = static_cast<uint8_t>(lead_atoi(value));
    } else if (strcasecmp(name, "switch") == 0) {
        find_switch(value, &t.sw);
    } else if (strcasecmp(name, "value") == 0) {
        int32_t values[NUM_TRIM_ENTRIES];
        const int count = parse_int_list(value, values, NUM_TRIM_ENTRIES, -127, 127, nullptr);
        for (int i = 0; i < count; i++)
            t.value[i] = static_cast<int8_t>(values[i]);
    } else {
        return 0;
    }
    return 1;
}

int swash_entry(const char *name, const char *value) {
    static constexpr const char *INV_KEYS[3] = {"ele_inv", "ail_inv", "col_inv"};
    static constexpr const char *MIX_KEYS[3] = {"ail_mix", "ele_mix", "col_mix"};
    if (strcasecmp(name, "type") == 0) {
        for (unsigned i = 0; i <= SWASH_LAST; i++)
            if (strcasecmp(MIXER_SwashType(i), value) == 0) {
                Model.swash_type = static_cast<SwashType>(i);
                break;
            }
        return 1;
    }
    for (int i = 0; i < 3; i++) {
        if (strcasecmp(name, INV_KEYS[i]) == 0) {
            if (lead_atoi(value)) Model.swash_invert |= static_cast<uint8_t>(1u << i);
            return 1;
        }
        if (strcasecmp(name, MIX_KEYS[i]) == 0) {
            Model.swash_mix[i] = static_cast<uint8_t>(lead_atoi(value));
            return 1;
        }
    }
    return 0;
}

int timer_entry(int n, const char *name, const char *value) {
    if (n > NUM_TIMERS) return 1;
    Timer &t = Model.timers[n - 1];
    if (strcasecmp(name, "type") == 0) {
        const int type = word_index(TIMER_TYPE_WORDS, value);
        if (type >= 0) t.type = static_cast<TimerType>(type);
    } else if (strcasecmp(name, "src") == 0) {
        t.src = parse_source(value);
    } else if (strcasecmp(name, "resetsrc") == 0) {
        t.resetsrc = parse_source(value);
    } else if (strcasecmp(name, "time") == 0) {
        t.time = static_cast<uint16_t>(lead_atoi(value));
    } else if (strcasecmp(name, "val") == 0) {
        t.val = lead_atoi(value);
    } else {
        return 0;
    }
    return 1;
}

int telemalarm_entry(int n, const char *name, const char *value) {
    if (n > NUM_TELEM_ALARMS) return 1;
    const unsigned bit = 1u << (n - 1);
    if (strcasecmp(name, "source") == 0) {
        char text[TELEM_NAME_LEN];
        const unsigned count = TELEMETRY_GetNumTelemSrc();
        for (unsigned id = 1; id <= count; id++)
            if (strcasecmp(TELEMETRY_ShortName(text, id), value) == 0) {
                Model.telem_alarm[n - 1] = static_cast<uint8_t>(id);
                return 1;
            }
        return 0;
    }
    if (strcasecmp(name, "above") == 0) {
        Model.telem_alarm_above = static_cast<uint8_t>(lead_atoi(value) ? Model.telem_alarm_above | bit
                                                                   : Model.telem_alarm_above & ~bit);
    } else if (strcasecmp(name, "value") == 0) {
        Model.telem_alarm_val[n - 1] = lead_atoi(value);
    } else {
        return 0;
    }
    return 1;
}

int datalog_entry(const char *name, const char *value) {
    if (strcasecmp(name, "switch") == 0) {
        Model.datalog.enable = parse_source(value);
    } else if (strcasecmp(name, "rate") == 0) {
        for (unsigned r = 0; r < DATALOG_NUM_RATES; r++)
            if (name_match(DATALOG_RateString(r), value)) {
                Model.datalog.rate = static_cast<uint8_t>(r);
                break;
            }
    } else if (strcasecmp(name, "source") == 0) {
        char text[DATALOG_NAME_LEN];
        for (unsigned v = 0; v < NUM_DATALOG_SOURCES; v++)
            if (name_match(DATALOG_Source(text, v), value)) {
                Model.datalog.source[v / 8] |= static_cast<uint8_t>(1u << (v % 8));
                break;
            }
    }
    return 1; // other keys are ignored without error
}

int safety_entry(const char *name, const char *value) {
    uint8_t src = 0;
    if (strcasecmp(name, "auto") != 0 && (name[0] == '!' || !find_source(name, &src))) return 0;
    const int check = word_index(SAFETY_WORDS, value);
    if (check < 0) return 0;
    Model.safety[src] = static_cast<uint8_t>(check);
    return 1;
}

int ppmin_entry(const char *name, const char *value) {
    const char *rest;
    if (strcasecmp(name, "num_channels") == 0) {
        const int n = lead_atoi(value);
        if (n < 0 || n > 63) // six bits
            return 0;
        Model.num_ppmin = static_cast<uint8_t>(n) & 0x3F;
    } else if (strcasecmp(name, "mode") == 0) {
        for (uint8_t m = 0; m < 4; m++)
            if (name_match(PPMIN_WORDS[m], value)) {
                Model.ppmin_mode = m & 0x03;
                break;
            }
    } else if (strcasecmp(name, "centerpw") == 0 || strcasecmp(name, "deltapw") == 0) {
        // A pulse width of 0 means nothing (and is never written): it keeps the default.
        const int pw = lead_atoi(value);
        if (pw <= 0 || pw > 0xFFFF) return 0;
        (name[0] == 'c' || name[0] == 'C' ? Model.ppmin_centerpw : Model.ppmin_deltapw) =
            static_cast<uint16_t>(pw);
    } else if (strcasecmp(name, "switch") == 0) {
        Model.train_sw = parse_source(value);
    } else if (prefix_nocase(name, "map", &rest) && rest[0] >= '1' && rest[0] <= '8' && rest[1] == '\0') {
        const unsigned src = MIXER_SRC(parse_source(value));
        int8_t &map = Model.ppm_map[rest[0] - '1'];
        if (Model.ppmin_mode == PPMIN_CHANNEL) {
            // Only output channels can be replaced in channel mode.
            map = src >= FIRST_CHANNEL && src < END_OUTPUTS ? static_cast<int8_t>(src - SOURCE_FIRST_CHANNEL)
                                                            : -1;
        } else {
            map = static_cast<int8_t>(src);
        }
    } else {
        return 0;
    }
    return 1;
}

// ---- layouts ----------------------------------------------------------------------------------------

unsigned box_source(const char *name) {
    char text[unsigned{TELEM_NAME_LEN} > unsigned{SRC_BUF} ? unsigned{TELEM_NAME_LEN} : unsigned{SRC_BUF}];
    if (!*name) return 0;
    for (unsigned t = 0; t < NUM_TIMERS; t++)
        if (name_match(TIMER_Name(text, t), name)) return t + 1;
    for (unsigned id = 1; id <= 58; id++)
        if (name_match(TELEMETRY_Name(text, id), name)) return id + 4;
    uint8_t src;
    if (find_source(name, &src) && src >= SOURCE_FIRST_CHANNEL) return src + 32u;
    return 0;
}

void store_element(unsigned type, unsigned x, unsigned y, unsigned src, const int32_t *extra) {
    for (LayoutElement &e : Model.layout.elements) {
        if (ELEM_USED(e)) continue;
        e = LayoutElement{};
        ELEM_SET_XY(e, x, y);
        ELEM_SET_TYPE(e, type);
        ELEM_SET_SRC(e, src);
        for (int i = 0; i < 3; i++)
            e.extra[i] = static_cast<uint8_t>(extra[i]);
        return;
    }
}

int layout_entry(const char *section, const char *name, const char *value) {
    const char *rest;
    if (prefix_nocase(name, QUICKPAGE_KEY, &rest)) {
        if (rest[0] >= '1' && rest[0] <= '4' && rest[1] == '\0') {
            for (unsigned page = 0; page < PAGE_COUNT; page++)
                if (name_match(PAGE_GetName(page), value)) {
                    Model.layout.quickpage[rest[0] - '1'] = static_cast<uint8_t>(page);
                    break;
                }
        }
        return 1;
    }
    if (strcasecmp(section, SECTION_GUI) != 0) return 1;
    int type = -1;
    for (int i = 0; i <= ELEM_LAST; i++)
        if (name_match(ELEMENT_NAMES[i], name)) type = i;
    if (type < 0) return 1;
    int32_t nums[5] = {};
    const char *arg;
    const int count = parse_int_list(value, nums, 5, -32768, 32767, &arg);
    if (count < 2) return 1;
    // Coordinates are 9 bits; x = y = 0 would mark the slot free.
    if (nums[0] < 0 || nums[1] < 0 || nums[0] > int32_t{LAYOUT_MAX_COORD} ||
        nums[1] > int32_t{LAYOUT_MAX_COORD} || (nums[0] == 0 && nums[1] == 0))
        return 1;
    const auto x = static_cast<unsigned>(nums[0]), y = static_cast<unsigned>(nums[1]);
    const int32_t no_extra[3] = {};
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        if (count != 2) return 1;
        store_element(static_cast<unsigned>(type), x, y, box_source(arg), no_extra);
        break;
    case ELEM_TOGGLE: {
        uint8_t sw = 0;
        if (count != 5 || !*arg) return 1;
        find_switch(arg, &sw);
        store_element(ELEM_TOGGLE, x, y, sw, nums + 2);
        break;
    }
    case ELEM_BAR: {
        uint8_t src = 0;
        if (count != 2 || !find_source(arg, &src) || MIXER_SRC_IS_INV(src) || src < SOURCE_FIRST_CHANNEL)
            return 1;
        store_element(ELEM_BAR, x, y, src - 30u, no_extra);
        break;
    }
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        if (count < 3 || nums[2] < 1 || nums[2] > NUM_TRIMS) return 1;
        store_element(static_cast<unsigned>(type), x, y, static_cast<unsigned>(nums[2]), no_extra);
        break;
    default:
        store_element(static_cast<unsigned>(type), x, y, 0, no_extra);
        break;
    }
    return 1;
}

int layout_handler(void *, const char *section, const char *name, const char *value) {
    CLOCK_ResetWatchdog();
    return layout_entry(section, name, value);
}

// A numbered section "<prefix><n>": n from 1 on. Returns 0 when the section is not of this kind,
// -1 when its number is missing or 0.
int numbered(const char *section, const char *prefix) {
    const char *rest;
    if (!prefix_nocase(section, prefix, &rest)) return 0;
    const int n = section_number(rest);
    return n > 0 ? n : -1;
}

int model_handler(void *, const char *section, const char *name, const char *value) {
    CLOCK_ResetWatchdog();
    if (section[0] == '\0') return global_entry(name, value);
    if (strcasecmp(section, SECTION_RADIO) == 0) return radio_entry(name, value);
    if (strcasecmp(section, SECTION_PROTO_OPTS) == 0) return proto_opts_entry(name, value);
    if (prefix_nocase(section, SECTION_MIXER, nullptr)) return mixer_entry(name, value);
    if (strcasecmp(section, SECTION_SWASH) == 0) return swash_entry(name, value);
    if (strcasecmp(section, SECTION_DATALOG) == 0) return datalog_entry(name, value);
    if (strcasecmp(section, SECTION_PPMIN) == 0) return ppmin_entry(name, value);
    if (prefix_nocase(section, SECTION_GUI_PREFIX, nullptr)) return layout_entry(section, name, value);
    if (prefix_nocase(section, SECTION_SAFETY, nullptr)) return safety_entry(name, value);
    struct Numbered {
        const char *prefix;
        int (*entry)(int n, const char *name, const char *value);
    };
    static constexpr Numbered NUMBERED[] = {
        {SECTION_CHANNEL, channel_entry}, {SECTION_VIRTUAL, virtchan_entry},      {SECTION_TRIM, trim_entry},
        {SECTION_TIMER, timer_entry},     {SECTION_TELEMALARM, telemalarm_entry},
    };
    for (const Numbered &s : NUMBERED) {
        const int n = numbered(section, s.prefix);
        if (n < 0) return 0;
        if (n > 0) return s.entry(n, name, value);
    }
    return 0;
}

void start_read() {
    state.automap = false;
    state.last_mixer = -1;
}

// ---- writing ----------------------------------------------------------------------------------------

struct Writer {
    FILE *f;
    char buf[SRC_BUF];
    char buf2[SRC_BUF];

    const char *source(unsigned src) { return INPUT_SourceNameReal(buf, src); }
    const char *abbrev(unsigned src) { return INPUT_SourceNameAbbrevSwitchReal(buf, src); }
    const char *channel(unsigned index) { return INPUT_SourceNameReal(buf, SOURCE_FIRST_CHANNEL + index); }
    void text(const char *key, const char *value) { tfp_fprintf(f, "%s=%s\n", key, value); }
    void number(const char *key, int value) { tfp_fprintf(f, "%s=%d\n", key, value); }
    void header(const char *name) { tfp_fprintf(f, "[%s]\n", name); }
    void header(const char *name, int n) { tfp_fprintf(f, "[%s%d]\n", name, n); }
    void blank() { tfp_fprintf(f, "\n"); }
};

Limit default_limit() {
    Limit l{};
    MIXER_SetDefaultLimit(&l);
    return l;
}

// The mixer sections of channel index dest; returns how many were written.
int write_mixers(Writer &w, unsigned dest) {
    int count = 0;
    for (const Mixer &m : Model.mixers) {
        if (m.src == 0 || m.dest != dest) continue;
        count++;
        w.header(SECTION_MIXER);
        w.text("src", w.source(m.src));
        w.text("dest", w.channel(m.dest));
        if (m.sw) w.text("switch", w.source(m.sw));
        if (m.scalar != 100) w.number("scalar", m.scalar);
        if (m.offset) w.number("offset", m.offset);
        if (!MIXER_APPLY_TRIM(m)) w.number("usetrim", 0);
        if (MIXER_MUX(m) != MUX_REPLACE && MIXER_MUX(m) <= MUX_LAST)
            w.text("muxtype", MUX_WORDS[MIXER_MUX(m)]);
        if (m.curve.type != CURVE_NONE && m.curve.type <= CURVE_MAX) {
            w.text("curvetype", CURVE_TYPE_KEYS[m.curve.type]);
            const unsigned points = CURVE_NumPoints(m.curve);
            if (points) {
                tfp_fprintf(w.f, "%s=", "points");
                for (unsigned i = 0; i < points; i++)
                    tfp_fprintf(w.f, i ? ",%d" : "%d", m.curve.points[i]);
                tfp_fprintf(w.f, "\n");
            }
            if (m.curve.smooth) w.number("smooth", 1);
        }
    }
    return count;
}

void write_globals(Writer &w) {
    w.text(MODEL_NAME, Model.name);
    if (Model.permanent_timer) w.number("permanent_timer", static_cast<int>(Model.permanent_timer));
    w.text(MODEL_MIXERMODE, MIXER_MODE_WORDS[Model.mixer_mode == MIXER_STANDARD ? 1 : 0]);
    if (Model.icon[0])
        w.text(MODEL_ICON,
               Model.icon + (strlen(Model.icon) > ICON_PREFIX_LEN ? ICON_PREFIX_LEN : strlen(Model.icon)));
    if (Model.type != MODELTYPE_HELI && Model.type <= MODELTYPE_LAST)
        w.text(MODEL_TYPE, MODEL_TYPE_WORDS[Model.type]);
}

void write_radio(Writer &w) {
    w.header(SECTION_RADIO);
    w.text("protocol", ProtocolNames[Model.protocol < PROTOCOL_COUNT ? Model.protocol : 0]);
    if (Model.num_channels) w.number("num_channels", Model.num_channels);
    if (Model.fixed_id) w.number("fixed_id", static_cast<int>(Model.fixed_id));
    if (Model.ground_level) w.number("ground_level", Model.ground_level);
    w.text("tx_power", TX_POWER_WORDS[Model.tx_power <= TXPOWER_LAST ? Model.tx_power : TXPOWER_LAST]);
    w.blank();

    const char *const *list = PROTOCOL_GetOptions();
    ProtoOption o;
    if (!PROTOCOL_OptionAt(list, 0, &o)) return;
    w.header(SECTION_PROTO_OPTS);
    for (unsigned k = 0; PROTOCOL_OptionAt(list, k, &o); k++) {
        const int v = Model.proto_opts[k];
        if (o.numeric)
            w.number(o.label, v);
        else if (v >= 0 && static_cast<unsigned>(v) < o.count)
            w.text(o.label, o.values[v]);
    }
    w.blank();
}

void write_channels(Writer &w) {
    const Limit def = default_limit();
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++) {
        const Limit &l = Model.limits[c];
        if (memcmp(&l, &def, sizeof l) != 0 || Model.templates[c] != TEMPLATE_NONE) {
            w.header(SECTION_CHANNEL, static_cast<int>(c + 1));
            if (l.flags & LIMIT_REVERSE) w.number("reverse", 1);
            if (l.safetysw) w.text("safetysw", w.source(l.safetysw));
            if (l.safetyval) w.number("safetyval", l.safetyval);
            if (l.max != 150) w.number("max", l.max);
            if (l.speed) w.number("speed", l.speed);
            if (l.scalar != 100) w.number("scalar", l.scalar);
            if (l.scalar_neg) w.number("scalar-", l.scalar_neg);
            if (l.subtrim) w.number("subtrim", l.subtrim);
            if (l.flags & LIMIT_FAILSAFE_EN) w.number("failsafe", l.failsafe);
            if (l.min != 150) w.number("min", -static_cast<int>(l.min));
            if (Model.templates[c] != TEMPLATE_NONE && Model.templates[c] <= TEMPLATE_LAST)
                w.text("template", TEMPLATE_WORDS[Model.templates[c]]);
            write_mixers(w, c);
            w.blank();
        } else if (write_mixers(w, c)) {
            w.blank();
        }
    }
    for (unsigned v = 0; v < NUM_VIRT_CHANNELS; v++) {
        const unsigned c = NUM_OUT_CHANNELS + v;
        if (Model.templates[c] != TEMPLATE_NONE || Model.virtname[v][0]) {
            w.header(SECTION_VIRTUAL, static_cast<int>(v + 1));
            if (Model.virtname[v][0]) {
                char name[VIRT_NAME_LEN];
                strlcpy(name, Model.virtname[v], sizeof name);
                w.text("name", name);
            }
            if (Model.templates[c] != TEMPLATE_NONE && Model.templates[c] <= TEMPLATE_LAST)
                w.text("template", TEMPLATE_WORDS[Model.templates[c]]);
        }
        if (write_mixers(w, c)) w.blank();
    }
}

void write_ppmin(Writer &w) {
    if (Model.ppmin_mode == PPMIN_NONE) return;
    const bool maps = Model.ppmin_mode == PPMIN_CHANNEL || Model.ppmin_mode == PPMIN_STICK;
    w.header(SECTION_PPMIN);
    w.text("mode", PPMIN_WORDS[Model.ppmin_mode]);
    w.number("num_channels", Model.num_ppmin);
    if (maps) w.text("switch", w.source(Model.train_sw));
    if (Model.ppmin_centerpw) w.number("centerpw", Model.ppmin_centerpw);
    if (Model.ppmin_deltapw) w.number("deltapw", Model.ppmin_deltapw);
    if (maps) {
        for (int k = 0; k < NUM_PPM_INPUTS; k++) {
            const int map = Model.ppm_map[k];
            // In channel mode only output channels can be written (a map read in another mode may
            // hold a source number).
            if (map == -1 || (Model.ppmin_mode == PPMIN_CHANNEL && (map < 0 || map >= NUM_OUT_CHANNELS)))
                continue;
            const unsigned src = Model.ppmin_mode == PPMIN_CHANNEL
                                     ? static_cast<unsigned>(map) + SOURCE_FIRST_CHANNEL
                                     : static_cast<unsigned>(map);
            tfp_fprintf(w.f, "%s%d=%s\n", "map", k + 1, w.source(src));
        }
    }
    w.blank();
}

void write_trims(Writer &w) {
    for (int t = 0; t < NUM_TRIMS; t++) {
        const Trim &tr = Model.trims[t];
        if (!tr.src) continue;
        w.header(SECTION_TRIM, t + 1);
        w.text("src", tr.src >= 1 && tr.src <= NUM_STICKS ? STICK_NAMES[tr.src - 1] : w.source(tr.src));
        if (tr.pos) w.text("pos", INPUT_ButtonName(tr.pos));
        if (tr.neg) w.text("neg", INPUT_ButtonName(tr.neg));
        if (tr.step != 1) w.number("step", tr.step);
        if (tr.sw) w.text("switch", w.abbrev(tr.sw));
        bool any = false;
        for (int8_t v : tr.value)
            any = any || v != 0;
        if (any)
            tfp_fprintf(w.f, "%s=%d,%d,%d,%d,%d,%d\n", "value", tr.value[0], tr.value[1], tr.value[2],
                        tr.value[3], tr.value[4], tr.value[5]);
    }
}

void write_swash_timers_alarms(Writer &w) {
    if (Model.swash_type != SWASH_NONE && Model.swash_type <= SWASH_LAST) {
        w.header(SECTION_SWASH);
        w.text("type", MIXER_SwashType(Model.swash_type));
        if (Model.swash_invert & SWASH_INV_ELEVATOR) w.number("ele_inv", 1);
        if (Model.swash_invert & SWASH_INV_AILERON) w.number("ail_inv", 1);
        if (Model.swash_invert & SWASH_INV_COLLECTIVE) w.number("col_inv", 1);
        if (Model.swash_mix[0] != 60) w.number("ail_mix", Model.swash_mix[0]);
        if (Model.swash_mix[1] != 60) w.number("ele_mix", Model.swash_mix[1]);
        if (Model.swash_mix[2] != 60) w.number("col_mix", Model.swash_mix[2]);
    }
    for (int t = 0; t < NUM_TIMERS; t++) {
        const Timer &tm = Model.timers[t];
        if (!tm.src && tm.type == TIMER_STOPWATCH) continue;
        w.header(SECTION_TIMER, t + 1);
        if (tm.type != TIMER_STOPWATCH && tm.type <= TIMER_LAST) w.text("type", TIMER_TYPE_WORDS[tm.type]);
        if (tm.src) w.text("src", w.source(tm.src));
        if (tm.resetsrc) w.text("resetsrc", w.source(tm.resetsrc));
        if ((tm.type == TIMER_COUNTDOWN || tm.type == TIMER_COUNTDOWN_PROP) && tm.time)
            w.number("time", tm.time);
        if (tm.type == TIMER_PERMANENT && tm.val) w.number("val", tm.val);
    }
    char text[TELEM_NAME_LEN];
    for (int a = 0; a < NUM_TELEM_ALARMS; a++) {
        if (!Model.telem_alarm[a]) continue;
        w.header(SECTION_TELEMALARM, a + 1);
        w.text("source", TELEMETRY_ShortName(text, Model.telem_alarm[a]));
        if (Model.telem_alarm_above & (1u << a)) w.number("above", 1);
        w.number("value", Model.telem_alarm_val[a]);
    }
}

void write_datalog_safety(Writer &w) {
    w.header(SECTION_DATALOG);
    w.text("switch", w.source(Model.datalog.enable));
    w.text("rate", DATALOG_RateString(Model.datalog.rate));
    char text[DATALOG_NAME_LEN];
    for (unsigned v = 0; v < NUM_DATALOG_SOURCES; v++)
        if (Model.datalog.source[v / 8] & (1u << (v % 8))) w.text("source", DATALOG_Source(text, v));

    w.header(SECTION_SAFETY);
    for (unsigned i = 0; i < NUM_SAFETY; i++)
        if (Model.safety[i] != SAFE_NONE && Model.safety[i] <= SAFE_LAST)
            w.text(i == 0 ? "Auto" : w.source(i), SAFETY_WORDS[Model.safety[i]]);
}

void write_layout(Writer &w) {
    w.header(SECTION_GUI);
    for (const LayoutElement &e : Model.layout.elements) {
        if (!ELEM_USED(e)) break;
        const unsigned type = ELEM_TYPE(e);
        if (type > ELEM_LAST) continue;
        const char *name = ELEMENT_NAMES[type];
        const int x = static_cast<int>(ELEM_X(e)), y = static_cast<int>(ELEM_Y(e));
        const unsigned src = ELEM_SRC(e);
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            tfp_fprintf(w.f, "%s=%d,%d,%s\n", name, x, y, GetBoxSourceReal(w.buf2, src));
            break;
        case ELEM_TOGGLE:
            tfp_fprintf(w.f, "%s=%d,%d,%d,%d,%d,%s\n", name, x, y, e.extra[0], e.extra[1],
                        INPUT_NumSwitchPos(src) == 2 ? 0 : e.extra[2], w.abbrev(src));
            break;
        case ELEM_BAR:
            tfp_fprintf(w.f, "%s=%d,%d,%s\n", name, x, y, w.source(src + 30));
            break;
        case ELEM_VTRIM:
        case ELEM_HTRIM:
            tfp_fprintf(w.f, "%s=%d,%d,%d\n", name, x, y, static_cast<int>(src));
            break;
        default:
            tfp_fprintf(w.f, "%s=%d,%d\n", name, x, y);
            break;
        }
    }
    for (int k = 0; k < NUM_QUICKPAGES; k++)
        if (Model.layout.quickpage[k])
            tfp_fprintf(w.f, "%s%d=%s\n", QUICKPAGE_KEY, k + 1, PAGE_GetName(Model.layout.quickpage[k]));
}

} // namespace

const char *get_model_file(char *path, unsigned model_num) {
    if (model_num == 0)
        strlcpy(path, "models/default.ini", MODEL_PATH_LEN);
    else
        tfp_snprintf(path, MODEL_PATH_LEN, "models/model%d.ini", static_cast<int>(model_num));
    return path;
}

int CONFIG_ReadModel(int model_num) {
    char path[MODEL_PATH_LEN];
    CONFIG_ForgetModelCrc();
    Transmitter.current_model = static_cast<uint8_t>(model_num);
    clear_model(1);
    start_read();
    CONFIG_IniParse(get_model_file(path, static_cast<unsigned>(model_num)), model_handler, nullptr);
    if (!ELEM_USED(Model.layout.elements[0])) CONFIG_ReadLayout(LAYOUT_DEFAULT);
    if (!PROTOCOL_HasPowerAmp(Model.protocol)) Model.tx_power = TXPOWER_150mW;
    MIXER_SetMixers(nullptr, 0);
    // Models of old were written in the EATRG order; "automap" moves them to the protocol's.
    if (state.automap) RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    CONFIG_StoreModelCrc();
    if (Model.name[0] == '\0') tfp_snprintf(Model.name, sizeof Model.name, "Model%d", model_num);
    if (Model.ppmin_mode != PPMIN_NONE)
        PPMin_Start();
    else
        PPMin_Stop();
    STDMIXER_Preset();
    return 1;
}

int CONFIG_WriteModel(unsigned model_num) {
    char path[MODEL_PATH_LEN];
    IniWriter iw;
    Writer w;
    w.f = CONFIG_BeginWrite(&iw, get_model_file(path, model_num));
    if (!w.f) return 0;
    CONFIG_EnableLanguage(0);
    write_globals(w);
    write_radio(w);
    write_channels(w);
    write_ppmin(w);
    write_trims(w);
    write_swash_timers_alarms(w);
    write_datalog_safety(w);
    write_layout(w);
    CONFIG_EnableLanguage(1);
    return CONFIG_EndWrite(&iw);
}

void CONFIG_SaveModelIfNeeded() {
    if (CONFIG_IsModelChanged()) CONFIG_WriteModel(Transmitter.current_model);
}

void CONFIG_ResetModel() {
    const uint8_t current = Transmitter.current_model;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    Transmitter.current_model = current;
    tfp_snprintf(Model.name, sizeof Model.name, "Model%d", current);
}

bool CONFIG_ReadTemplate(const char *file) {
    char path[MODEL_PATH_LEN + 16];
    if (tfp_snprintf(path, sizeof path, "%s/%s", TEMPLATE_DIR, file) >= static_cast<int>(sizeof path))
        return false;
    clear_model(0);
    start_read();
    if (CONFIG_IniParse(path, model_handler, nullptr) != 0) return false;
    // Models of old were written in the EATRG order; "automap" moves them to the protocol's.
    if (state.automap) RemapChannelsForProtocol(EATRG);
    MIXER_RegisterTrimButtons();
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD) STDMIXER_SetChannelOrderByProtocol();
    return true;
}

int CONFIG_ReadTemplateByIndex(unsigned index) {
    char name[13];
    char found[13] = "";
    unsigned count = 0;
    if (!FS_OpenDir(TEMPLATE_DIR)) return 0;
    while (FS_ReadDir(name)) {
        const size_t n = strlen(name);
        if (n > 4 && strcasecmp(name + n - 4, ".ini") == 0 && ++count == index) {
            strlcpy(found, name, sizeof found);
            break;
        }
    }
    FS_CloseDir();
    if (!found[0]) return 0;
    return CONFIG_ReadTemplate(found) ? 1 : 0;
}

bool CONFIG_ReadLayout(const char *path) {
    memset(&Model.layout, 0, sizeof Model.layout);
    return CONFIG_IniParse(path, layout_handler, nullptr) == 0;
}

int CONFIG_ParseModelFile(const char *path) {
    start_read();
    return CONFIG_IniParse(path, model_handler, nullptr);
}
