// The model file: the reader that fills Model from a model file, a template or a layout file, and
// the writer that stores Model as text, leaving out what equals the default.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <span>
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

// Moves Model between memory and its text form. The parser hands each key line to model_handler,
// which picks the section; sections with fixed keys are read through tables of ModelKey entries,
// while protocol options, safety switches and layouts have code of their own. Writing walks the
// same tables through a Writer and leaves out defaults, so reading relies on clear_model having
// set them first. The key readers share one state, the last started mixer rule and the automap
// request, which start_read resets. Order within a file matters: src before other mixer keys, the
// protocol before its options, the PPM mode before its maps.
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

// Word tables are indexed by the stored value: the reader stores the position of the word it finds
// and the writer uses that value as the index, so the order of the words has to follow the
// enumeration.
constexpr const char *MIXER_MODE_WORDS[] = {"Advanced", "Standard"};
constexpr const char *MUX_WORDS[MUX_LAST + 1] = {"replace", "multiply", "add", "max", "min", "delay", "beep"};
constexpr const char *TEMPLATE_WORDS[TEMPLATE_LAST + 1] = {"none",    "simple",  "expo_dr", "complex",
                                                           "cyclic1", "cyclic2", "cyclic3"};
constexpr const char *PPMIN_WORDS[] = {"none", "channel", "stick", "extend"};
// Entry i names source i + 1, so RIGHT_H is source 1 and LEFT_H source 4. find_source adds the one
// and the trim writer takes it off.
constexpr const char *STICK_NAMES[NUM_STICKS] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};

constexpr int MODEL_NAME_CHARS = 22;
constexpr int VIRT_NAME_CHARS = VIRT_NAME_LEN - 1;
constexpr unsigned LAYOUT_MAX_COORD = 511;
// sizeof counts the terminator, so one comes off and "modelico/" gives 9. Both the length check in
// icon_name_ok and the writer that strips the prefix use it.
constexpr size_t ICON_PREFIX_LEN = sizeof "modelico/" - 1;
constexpr unsigned SRC_BUF = 32;
constexpr unsigned FIRST_CHANNEL = SOURCE_FIRST_CHANNEL;
// One past the last source a mixer rule may act on, virtual channels included; END_OUTPUTS stops
// before the virtual ones.
constexpr unsigned END_CHANNELS = FIRST_CHANNEL + unsigned{NUM_CHANNELS};
constexpr unsigned END_OUTPUTS = FIRST_CHANNEL + unsigned{NUM_OUT_CHANNELS};

// ---- comparison and value encodings ---------------------------------------------------------------

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The names of sources and of everything compared like them: letters match regardless of case
// and a space matches an underscore.
bool name_match(const char *a, const char *b) {
    for (; *a && *b; a++, b++) {
        // Both sides are folded before they are compared, so "Small_Box" and "small box" are the
        // same name.
        const char ca = *a == '_' ? ' ' : lower(*a), cb = *b == '_' ? ' ' : lower(*b);
        if (ca != cb) return false;
    }
    // A match needs both texts to end at the same place; "Ch1" is no match for "Ch10".
    return *a == *b;
}

// Compares only as many characters as the prefix has. *rest then points at what follows, "12" for
// "channel12" with the prefix "channel"; without a match it is left untouched. rest may be null
// when the caller needs only the answer.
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

// True only when all four bits 7 to 10 of ignored_inputs are set. Those are the numbers of the
// sources that find_source then passes over, which leaves their names to the stick and legacy
// names tried after them.
bool hold_fmode_absent() { return (Transmitter.ignored_inputs & (0xFu << 7)) == (0xFu << 7); }

// A source name (with an optional leading "!"): the file names of sources 0..64, then the stick
// names, then the legacy switch names. Returns false when nothing matches.
bool find_source(const char *value, uint8_t *out) {
    bool inv = false;
    // The mark is taken off before names are compared and comes back as the inversion flag of the
    // result, so "!Ch1" is looked up as "Ch1".
    if (*value == '!') {
        inv = true;
        value++;
    }
    char name[SRC_BUF];
    // Source names go first: a stick name or a legacy name is tried only when no source matched,
    // so an old word cannot take the place of a present name.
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
    // The list of legacy names ends at the first null. Each call also puts the source that the
    // name stands for into src.
    for (unsigned i = 0; const char *alias = INPUT_MapSourceName(i, &src); i++)
        if (name_match(alias, value)) {
            *out = MIXER_SET_SRC_INV(src, inv);
            return true;
        }
    return false;
}

// An inverted "none" is no source: it is written and read back as "None".
constexpr bool no_source(unsigned src) { return MIXER_SRC(src) == 0; }

// An unknown name gives 0, the same as "None", so the caller cannot tell the two apart. Where the
// difference matters, as for safety lines and bar elements, find_source is called directly.
uint8_t parse_source(const char *value) {
    uint8_t src = 0;
    return find_source(value, &src) ? src : 0;
}

// The first source whose abbreviated switch name matches: the first position of that switch.
bool find_switch(const char *value, uint8_t *out) {
    // When nothing matches, *out keeps its value. The callers build on that: a toggle starts from
    // 0 and is stored without a switch, a trim keeps the switch it had.
    char name[SRC_BUF];
    for (unsigned i = 0; i <= NUM_SOURCES; i++)
        if (name_match(INPUT_SourceNameAbbrevSwitchReal(name, i), value)) {
            *out = static_cast<uint8_t>(i);
            return true;
        }
    return false;
}

// 0 is the answer for an unknown word and also the value at which the trim writer leaves the key
// out, so an unknown button name is gone from the next file written.
uint8_t parse_button(const char *value) {
    for (unsigned i = 0; i <= BUT_LAST; i++)
        if (strcasecmp(INPUT_ButtonName(i), value) == 0) return static_cast<uint8_t>(i);
    return 0;
}

// Integer list: digits extend the current number, a '-' anywhere in it makes it negative, ',' or
// the end closes it; any other character ends the list at once (dropping a number being read).
// Closed numbers are clamped to lo..hi. Returns the count; *rest is where the list stopped.
int parse_int_list(const char *value, int32_t *out, int max, int32_t lo, int32_t hi, const char **rest) {
    // Traced on "10,-20,Ch1" with room for five: the first comma stores 10, the second stores -20,
    // then the C stops the loop, so the count is 2 and *rest points at "Ch1". An empty text still
    // closes one number and gives a count of 1 with the value 0.
    int count = 0;
    int64_t number = 0;
    bool negative = false;
    const char *p = value;
    // When the list is full the loop ends just behind the last comma taken, so the five numbers of
    // a toggle leave *rest at the switch name after them.
    while (count < max) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            // Digits are taken while the number is below 100000000, so it grows to nine at most:
            // 1234567890 becomes 123456789. This keeps the number from overflowing however long
            // the text is; the clamp follows when the number is closed.
            if (number < 100000000) number = number * 10 + (c - '0');
        } else if (c == '-') {
            negative = true;
        } else if (c == ',' || c == '\0') {
            const int64_t v = negative ? -number : number;
            out[count++] = static_cast<int32_t>(v < lo ? lo : v > hi ? hi : v);
            number = 0;
            negative = false;
            // Leaves before the step to the next character, so *rest points at the terminator and
            // not behind it.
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
    // Set by the automap key but acted on only after the parse, since the mixer rules that have to
    // be moved may stand further down in the file.
    bool automap;
    int last_mixer; // index of the last started rule, -1 before any
};
// Lives across the calls of the handler during one parse. Without start_read before a parse, keys
// ahead of the first src would go to a rule of the file read before.
ReadState state;

// A name cut to its field; white space left at the end by the cut is dropped as the parser drops
// it, so that the name reads back the same from the file it is written to.
void set_name(char *dst, size_t size, int chars, const char *value) {
    // Room for chars characters and a terminator, or the whole field if that is smaller. For the
    // model name this is 22 + 1 = 23 of the 24 bytes.
    const size_t n = static_cast<size_t>(chars) + 1 < size ? static_cast<size_t>(chars) + 1 : size;
    strlcpy(dst, value, n);
    for (size_t len = strlen(dst); len > 0 && isspace(static_cast<unsigned char>(dst[len - 1])); len--)
        dst[len - 1] = '\0';
}

// An icon file name from a file: a plain name only (no directory part, no ".."), short enough to
// be stored whole. Anything else means no icon.
bool icon_name_ok(const char *value) {
    // In numbers: the prefix takes 9 of the 24 bytes, so a name of 14 characters passes (23 < 24)
    // and one of 15 does not. A longer name would be cut when it is stored and would then mean a
    // different file.
    return value[0] != '\0' && !strchr(value, '/') && !strchr(value, '\\') && !strstr(value, "..") &&
           strlen(value) + ICON_PREFIX_LEN < MODEL_ICON_LEN;
}

// ---- key tables -------------------------------------------------------------------------------------

struct Writer {
    FILE *f;
    // source, abbrev, channel and name all write here, so a result has to be used before the next
    // of these calls, and one printed line can hold only one of them. buf2 serves the box names of
    // the layout.
    char buf[SRC_BUF];
    char buf2[SRC_BUF];

    // An inverted none is turned into plain 0 first, so it is written as the plain name of source
    // 0.
    const char *source(unsigned src) { return INPUT_SourceNameReal(buf, no_source(src) ? 0 : src); }
    const char *abbrev(unsigned src) {
        return INPUT_SourceNameAbbrevSwitchReal(buf, no_source(src) ? 0 : src);
    }
    const char *channel(unsigned index) { return INPUT_SourceNameReal(buf, SOURCE_FIRST_CHANNEL + index); }
    void text(const char *key, const char *value) { tfp_fprintf(f, "%s=%s\n", key, value); }
    // A name as the parser gives it back: without white space at either end, and cut where a ';'
    // after white space starts a comment.
    void name(const char *key, const char *value) {
        while (isspace(static_cast<unsigned char>(*value)))
            value++;
        // value must not point into buf, or the copy would overlap itself. The virtual channel
        // writer therefore passes a buffer of its own.
        strlcpy(buf, value, sizeof buf);
        // "Heli ;two" is cut to "Heli", while "Heli;two" stays whole. The test p > buf protects
        // the look at p[-1] when the name begins with a semicolon.
        for (char *p = buf; *p; p++)
            if (*p == ';' && p > buf && isspace(static_cast<unsigned char>(p[-1]))) {
                *p = '\0';
                break;
            }
        // Has to come after the cut, which leaves behind the white space that stood before the
        // semicolon.
        for (size_t len = strlen(buf); len > 0 && isspace(static_cast<unsigned char>(buf[len - 1])); len--)
            buf[len - 1] = '\0';
        text(key, buf);
    }
    void number(const char *key, int value) { tfp_fprintf(f, "%s=%d\n", key, value); }
    void header(const char *name) { tfp_fprintf(f, "[%s]\n", name); }
    void header(const char *name, int n) { tfp_fprintf(f, "[%s%d]\n", name, n); }
    void blank() { tfp_fprintf(f, "\n"); }
};

// One key of a section: its name, how its value is read into Model, how it is written and when it
// is left out of the file. The reader and the writer of a section walk the same table, so a key
// cannot be read without being written; the few keys that are read only say why. `i` is the index
// of what the section stands for (the rule, channel, trim, timer or alarm, from 0; 0 for the
// sections that stand for one thing).
struct ModelKey {
    const char *name;
    // 1 accepts the line, 0 reports it as an error. CONFIG_ReadTemplate fails on an error, so a
    // reader that keeps the old value for an unknown word and returns 1 lets the template go
    // through.
    int (*read)(unsigned i, const char *value);             // the parser's result for the pair
    void (*write)(Writer &w, unsigned i, const char *name); // nullptr: read only
    // Besides defaults this holds back values that have no word. The writers of the model type,
    // template, muxtype, curvetype and timer type index their tables without a check and depend on
    // this test having been made first.
    bool (*left_out)(unsigned i);                           // nullptr: always written
};
using Keys = std::span<const ModelKey>;

// The pointer returned lies in the table itself, not in a copy; mixer_entry relies on that to
// recognise src by its address.
const ModelKey *find_key(Keys keys, const char *name) {
    for (const ModelKey &k : keys)
        if (strcasecmp(name, k.name) == 0) return &k;
    return nullptr;
}

int read_key(Keys keys, unsigned i, const char *name, const char *value) {
    const ModelKey *k = find_key(keys, name);
    // A key that the table lacks gives 0, an error for the parser. datalog_entry replaces this
    // result by 1.
    return k ? k->read(i, value) : 0;
}

// A read-only key is settled by its null writer before left_out is looked at; a null left_out
// means there is no condition.
bool key_written(const ModelKey &k, unsigned i) { return k.write && !(k.left_out && k.left_out(i)); }

void write_keys(Writer &w, Keys keys, unsigned i) {
    // Lines come out in table order. That is why a key on which others depend, such as src of a
    // mixer rule or mode of the PPM section, stands first in its table.
    for (const ModelKey &k : keys)
        if (key_written(k, i)) k.write(w, i, k.name);
}

// Whether a section of these keys has a line to write: a header alone would read back as nothing.
bool any_key_written(Keys keys, unsigned i) {
    // Asks the same question as write_keys, so a header and the lines below it cannot disagree.
    for (const ModelKey &k : keys)
        if (key_written(k, i)) return true;
    return false;
}

// A template word of channel index c, written when it is one of the kinds.
bool template_left_out(unsigned c) {
    return Model.templates[c] == TEMPLATE_NONE || Model.templates[c] > TEMPLATE_LAST;
}
// c counts the output channels first and the virtual channels after them, as Model.templates does.
// An unknown word is an error and leaves the channel's template as it was.
int read_template(unsigned c, const char *value) {
    const int t = word_index(TEMPLATE_WORDS, value);
    if (t < 0) return 0;
    Model.templates[c] = static_cast<MixerTemplate>(t);
    return 1;
}
void write_template(Writer &w, unsigned c, const char *key) {
    w.text(key, TEMPLATE_WORDS[Model.templates[c]]);
}

// ---- global keys ------------------------------------------------------------------------------------

const ModelKey GLOBAL_KEYS[] = {
    {MODEL_NAME,
     [](unsigned, const char *v) {
         set_name(Model.name, sizeof Model.name, MODEL_NAME_CHARS, v);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.name(k, Model.name); }, nullptr},
    {"permanent_timer",
     [](unsigned, const char *v) {
         // Held as 32 unsigned bits but written as a signed number: 4294967295 goes out as -1, and
         // this cast turns -1 back into it.
         Model.permanent_timer = static_cast<uint32_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.number(k, static_cast<int>(Model.permanent_timer)); },
     [](unsigned) { return Model.permanent_timer == 0; }},
    {MODEL_MIXERMODE,
     [](unsigned, const char *v) {
         // An unknown mode word keeps the present mode and is accepted, unlike an unknown model
         // type, which is an error.
         const int mode = word_index(MIXER_MODE_WORDS, v);
         if (mode >= 0) Model.mixer_mode = static_cast<MixerMode>(mode);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) {
         w.text(k, MIXER_MODE_WORDS[Model.mixer_mode == MIXER_STANDARD ? 1 : 0]);
     },
     nullptr},
    {MODEL_ICON,
     [](unsigned, const char *v) {
         // The file holds the bare file name: icon=heli.bmp becomes "modelico/heli.bmp" in the
         // record. A refused name clears the field, so the default icon of the model type is used,
         // and the line still counts as accepted.
         if (icon_name_ok(v))
             CONFIG_ParseIconName(Model.icon, v);
         else
             Model.icon[0] = '\0';
         return 1;
     },
     [](Writer &w, unsigned, const char *k) {
         // Takes the 9 characters of the prefix off, so "modelico/heli.bmp" is written as
         // heli.bmp. A field no longer than the prefix gives an empty text, which reads back as no
         // icon.
         const size_t len = strlen(Model.icon);
         w.text(k, Model.icon + (len > ICON_PREFIX_LEN ? ICON_PREFIX_LEN : len));
     },
     [](unsigned) { return Model.icon[0] == '\0'; }},
    {MODEL_TYPE,
     [](unsigned, const char *v) {
         const int type = word_index(MODEL_TYPE_WORDS, v);
         if (type < 0) return 0;
         Model.type = static_cast<ModelType>(type);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.text(k, MODEL_TYPE_WORDS[Model.type]); },
     [](unsigned) { return Model.type == MODELTYPE_HELI || Model.type > MODELTYPE_LAST; }},
    // Read only: the template a model was made from is not kept.
    {MODEL_TEMPLATE, [](unsigned, const char *) { return 1; }, nullptr, nullptr},
    // Read only: a request to reorder the channels once, while the file is read.
    {MODEL_AUTOMAP,
     [](unsigned, const char *v) {
         state.automap = lead_atoi(v) != 0;
         return 1;
     },
     nullptr, nullptr},
};

int global_entry(const char *name, const char *value) { return read_key(GLOBAL_KEYS, 0, name, value); }

// ---- [radio] ----------------------------------------------------------------------------------------

const ModelKey RADIO_KEYS[] = {
    {"protocol",
     [](unsigned, const char *v) {
         for (unsigned p = 0; p < PROTOCOL_COUNT; p++)
             if (strcasecmp(ProtocolNames[p], v) == 0) {
                 Model.protocol = p;
                 // Loaded at once and not after the parse, because the option lines further down
                 // are looked up in the list of the protocol then in force. An unknown name never
                 // gets here and keeps the present protocol.
                 PROTOCOL_Load(1);
                 break;
             }
         return 1;
     },
     [](Writer &w, unsigned, const char *k) {
         // A number outside the table is written as entry 0, which keeps the index in range.
         w.text(k, ProtocolNames[Model.protocol < PROTOCOL_COUNT ? Model.protocol : 0]);
     },
     nullptr},
    {"num_channels",
     [](unsigned, const char *v) {
         Model.num_channels = static_cast<uint8_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.number(k, Model.num_channels); },
     [](unsigned) { return Model.num_channels == 0; }},
    {"fixed_id",
     [](unsigned, const char *v) {
         // Goes through a signed number like permanent_timer and is restored by the same cast.
         Model.fixed_id = static_cast<uint32_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.number(k, static_cast<int>(Model.fixed_id)); },
     [](unsigned) { return Model.fixed_id == 0; }},
    {"ground_level",
     [](unsigned, const char *v) {
         Model.ground_level = lead_atoi(v);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.number(k, Model.ground_level); },
     [](unsigned) { return Model.ground_level == 0; }},
    {"tx_power",
     [](unsigned, const char *v) {
         const int power = word_index(TX_POWER_WORDS, v);
         if (power >= 0) Model.tx_power = static_cast<TxPower>(power);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) {
         // A level beyond the table is written as 150mW, its last word.
         w.text(k, TX_POWER_WORDS[Model.tx_power <= TXPOWER_LAST ? Model.tx_power : TXPOWER_LAST]);
     },
     nullptr},
};

int radio_entry(const char *name, const char *value) { return read_key(RADIO_KEYS, 0, name, value); }

// ---- [mixer] ----------------------------------------------------------------------------------------

// Returns entry i to the state a cleared model gives a free entry.
void free_rule(unsigned i) {
    // The entry can be taken again by the next src line, and there a missing scalar means 100 and
    // a missing usetrim means on. Plain zeros would turn these into 0 and off.
    Mixer &m = Model.mixers[i];
    m = Mixer{};
    m.scalar = 100;
    MIXER_SET_APPLY_TRIM(m, true);
}

// Asked by curvetype, points and smooth alike, so a rule without a curve type that can be written
// gets none of the three lines.
bool curve_left_out(const Mixer &m) { return m.curve.type == CURVE_NONE || m.curve.type > CURVE_MAX; }

// "src" starts a rule in the first free entry (the index handed to it is not used); the other
// keys go to the last started rule.
const ModelKey MIXER_KEYS[] = {
    {"src",
     [](unsigned, const char *v) {
         // Source 0 marks a free entry. In a cleared table the rules therefore fill up from the
         // front, in the order of the file.
         for (unsigned i = 0; i < NUM_MIXERS; i++)
             if (Model.mixers[i].src == 0) {
                 Model.mixers[i].src = parse_source(v);
                 // An unknown source or "None" leaves the entry free for the next rule. The -1
                 // then makes mixer_entry refuse the remaining keys of the section instead of
                 // adding them to the rule before it.
                 state.last_mixer = Model.mixers[i].src ? static_cast<int>(i) : -1;
                 return 1;
             }
         state.last_mixer = -1; // no room: the rule is dropped
         return 1;
     },
     [](Writer &w, unsigned i, const char *k) { w.text(k, w.source(Model.mixers[i].src)); }, nullptr},
    {"dest",
     [](unsigned i, const char *v) {
         // MIXER_SRC takes the inversion off, so "!Ch3" means the same destination as "Ch3".
         const unsigned src = MIXER_SRC(parse_source(v));
         if (src < FIRST_CHANNEL || src >= END_CHANNELS) {
             // No channel to act on: the rule is freed, as one with an unknown source is, rather
             // than left on Ch1; the rest of its section has no rule to go to.
             free_rule(i);
             state.last_mixer = -1;
             // Counts as an error: CONFIG_ReadTemplate returns false for it, while
             // CONFIG_ReadModel does not look at the parser's result and goes on.
             return 0;
         }
         // Kept as an index from 0: with channel sources from 31 on, Ch3 is source 33 and becomes
         // 2. Virtual channels follow the output channels in the same count.
         Model.mixers[i].dest = static_cast<uint8_t>(src - SOURCE_FIRST_CHANNEL);
         return 1;
     },
     [](Writer &w, unsigned i, const char *k) { w.text(k, w.channel(Model.mixers[i].dest)); }, nullptr},
    {"switch",
     [](unsigned i, const char *v) {
         Model.mixers[i].sw = parse_source(v);
         return 1;
     },
     [](Writer &w, unsigned i, const char *k) { w.text(k, w.source(Model.mixers[i].sw)); },
     [](unsigned i) { return no_source(Model.mixers[i].sw); }},
    {"scalar",
     [](unsigned i, const char *v) {
         Model.mixers[i].scalar = static_cast<int8_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned i, const char *k) { w.number(k, Model.mixers[i].scalar); },
     [](unsigned i) { return Model.mixers[i].scalar == 100; }},
    {"offset",
     [](unsigned i, const char *v) {
         Model.mixers[i].offset = static_cast<int8_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned i, const char *k) { w.number(k, Model.mixers[i].offset); },
     [](unsigned i) { return Model.mixers[i].offset == 0; }},
    {"usetrim",
     [](unsigned i, const char *v) {
         // The writer puts out this key only for a cleared flag, as 0. A missing line leaves the
         // trim on, as clear_model sets it for each entry.
         MIXER_SET_APPLY_TRIM(Model.mixers[i], lead_atoi(v) != 0);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.number(k, 0); },
     [](unsigned i) { return MIXER_APPLY_TRIM(Model.mixers[i]) != 0; }},
    {"muxtype",
     [](unsigned i, const char *v) {
         const int mux = word_index(MUX_WORDS, v);
         if (mux >= 0) MIXER_SET_MUX(Model.mixers[i], static_cast<unsigned>(mux));
         return 1;
     },
     [](Writer &w, unsigned i, const char *k) { w.text(k, MUX_WORDS[MIXER_MUX(Model.mixers[i])]); },
     [](unsigned i) {
         return MIXER_MUX(Model.mixers[i]) == MUX_REPLACE || MIXER_MUX(Model.mixers[i]) > MUX_LAST;
     }},
    {"curvetype",
     [](unsigned i, const char *v) {
         const int type = word_index(CURVE_TYPE_KEYS, v);
         if (type >= 0) Model.mixers[i].curve.type = static_cast<uint8_t>(type) & 0x7F;
         return 1;
     },
     [](Writer &w, unsigned i, const char *k) { w.text(k, CURVE_TYPE_KEYS[Model.mixers[i].curve.type]); },
     [](unsigned i) { return curve_left_out(Model.mixers[i]); }},
    {"points",
     [](unsigned i, const char *v) {
         // Values are stored whatever the curve type is, so points may stand before or after
         // curvetype. Points not given keep what the entry holds, 0 in a fresh rule. The range
         // -127 to 127 makes the cast to int8_t exact.
         int32_t points[MAX_POINTS];
         const int n = parse_int_list(v, points, MAX_POINTS, -127, 127, nullptr);
         for (int p = 0; p < n; p++)
             Model.mixers[i].curve.points[p] = static_cast<int8_t>(points[p]);
         return 1;
     },
     [](Writer &w, unsigned i, const char *k) {
         const Curve &c = Model.mixers[i].curve;
         // The number of points follows from the curve type, so a curve of three points gives a
         // line such as points=-100,0,100. Only the first value, with p at 0, goes without a comma
         // in front.
         tfp_fprintf(w.f, "%s=", k);
         for (unsigned p = 0; p < CURVE_NumPoints(c); p++)
             tfp_fprintf(w.f, p ? ",%d" : "%d", c.points[p]);
         tfp_fprintf(w.f, "\n");
     },
     [](unsigned i) {
         return curve_left_out(Model.mixers[i]) || CURVE_NumPoints(Model.mixers[i].curve) == 0;
     }},
    {"smooth",
     [](unsigned i, const char *v) {
         Model.mixers[i].curve.smooth = lead_atoi(v) != 0;
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.number(k, 1); },
     [](unsigned i) { return curve_left_out(Model.mixers[i]) || !Model.mixers[i].curve.smooth; }},
};

int mixer_entry(const char *name, const char *value) {
    const ModelKey *k = find_key(MIXER_KEYS, name);
    if (!k) return 0;
    // src is recognised by its place, so it has to stay the first entry of MIXER_KEYS. It is the
    // one key that needs no started rule, as its reader looks for an entry itself.
    if (k == &MIXER_KEYS[0]) return k->read(0, value);
    // No rule is open, either because no src came yet or because the last one was dropped. The key
    // is refused as an error.
    if (state.last_mixer < 0) return 0;
    return k->read(static_cast<unsigned>(state.last_mixer), value);
}

// The mixer sections of channel index dest; returns how many were written.
int write_mixers(Writer &w, unsigned dest) {
    int count = 0;
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        const Mixer &m = Model.mixers[i];
        // Rules are written channel by channel, while the reader fills the table in file order.
        // Entries for Ch2, Ch1, Ch2 therefore come back as Ch1, Ch2, Ch2; the order among the
        // rules of one channel stays.
        if (m.src == 0 || m.dest != dest) continue;
        count++;
        w.header(SECTION_MIXER);
        write_keys(w, MIXER_KEYS, i);
    }
    return count;
}

// ---- [channelN] and [virtchanN] ---------------------------------------------------------------------

const ModelKey CHANNEL_KEYS[] = {
    {"reverse",
     [](unsigned c, const char *v) {
         Limit &l = Model.limits[c];
         // Changes the one bit only, since the same byte also holds the fail-safe flag.
         l.flags = static_cast<uint8_t>(lead_atoi(v) ? l.flags | LIMIT_REVERSE : l.flags & ~LIMIT_REVERSE);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.number(k, 1); },
     [](unsigned c) { return (Model.limits[c].flags & LIMIT_REVERSE) == 0; }},
    {"safetysw",
     [](unsigned c, const char *v) {
         Model.limits[c].safetysw = parse_source(v);
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.text(k, w.source(Model.limits[c].safetysw)); },
     [](unsigned c) { return no_source(Model.limits[c].safetysw); }},
    {"safetyval",
     [](unsigned c, const char *v) {
         Model.limits[c].safetyval = static_cast<int16_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.number(k, Model.limits[c].safetyval); },
     [](unsigned c) { return Model.limits[c].safetyval == 0; }},
    {"max",
     [](unsigned c, const char *v) {
         // The writer leaves out 150 for max and min, so that number has to agree with what
         // MIXER_SetDefaultLimit sets. With another default there, a limit of 150 would be left
         // out and read back as that default.
         Model.limits[c].max = static_cast<uint8_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.number(k, Model.limits[c].max); },
     [](unsigned c) { return Model.limits[c].max == 150; }},
    {"speed",
     [](unsigned c, const char *v) {
         Model.limits[c].speed = static_cast<uint8_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.number(k, Model.limits[c].speed); },
     [](unsigned c) { return Model.limits[c].speed == 0; }},
    {"scalar",
     [](unsigned c, const char *v) {
         Model.limits[c].scalar = static_cast<uint8_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.number(k, Model.limits[c].scalar); },
     [](unsigned c) { return Model.limits[c].scalar == 100; }},
    {"scalar-",
     [](unsigned c, const char *v) {
         Model.limits[c].scalar_neg = static_cast<uint8_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.number(k, Model.limits[c].scalar_neg); },
     [](unsigned c) { return Model.limits[c].scalar_neg == 0; }},
    {"subtrim",
     [](unsigned c, const char *v) {
         Model.limits[c].subtrim = static_cast<int16_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.number(k, Model.limits[c].subtrim); },
     [](unsigned c) { return Model.limits[c].subtrim == 0; }},
    // "off" clears the flag and is never written: a cleared flag writes nothing.
    {"failsafe",
     [](unsigned c, const char *v) {
         Limit &l = Model.limits[c];
         if (strcasecmp(v, "off") == 0) {
             l.flags &= static_cast<uint8_t>(~LIMIT_FAILSAFE_EN);
         } else {
             // A number sets the value and switches fail-safe on as well, so failsafe=0 is a
             // setting of its own and not the same as a missing line.
             l.failsafe = static_cast<int8_t>(lead_atoi(v));
             l.flags |= LIMIT_FAILSAFE_EN;
         }
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.number(k, Model.limits[c].failsafe); },
     [](unsigned c) { return (Model.limits[c].flags & LIMIT_FAILSAFE_EN) == 0; }},
    // Stored as a positive percent, written and read as the negative limit.
    {"min",
     [](unsigned c, const char *v) {
         // min=-100 is stored as 100 and written as -100 again.
         Model.limits[c].min = static_cast<uint8_t>(-lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned c, const char *k) { w.number(k, -static_cast<int>(Model.limits[c].min)); },
     [](unsigned c) { return Model.limits[c].min == 150; }},
    {"template", read_template, write_template, template_left_out},
};

int channel_entry(int n, const char *name, const char *value) {
    // A channel beyond the table is passed over without an error. numbered has already refused
    // numbers below 1, so n - 1 is a valid index; the other numbered sections follow the same
    // rule.
    if (n > NUM_OUT_CHANNELS) return 1;
    return read_key(CHANNEL_KEYS, static_cast<unsigned>(n - 1), name, value);
}

// The index handed to these keys is the virtual channel's, from 0.
const ModelKey VIRTCHAN_KEYS[] = {
    {"name",
     [](unsigned v, const char *value) {
         set_name(Model.virtname[v], VIRT_NAME_LEN, VIRT_NAME_CHARS, value);
         return 1;
     },
     [](Writer &w, unsigned v, const char *k) {
         char name[VIRT_NAME_LEN];
         strlcpy(name, Model.virtname[v], sizeof name);
         w.name(k, name);
     },
     [](unsigned v) { return Model.virtname[v][0] == '\0'; }},
    {"template", [](unsigned v, const char *value) { return read_template(NUM_OUT_CHANNELS + v, value); },
     [](Writer &w, unsigned v, const char *k) { write_template(w, NUM_OUT_CHANNELS + v, k); },
     [](unsigned v) { return template_left_out(NUM_OUT_CHANNELS + v); }},
};

int virtchan_entry(int n, const char *name, const char *value) {
    if (n > NUM_VIRT_CHANNELS) return 1;
    return read_key(VIRTCHAN_KEYS, static_cast<unsigned>(n - 1), name, value);
}

Limit default_limit() {
    // Starts from zeros, as a fully cleared Model does before its limits get their defaults.
    // write_channels compares raw bytes, so the two have to be built alike.
    Limit l{};
    MIXER_SetDefaultLimit(&l);
    return l;
}

// A channel's section is written when its limit or template is not the default and some key of it
// shows that (a fail-safe value kept while fail-safe is off has no key); its mixer sections follow
// either way.
void write_channels(Writer &w) {
    const Limit def = default_limit();
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++) {
        if ((memcmp(&Model.limits[c], &def, sizeof def) != 0 || Model.templates[c] != TEMPLATE_NONE) &&
            any_key_written(CHANNEL_KEYS, c)) {
            w.header(SECTION_CHANNEL, static_cast<int>(c + 1));
            write_keys(w, CHANNEL_KEYS, c);
            // Each rule has its own [mixer] header and names its dest, so reading it does not
            // depend on the channel section above it.
            write_mixers(w, c);
            w.blank();
        } else if (write_mixers(w, c)) {
            w.blank();
        }
    }
    for (unsigned v = 0; v < NUM_VIRT_CHANNELS; v++) {
        // Virtual channels come after the output channels in the numbering that templates and rule
        // destinations share.
        const unsigned c = NUM_OUT_CHANNELS + v;
        if (any_key_written(VIRTCHAN_KEYS, v)) {
            w.header(SECTION_VIRTUAL, static_cast<int>(v + 1));
            write_keys(w, VIRTCHAN_KEYS, v);
        }
        if (write_mixers(w, c)) w.blank();
    }
}

// ---- [trimN] ----------------------------------------------------------------------------------------

const ModelKey TRIM_KEYS[] = {
    // Sticks by their stick names, everything else by its source name.
    {"src",
     [](unsigned t, const char *v) {
         Model.trims[t].src = parse_source(v);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) {
         const uint8_t src = Model.trims[t].src;
         // Source 1 is written as RIGHT_H. An inverted stick lies outside the range 1 to
         // NUM_STICKS and goes through its source name.
         w.text(k, src >= 1 && src <= NUM_STICKS ? STICK_NAMES[src - 1] : w.source(src));
     },
     nullptr},
    {"pos",
     [](unsigned t, const char *v) {
         Model.trims[t].pos = parse_button(v);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.text(k, INPUT_ButtonName(Model.trims[t].pos)); },
     [](unsigned t) { return Model.trims[t].pos == 0; }},
    {"neg",
     [](unsigned t, const char *v) {
         Model.trims[t].neg = parse_button(v);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.text(k, INPUT_ButtonName(Model.trims[t].neg)); },
     [](unsigned t) { return Model.trims[t].neg == 0; }},
    {"step",
     [](unsigned t, const char *v) {
         // A missing line means 1, the step that clear_model gives each trim, and not 0.
         Model.trims[t].step = static_cast<uint8_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.number(k, Model.trims[t].step); },
     [](unsigned t) { return Model.trims[t].step == 1; }},
    {"switch",
     [](unsigned t, const char *v) {
         // The result is not looked at: an unknown switch name keeps the present switch and the
         // line is accepted.
         find_switch(v, &Model.trims[t].sw);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.text(k, w.abbrev(Model.trims[t].sw)); },
     [](unsigned t) { return no_source(Model.trims[t].sw); }},
    {"value",
     [](unsigned t, const char *v) {
         int32_t values[NUM_TRIM_ENTRIES];
         // A short list sets only the first entries: value=5,-3 changes entries 0 and 1 and leaves
         // the others alone.
         const int count = parse_int_list(v, values, NUM_TRIM_ENTRIES, -127, 127, nullptr);
         for (int p = 0; p < count; p++)
             Model.trims[t].value[p] = static_cast<int8_t>(values[p]);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) {
         const int8_t *v = Model.trims[t].value;
         // The line spells out entries 0 to 5, so it has to change together with NUM_TRIM_ENTRIES.
         tfp_fprintf(w.f, "%s=%d,%d,%d,%d,%d,%d\n", k, v[0], v[1], v[2], v[3], v[4], v[5]);
     },
     [](unsigned t) {
         for (int8_t v : Model.trims[t].value)
             if (v) return false;
         return true;
     }},
};

int trim_entry(int n, const char *name, const char *value) {
    if (n > NUM_TRIMS) return 1;
    return read_key(TRIM_KEYS, static_cast<unsigned>(n - 1), name, value);
}

void write_trims(Writer &w) {
    for (unsigned t = 0; t < NUM_TRIMS; t++) {
        // A trim without a source is dropped whole, with its buttons and values. The number in the
        // header keeps the others in place: [trim3] fills entry 2 even when the trims before it
        // were skipped.
        if (no_source(Model.trims[t].src)) continue;
        w.header(SECTION_TRIM, static_cast<int>(t + 1));
        write_keys(w, TRIM_KEYS, t);
    }
}

// ---- [swash] ----------------------------------------------------------------------------------------

// An inversion bit: a nonzero value sets it, 0 leaves it.
template <uint8_t BIT> int read_swash_inv(unsigned, const char *v) {
    // Only setting is enough because clear_model zeroes the inversion bits before a model or
    // template is read. Within one file ele_inv=0 does not take back an earlier ele_inv=1.
    if (lead_atoi(v)) Model.swash_invert |= BIT;
    return 1;
}
template <uint8_t BIT> bool swash_inv_left_out(unsigned) { return (Model.swash_invert & BIT) == 0; }
template <int MIX> int read_swash_mix(unsigned, const char *v) {
    // The number comes from SWASH_KEYS, which gives aileron 0, elevator 1 and collective 2, the
    // order of the field.
    Model.swash_mix[MIX] = static_cast<uint8_t>(lead_atoi(v));
    return 1;
}
template <int MIX> void write_swash_mix(Writer &w, unsigned, const char *k) {
    w.number(k, Model.swash_mix[MIX]);
}
// 60 has to agree with the value clear_model puts into the mixes, because a line that is left out
// reads back as that default.
template <int MIX> bool swash_mix_left_out(unsigned) { return Model.swash_mix[MIX] == 60; }
void write_one(Writer &w, unsigned, const char *k) { w.number(k, 1); }

const ModelKey SWASH_KEYS[] = {
    {"type",
     [](unsigned, const char *v) {
         for (unsigned t = 0; t <= SWASH_LAST; t++)
             if (strcasecmp(MIXER_SwashType(t), v) == 0) {
                 Model.swash_type = static_cast<SwashType>(t);
                 break;
             }
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.text(k, MIXER_SwashType(Model.swash_type)); }, nullptr},
    {"ele_inv", read_swash_inv<SWASH_INV_ELEVATOR>, write_one, swash_inv_left_out<SWASH_INV_ELEVATOR>},
    {"ail_inv", read_swash_inv<SWASH_INV_AILERON>, write_one, swash_inv_left_out<SWASH_INV_AILERON>},
    {"col_inv", read_swash_inv<SWASH_INV_COLLECTIVE>, write_one, swash_inv_left_out<SWASH_INV_COLLECTIVE>},
    {"ail_mix", read_swash_mix<0>, write_swash_mix<0>, swash_mix_left_out<0>},
    {"ele_mix", read_swash_mix<1>, write_swash_mix<1>, swash_mix_left_out<1>},
    {"col_mix", read_swash_mix<2>, write_swash_mix<2>, swash_mix_left_out<2>},
};

int swash_entry(const char *name, const char *value) { return read_key(SWASH_KEYS, 0, name, value); }

// ---- [timerN] and [telemalarmN] ---------------------------------------------------------------------

const ModelKey TIMER_KEYS[] = {
    {"type",
     [](unsigned t, const char *v) {
         const int type = word_index(TIMER_TYPE_WORDS, v);
         if (type >= 0) Model.timers[t].type = static_cast<TimerType>(type);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.text(k, TIMER_TYPE_WORDS[Model.timers[t].type]); },
     [](unsigned t) { return Model.timers[t].type == TIMER_STOPWATCH || Model.timers[t].type > TIMER_LAST; }},
    {"src",
     [](unsigned t, const char *v) {
         Model.timers[t].src = parse_source(v);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.text(k, w.source(Model.timers[t].src)); },
     [](unsigned t) { return no_source(Model.timers[t].src); }},
    {"resetsrc",
     [](unsigned t, const char *v) {
         Model.timers[t].resetsrc = parse_source(v);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.text(k, w.source(Model.timers[t].resetsrc)); },
     [](unsigned t) { return no_source(Model.timers[t].resetsrc); }},
    // Only the countdown types have a start time, only the permanent type a kept value.
    {"time",
     [](unsigned t, const char *v) {
         // Stored whatever the type is, so type and time may come in either order. Only the writer
         // ties them together: for a type that does not count down the time is left out and reads
         // back as 0.
         Model.timers[t].time = static_cast<uint16_t>(lead_atoi(v));
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.number(k, Model.timers[t].time); },
     [](unsigned t) {
         const Timer &tm = Model.timers[t];
         return (tm.type != TIMER_COUNTDOWN && tm.type != TIMER_COUNTDOWN_PROP) || tm.time == 0;
     }},
    {"val",
     [](unsigned t, const char *v) {
         Model.timers[t].val = lead_atoi(v);
         return 1;
     },
     [](Writer &w, unsigned t, const char *k) { w.number(k, Model.timers[t].val); },
     [](unsigned t) { return Model.timers[t].type != TIMER_PERMANENT || Model.timers[t].val == 0; }},
};

int timer_entry(int n, const char *name, const char *value) {
    if (n > NUM_TIMERS) return 1;
    return read_key(TIMER_KEYS, static_cast<unsigned>(n - 1), name, value);
}

const ModelKey TELEMALARM_KEYS[] = {
    // A name that is no telemetry value is an error.
    {"source",
     [](unsigned a, const char *v) {
         char text[TELEM_NAME_LEN];
         // Telemetry numbers start at 1. An entry of 0 means that no alarm is set, and the writer
         // skips it.
         const unsigned count = TELEMETRY_GetNumTelemSrc();
         for (unsigned id = 1; id <= count; id++)
             if (strcasecmp(TELEMETRY_ShortName(text, id), v) == 0) {
                 Model.telem_alarm[a] = static_cast<uint8_t>(id);
                 return 1;
             }
         return 0;
     },
     [](Writer &w, unsigned a, const char *k) {
         char text[TELEM_NAME_LEN];
         w.text(k, TELEMETRY_ShortName(text, Model.telem_alarm[a]));
     },
     nullptr},
    {"above",
     [](unsigned a, const char *v) {
         // Bit a belongs to alarm a + 1: for [telemalarm3] a is 2 and the bit has the value 4. The
         // other alarms share the byte and keep their bits.
         const unsigned bit = 1u << a;
         Model.telem_alarm_above = static_cast<uint8_t>(lead_atoi(v) ? Model.telem_alarm_above | bit
                                                                     : Model.telem_alarm_above & ~bit);
         return 1;
     },
     write_one, [](unsigned a) { return (Model.telem_alarm_above & (1u << a)) == 0; }},
    {"value",
     [](unsigned a, const char *v) {
         Model.telem_alarm_val[a] = lead_atoi(v);
         return 1;
     },
     [](Writer &w, unsigned a, const char *k) { w.number(k, Model.telem_alarm_val[a]); }, nullptr},
};

int telemalarm_entry(int n, const char *name, const char *value) {
    if (n > NUM_TELEM_ALARMS) return 1;
    return read_key(TELEMALARM_KEYS, static_cast<unsigned>(n - 1), name, value);
}

void write_swash_timers_alarms(Writer &w) {
    // Inversions and mix percentages go with the type: while no swash is chosen they are not
    // written and read back as defaults.
    if (Model.swash_type != SWASH_NONE && Model.swash_type <= SWASH_LAST) {
        w.header(SECTION_SWASH);
        write_keys(w, SWASH_KEYS, 0);
    }
    for (unsigned t = 0; t < NUM_TIMERS; t++) {
        // A zeroed timer is a stopwatch without a source, so unused entries get no section. A
        // countdown or permanent timer is written even when it has no source.
        if (no_source(Model.timers[t].src) && Model.timers[t].type == TIMER_STOPWATCH) continue;
        w.header(SECTION_TIMER, static_cast<int>(t + 1));
        write_keys(w, TIMER_KEYS, t);
    }
    for (unsigned a = 0; a < NUM_TELEM_ALARMS; a++) {
        if (!Model.telem_alarm[a]) continue;
        w.header(SECTION_TELEMALARM, static_cast<int>(a + 1));
        write_keys(w, TELEMALARM_KEYS, a);
    }
}

// ---- [datalog] --------------------------------------------------------------------------------------

const ModelKey DATALOG_KEYS[] = {
    {"switch",
     [](unsigned, const char *v) {
         Model.datalog.enable = parse_source(v);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.text(k, w.source(Model.datalog.enable)); }, nullptr},
    {"rate",
     [](unsigned, const char *v) {
         // What is stored is the position in the list of rate texts. An unknown text keeps the
         // present rate.
         for (unsigned r = 0; r < DATALOG_NUM_RATES; r++)
             if (name_match(DATALOG_RateString(r), v)) {
                 Model.datalog.rate = static_cast<uint8_t>(r);
                 break;
             }
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.text(k, DATALOG_RateString(Model.datalog.rate)); }, nullptr},
    // One line per recorded value, in numbering order; each line read sets its value's bit.
    {"source",
     [](unsigned, const char *v) {
         char text[DATALOG_NAME_LEN];
         for (unsigned s = 0; s < NUM_DATALOG_SOURCES; s++)
             if (name_match(DATALOG_Source(text, s), v)) {
                 // Value 10 is bit 2 of byte 1. The bit is added to those already set, so several
                 // source lines in one section add up.
                 Model.datalog.source[s / 8] |= static_cast<uint8_t>(1u << (s % 8));
                 break;
             }
         return 1;
     },
     [](Writer &w, unsigned, const char *k) {
         char text[DATALOG_NAME_LEN];
         // This single table entry writes one line for each bit set, and none when nothing is
         // recorded.
         for (unsigned s = 0; s < NUM_DATALOG_SOURCES; s++)
             if (Model.datalog.source[s / 8] & (1u << (s % 8))) w.text(k, DATALOG_Source(text, s));
     },
     nullptr},
};

// Other keys of this section are ignored without error.
int datalog_entry(const char *name, const char *value) {
    read_key(DATALOG_KEYS, 0, name, value);
    return 1;
}

// ---- [ppm-in] ---------------------------------------------------------------------------------------

bool ppm_maps() { return Model.ppmin_mode == PPMIN_CHANNEL || Model.ppmin_mode == PPMIN_STICK; }

// Map K (0..7): in channel mode an output channel index (a source that is no output channel maps
// nothing), in the other modes a source number. Written in channel and stick modes only.
template <int K> int read_ppm_map(unsigned, const char *v) {
    // In channel mode Ch3, source 33, is stored as 33 - 31 = 2, and a virtual channel gives -1
    // like any other source that is no output. In stick mode the source number is stored as it is.
    // The inversion is dropped in both.
    const unsigned src = MIXER_SRC(parse_source(v));
    int8_t &map = Model.ppm_map[K];
    if (Model.ppmin_mode == PPMIN_CHANNEL)
        map =
            src >= FIRST_CHANNEL && src < END_OUTPUTS ? static_cast<int8_t>(src - SOURCE_FIRST_CHANNEL) : -1;
    else
        map = static_cast<int8_t>(src);
    return 1;
}
template <int K> void write_ppm_map(Writer &w, unsigned, const char *k) {
    // Reverses read_ppm_map. An unmapped -1 must not get here, since adding the first channel to
    // it would name the source just before the channels; ppm_map_left_out holds it back.
    const int map = Model.ppm_map[K];
    w.text(k, w.source(Model.ppmin_mode == PPMIN_CHANNEL ? static_cast<unsigned>(map) + SOURCE_FIRST_CHANNEL
                                                         : static_cast<unsigned>(map)));
}
// In channel mode only output channels can be written (a map read in another mode may hold a
// source number).
template <int K> bool ppm_map_left_out(unsigned) {
    const int map = Model.ppm_map[K];
    return !ppm_maps() || map == -1 ||
           (Model.ppmin_mode == PPMIN_CHANNEL && (map < 0 || map >= NUM_OUT_CHANNELS));
}
// Keys count from 1 and entries from 0, so PPM_MAP_KEY(1) makes the key "map1" for ppm_map[0]. The
// number is a template argument because the index handed to the keys of this section is 0 for all
// of them.
#define PPM_MAP_KEY(k)                                                                                       \
    { "map" #k, read_ppm_map<k - 1>, write_ppm_map<k - 1>, ppm_map_left_out<k - 1> }

// A pulse width of 0 means nothing (and is never written): reading one is an error that keeps the
// default.
template <uint16_t ModelRecord::*PW> int read_pulse_width(unsigned, const char *v) {
    // 65535 is the most the field can hold. A larger number is refused, not cut, so 70000 leaves
    // the former width in place.
    const int pw = lead_atoi(v);
    if (pw <= 0 || pw > 0xFFFF) return 0;
    Model.*PW = static_cast<uint16_t>(pw);
    return 1;
}
template <uint16_t ModelRecord::*PW> void write_pulse_width(Writer &w, unsigned, const char *k) {
    w.number(k, Model.*PW);
}
template <uint16_t ModelRecord::*PW> bool pulse_width_left_out(unsigned) { return Model.*PW == 0; }

const ModelKey PPMIN_KEYS[] = {
    // The mode comes first: the maps are read by it.
    {"mode",
     [](unsigned, const char *v) {
         // The four words cover the four values of the two-bit field, so the writer can use the
         // field as an index without a check.
         for (uint8_t m = 0; m < 4; m++)
             if (name_match(PPMIN_WORDS[m], v)) {
                 Model.ppmin_mode = m & 0x03;
                 break;
             }
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.text(k, PPMIN_WORDS[Model.ppmin_mode]); }, nullptr},
    // Six bits: a larger count is an error.
    {"num_channels",
     [](unsigned, const char *v) {
         const int n = lead_atoi(v);
         // The field would keep only the low six bits, and 64 would turn into 0. A refused count
         // leaves the former one.
         if (n < 0 || n > 63) return 0;
         Model.num_ppmin = static_cast<uint8_t>(n) & 0x3F;
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.number(k, Model.num_ppmin); }, nullptr},
    {"switch",
     [](unsigned, const char *v) {
         Model.train_sw = parse_source(v);
         return 1;
     },
     [](Writer &w, unsigned, const char *k) { w.text(k, w.source(Model.train_sw)); },
     [](unsigned) { return !ppm_maps(); }},
    {"centerpw", read_pulse_width<&ModelRecord::ppmin_centerpw>,
     write_pulse_width<&ModelRecord::ppmin_centerpw>, pulse_width_left_out<&ModelRecord::ppmin_centerpw>},
    {"deltapw", read_pulse_width<&ModelRecord::ppmin_deltapw>, write_pulse_width<&ModelRecord::ppmin_deltapw>,
     pulse_width_left_out<&ModelRecord::ppmin_deltapw>},
    PPM_MAP_KEY(1),
    PPM_MAP_KEY(2),
    PPM_MAP_KEY(3),
    PPM_MAP_KEY(4),
    PPM_MAP_KEY(5),
    PPM_MAP_KEY(6),
    PPM_MAP_KEY(7),
    PPM_MAP_KEY(8),
};
#undef PPM_MAP_KEY

int ppmin_entry(const char *name, const char *value) { return read_key(PPMIN_KEYS, 0, name, value); }

void write_ppmin(Writer &w) {
    // With the mode off nothing of this section is kept, and the pulse widths read back as the
    // 1500 and 400 that clear_model sets.
    if (Model.ppmin_mode == PPMIN_NONE) return;
    w.header(SECTION_PPMIN);
    write_keys(w, PPMIN_KEYS, 0);
    w.blank();
}

// ---- [protocol_opts] and [safety] -------------------------------------------------------------------

// An option line: numeric options take the number, list options the position of the value text.
int proto_opts_entry(const char *name, const char *value) {
    // The list is that of the protocol in force at this moment, so the protocol line has to come
    // earlier in the file. write_radio keeps to this by writing [radio] first.
    const char *const *list = PROTOCOL_GetOptions();
    ProtoOption o;
    if (!PROTOCOL_OptionAt(list, 0, &o)) return 1; // the protocol has no options: the section is ignored
    // Entry k of proto_opts holds option k of the list. The file names the option by its label and
    // a list value by its text, and the positions are looked up again at each read.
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
        // A known label is accepted even if its value text is not, and the option then keeps its
        // number. Only an unknown label is an error.
        return 1;
    }
    return 0;
}

int safety_entry(const char *name, const char *value) {
    uint8_t src = 0;
    // "Auto" skips the lookup and leaves src at 0, the entry for the protocol's throttle channel.
    // A leading "!" is refused beforehand because safety is indexed by the plain source number,
    // and find_source would add the inversion flag to it.
    if (strcasecmp(name, "auto") != 0 && (name[0] == '!' || !find_source(name, &src))) return 0;
    const int check = word_index(SAFETY_WORDS, value);
    if (check < 0) return 0;
    Model.safety[src] = static_cast<uint8_t>(check);
    return 1;
}

// ---- layouts ----------------------------------------------------------------------------------------

unsigned box_source(const char *name) {
    char text[unsigned{TELEM_NAME_LEN} > unsigned{SRC_BUF} ? unsigned{TELEM_NAME_LEN} : unsigned{SRC_BUF}];
    if (!*name) return 0;
    // Box sources are numbered through from one kind to the next: timers 1 to 4, telemetry values
    // 5 to 62, channels from 31 + 32 = 63 on. The kinds are tried in this order and the first
    // matching name wins.
    for (unsigned t = 0; t < NUM_TIMERS; t++)
        if (name_match(TIMER_Name(text, t), name)) return t + 1;
    for (unsigned id = 1; id <= 58; id++)
        if (name_match(TELEMETRY_Name(text, id), name)) return id + 4;
    uint8_t src;
    if (find_source(name, &src) && src >= SOURCE_FIRST_CHANNEL) return src + 32u;
    return 0;
}

void store_element(unsigned type, unsigned x, unsigned y, unsigned src, const int32_t *extra) {
    // The first free slot is taken, which keeps used slots together at the front, as write_layout
    // needs them. When all slots are in use the element is dropped without an error.
    for (LayoutElement &e : Model.layout.elements) {
        if (ELEM_USED(e)) continue;
        // The setters below change only their own bits, so whatever the free slot still held is
        // cleared first.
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
        // Exactly one digit from 1 to 4 may follow the word, and '1' means slot 0. A key such as
        // quickpage0 or quickpage12 sets nothing but is accepted all the same.
        if (rest[0] >= '1' && rest[0] <= '4' && rest[1] == '\0') {
            for (unsigned page = 0; page < PAGE_COUNT; page++)
                if (name_match(PAGE_GetName(page), value)) {
                    Model.layout.quickpage[rest[0] - '1'] = static_cast<uint8_t>(page);
                    break;
                }
        }
        return 1;
    }
    // Quick pages are taken from a section with any suffix after "gui-", elements only from
    // gui-128x64. Lines of other sections are ignored, not refused.
    if (strcasecmp(section, SECTION_GUI) != 0) return 1;
    int type = -1;
    for (int i = 0; i <= ELEM_LAST; i++)
        if (name_match(ELEMENT_NAMES[i], name)) type = i;
    if (type < 0) return 1;
    int32_t nums[5] = {};
    const char *arg;
    // Takes up to five numbers and leaves arg at the text behind them: "2,10,Timer1" gives a count
    // of 2 and arg at "Timer1". The count then tells whether the line has the form its kind of
    // element needs.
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
        // Two numbers and then a name; a line with more numbers is ignored. A name that is not
        // known still stores the box, with source 0.
        if (count != 2) return 1;
        store_element(static_cast<unsigned>(type), x, y, box_source(arg), no_extra);
        break;
    case ELEM_TOGGLE: {
        uint8_t sw = 0;
        if (count != 5 || !*arg) return 1;
        // An unknown switch leaves sw at 0, so the toggle keeps its place on the page without a
        // source.
        find_switch(arg, &sw);
        // The three numbers after x and y become the extra bytes, in the same order.
        store_element(ELEM_TOGGLE, x, y, sw, nums + 2);
        break;
    }
    case ELEM_BAR: {
        // A channel, or "None" for a bar that shows nothing yet.
        uint8_t src = 0;
        // Stricter than a box: with an unknown name the bar is not stored at all, and neither is
        // one with an inverted source or an input that is no channel.
        if (count != 2 || !find_source(arg, &src) || MIXER_SRC_IS_INV(src) ||
            (src != 0 && src < SOURCE_FIRST_CHANNEL))
            return 1;
        // Channel sources are kept less 30, so Ch1, source 31, becomes 1 and 0 remains free for
        // "None". write_layout adds the 30 again.
        store_element(ELEM_BAR, x, y, src ? src - 30u : 0, no_extra);
        break;
    }
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        // Trim 0 is a trim bar that shows nothing yet.
        if (count < 3 || nums[2] < 0 || nums[2] > NUM_TRIMS) return 1;
        // Here the source byte holds a trim number from 1 to NUM_TRIMS and not a source.
        store_element(static_cast<unsigned>(type), x, y, static_cast<unsigned>(nums[2]), no_extra);
        break;
    default:
        // The remaining kinds need only a place; whatever follows the two coordinates is ignored.
        store_element(static_cast<unsigned>(type), x, y, 0, no_extra);
        break;
    }
    return 1;
}

int layout_handler(void *, const char *section, const char *name, const char *value) {
    // Done at each line, as a whole parse may take longer than the watchdog waits.
    CLOCK_ResetWatchdog();
    // layout_entry accepts every line and ignores what it does not know, so CONFIG_ReadLayout
    // fails only on errors that the parser finds itself.
    return layout_entry(section, name, value);
}

// A numbered section "<prefix><n>": n from 1 on. Returns 0 when the section is not of this kind,
// -1 when its number is missing or 0.
int numbered(const char *section, const char *prefix) {
    const char *rest;
    if (!prefix_nocase(section, prefix, &rest)) return 0;
    // With the prefix "channel", the section "channel12" gives 12, "channel" and "channel0" give
    // -1, and "trim2" has already given 0 above.
    const int n = section_number(rest);
    return n > 0 ? n : -1;
}

int model_handler(void *, const char *section, const char *name, const char *value) {
    CLOCK_ResetWatchdog();
    // Keys ahead of the first section header come with an empty section name.
    if (section[0] == '\0') return global_entry(name, value);
    if (strcasecmp(section, SECTION_RADIO) == 0) return radio_entry(name, value);
    if (strcasecmp(section, SECTION_PROTO_OPTS) == 0) return proto_opts_entry(name, value);
    // The word only has to begin the section name: rules are told apart by their src lines, not by
    // their sections.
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
    // None of these prefixes begins another, so a section fits one entry at most and the order of
    // the table does not matter. A fitting prefix with a bad number ends the search as an error.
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

void write_globals(Writer &w) { write_keys(w, GLOBAL_KEYS, 0); }

void write_radio(Writer &w) {
    w.header(SECTION_RADIO);
    write_keys(w, RADIO_KEYS, 0);
    w.blank();

    const char *const *list = PROTOCOL_GetOptions();
    ProtoOption o;
    // A protocol without options gets no section, just as the reader ignores one there.
    if (!PROTOCOL_OptionAt(list, 0, &o)) return;
    w.header(SECTION_PROTO_OPTS);
    for (unsigned k = 0; PROTOCOL_OptionAt(list, k, &o); k++) {
        // A list option is written only when its number is the position of one of its values;
        // otherwise its line is left out, and the index into the values stays in range.
        const int v = Model.proto_opts[k];
        if (o.numeric)
            w.number(o.label, v);
        else if (v >= 0 && static_cast<unsigned>(v) < o.count)
            w.text(o.label, o.values[v]);
    }
    w.blank();
}

void write_datalog_safety(Writer &w) {
    w.header(SECTION_DATALOG);
    write_keys(w, DATALOG_KEYS, 0);

    w.header(SECTION_SAFETY);
    // Entry 0 is written as "Auto", the word that safety_entry turns back into 0. Entries without
    // a check, or with a value that has no word, are left out.
    for (unsigned i = 0; i < NUM_SAFETY; i++)
        if (Model.safety[i] != SAFE_NONE && Model.safety[i] <= SAFE_LAST)
            w.text(i == 0 ? "Auto" : w.source(i), SAFETY_WORDS[Model.safety[i]]);
}

// The element's source as its line can hold it. Any other value (the layout editor's delete marker
// among them) is written as no source, so the element itself is kept.
unsigned layout_source(unsigned type, unsigned src) {
    // Kinds that have no source keep this limit, which lets nothing but 0 through.
    unsigned last = 0;
    switch (type) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return src; // the box's name says "None" for what it cannot name
    case ELEM_TOGGLE:
        last = NUM_SOURCES;
        break;
    case ELEM_BAR:
        // With 64 sources this is 34, the highest number a bar can hold.
        last = NUM_SOURCES - 30u; // channel sources 31 and up moved by 30
        break;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        last = NUM_TRIMS;
        break;
    default:
        break;
    }
    return src <= last ? src : 0;
}

void write_layout(Writer &w) {
    w.header(SECTION_GUI);
    for (const LayoutElement &e : Model.layout.elements) {
        // The first free slot ends the layout. Code that removes an element has to close the gap,
        // or the elements behind it are not written.
        if (!ELEM_USED(e)) break;
        const unsigned type = ELEM_TYPE(e);
        if (type > ELEM_LAST) continue;
        const char *name = ELEMENT_NAMES[type];
        const int x = static_cast<int>(ELEM_X(e)), y = static_cast<int>(ELEM_Y(e));
        const unsigned src = layout_source(type, ELEM_SRC(e));
        switch (type) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            // A telemetry value the protocol's family has no name for reads back as none.
            const char *box = GetBoxSourceReal(w.buf2, src);
            tfp_fprintf(w.f, "%s=%d,%d,%s\n", name, x, y, *box ? box : "None");
            break;
        }
        case ELEM_TOGGLE:
            // For a switch of two positions the last of the three numbers is written as 0 whatever
            // the slot holds. It cannot be left away, since the reader asks for five numbers.
            tfp_fprintf(w.f, "%s=%d,%d,%d,%d,%d,%s\n", name, x, y, e.extra[0], e.extra[1],
                        INPUT_NumSwitchPos(src) == 2 ? 0 : e.extra[2], w.abbrev(src));
            break;
        case ELEM_BAR:
            // Gives back the 30 taken off when the line was read; 0 remains source 0.
            tfp_fprintf(w.f, "%s=%d,%d,%s\n", name, x, y, w.source(src ? src + 30 : 0));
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
    // Only slots that name a page: 0 and the menu both read "None", which reads back as 0.
    for (int k = 0; k < NUM_QUICKPAGES; k++)
        if (Model.layout.quickpage[k] > PAGEID_MENU && Model.layout.quickpage[k] < PAGE_COUNT)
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
    // Model is about to be replaced, so the old checksum no longer applies. Until a new one is
    // stored below, CONFIG_IsModelChanged answers true.
    CONFIG_ForgetModelCrc();
    Transmitter.current_model = static_cast<uint8_t>(model_num);
    // The file leaves out what equals the default, so without a full clear values of the former
    // model would show through.
    clear_model(1);
    start_read();
    // The parser's result is not used: if the file is missing, the defaults stand and the steps
    // below work on them.
    CONFIG_IniParse(get_model_file(path, static_cast<unsigned>(model_num)), model_handler, nullptr);
    // A free first slot means an empty layout. CONFIG_ReadLayout clears the quick pages too, so
    // those of the model file are replaced as well. Its handler does not touch state, so an
    // automap request is still there afterwards.
    if (!ELEM_USED(Model.layout.elements[0])) CONFIG_ReadLayout(LAYOUT_DEFAULT);
    // Without a power amplifier the level from the file is replaced by the highest one.
    if (!PROTOCOL_HasPowerAmp(Model.protocol)) Model.tx_power = TXPOWER_150mW;
    MIXER_SetMixers(nullptr, 0);
    // Models of old were written in the EATRG order; "automap" moves them to the protocol's.
    if (state.automap) RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    // Stored after the adjustments above, so that they do not make the model count as changed. The
    // name below is given later, so a model that had none counts as changed and is written at the
    // next save.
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
    // Returns before translation is switched off, so that each Off keeps its matching On.
    if (!w.f) return 0;
    // Names go into the file in English, so that a file written under one language can be read
    // under another.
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
    // CONFIG_ReadModel(0) makes 0 the current model. The number is put back afterwards, so the
    // next save goes to this model's own file and not to the default one.
    const uint8_t current = Transmitter.current_model;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    Transmitter.current_model = current;
    // Replaces the name from the default file, or the "Model0" that CONFIG_ReadModel gives when
    // there is none.
    tfp_snprintf(Model.name, sizeof Model.name, "Model%d", current);
}

bool CONFIG_ReadTemplate(const char *file) {
    char path[MODEL_PATH_LEN + 16];
    // A path that does not fit is refused before anything is cleared, so Model stays as it was. Of
    // the 48 bytes "template/" takes 9 and the terminator 1, which leaves 38 for the file name.
    if (tfp_snprintf(path, sizeof path, "%s/%s", TEMPLATE_DIR, file) >= static_cast<int>(sizeof path))
        return false;
    // Name, protocol and layout stay unless the template sets them. The old mixer rules are gone
    // from here on, also when the parse fails and false is returned.
    clear_model(0);
    start_read();
    if (CONFIG_IniParse(path, model_handler, nullptr) != 0) return false;
    // Models of old were written in the EATRG order; "automap" moves them to the protocol's.
    if (state.automap) RemapChannelsForProtocol(EATRG);
    MIXER_RegisterTrimButtons();
    STDMIXER_Preset();
    // In standard mode the protocol decides the channel order. This comes last, after the automap
    // step and the preset.
    if (Model.mixer_mode == MIXER_STANDARD) STDMIXER_SetChannelOrderByProtocol();
    return true;
}

int CONFIG_ReadTemplateByIndex(unsigned index) {
    // An 8.3 name with its terminator: 8 + 1 + 3 + 1 = 13.
    char name[13];
    char found[13] = "";
    unsigned count = 0;
    if (!FS_OpenDir(TEMPLATE_DIR)) return 0;
    while (FS_ReadDir(name)) {
        const size_t n = strlen(name);
        // count goes up only for names that pass the two tests before it, so other files use up no
        // number. The first match is number 1, and index 0 finds nothing.
        if (n > 4 && strcasecmp(name + n - 4, ".ini") == 0 && ++count == index) {
            strlcpy(found, name, sizeof found);
            break;
        }
    }
    // The directory is closed before the template is opened, and on both ways out of the loop. An
    // empty found tells that there was no file with this number.
    FS_CloseDir();
    if (!found[0]) return 0;
    return CONFIG_ReadTemplate(found) ? 1 : 0;
}

bool CONFIG_ReadLayout(const char *path) {
    // Cleared ahead of the parse, so the new elements do not mix with the old ones. A file that
    // cannot be read leaves the layout empty.
    memset(&Model.layout, 0, sizeof Model.layout);
    return CONFIG_IniParse(path, layout_handler, nullptr) == 0;
}

int CONFIG_ParseModelFile(const char *path) {
    // Drops an automap request left from an earlier read. One found in this file is noted but not
    // carried out, so the channels stay in the file's order.
    start_read();
    return CONFIG_IniParse(path, model_handler, nullptr);
}
