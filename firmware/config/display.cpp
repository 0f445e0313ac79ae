// The display file media/config.ini: label styles, widget colours and metrics into Display.
#include "config/display.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "config/ini.h"
#include "misc.h"
#include "lcd/lcd.h"

DisplaySettings Display;

namespace {

constexpr char DISPLAY_FILE[] = "media/config.ini";
constexpr uint8_t DEFAULT_FONT_NUMBER = 7;
constexpr uint16_t DEFAULT_FONT_COLOR = 0xFFFF;
// The bundled font the default label falls back to when the file names none (or no file is
// there): without it no text would be drawn at all, or in whatever font was open last.
constexpr char FALLBACK_FONT[] = "normal";
bool default_font_given;
bool column_color_given;

// Section names: a label section is "font", one separator character of the author's choice, then
// a label name.
constexpr char SECTION_FONT[] = "font";
constexpr size_t LABEL_NAME_AT = sizeof SECTION_FONT; // the character after the separator
constexpr char SECTION_GENERAL[] = "general";
constexpr char SECTION_SELECT[] = "select";
constexpr char SECTION_KEYBOARD[] = "keyboard";
constexpr char SECTION_LISTBOX[] = "listbox";
constexpr char SECTION_SCROLLBAR[] = "scrollbar";
constexpr char SECTION_XYGRAPH[] = "xygraph";
constexpr char SECTION_BARGRAPH[] = "bargraph";
constexpr char SECTION_TRIM[] = "trim";

constexpr const char *LABEL_NAMES[NUM_LABELS] = {
    "default",     "modelname",  "title",     "bigbox",       "smallbox", "battery",   "batt_alarm",
    "tiny",        "micro",      "bold",      "narrow",       "small",    "bigboxneg", "smallboxneg",
    "dialogtitle", "dialogbody", "normalbox", "normalboxneg", "section",  "textsel",   "button"};

constexpr const char *BOX_TYPES[LABEL_INVERTED + 1] = {"none",      "center",    "fill",    "outline",
                                                       "underline", "squarebox", "inverted"};

// A key that holds a colour, and the field it sets.
struct ColorKey {
    const char *name;
    uint16_t *field;
};

constexpr ColorKey KEYBOARD_COLORS[] = {
    {"bg_key1", &Display.keyboard.bg_key1},   {"fg_key1", &Display.keyboard.fg_key1},
    {"bg_key2", &Display.keyboard.bg_key2},   {"fg_key2", &Display.keyboard.fg_key2},
    {"bg_key3", &Display.keyboard.bg_key3},   {"fg_key3", &Display.keyboard.fg_key3},
    {"bg_color", &Display.keyboard.bg_color},
};
constexpr ColorKey LISTBOX_COLORS[] = {
    {"bg_color", &Display.listbox.bg_color},
    {"fg_color", &Display.listbox.fg_color},
    {"bg_select", &Display.listbox.bg_select},
    {"fg_select", &Display.listbox.fg_select},
};
constexpr ColorKey SCROLLBAR_COLORS[] = {
    {"bg_color", &Display.scrollbar.bg_color},
    {"fg_color", &Display.scrollbar.fg_color},
};
constexpr ColorKey SELECT_COLORS[] = {{"color", &Display.select.color}};
constexpr ColorKey XYGRAPH_COLORS[] = {
    {"bg_color", &Display.xygraph.bg_color},         {"fg_color", &Display.xygraph.fg_color},
    {"axis_color", &Display.xygraph.axis_color},     {"grid_color", &Display.xygraph.grid_color},
    {"point_color", &Display.xygraph.point_color},   {"outline_color", &Display.xygraph.outline_color},
    {"column_color", &Display.xygraph.column_color},
};

// A key that holds a number of pixels.
struct MetricKey {
    const char *name;
    uint8_t *field;
};

constexpr MetricKey GENERAL_METRICS[] = {
    {"header_height", &Display.metrics.header_height},
    {"header_widget_height", &Display.metrics.header_widget_height},
    {"line_height", &Display.metrics.line_height},
    {"line_space", &Display.metrics.line_space},
};
constexpr MetricKey SELECT_METRICS[] = {{"width", &Display.select.width}};

bool starts_with(const char *text, const char *prefix) {
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}
bool same(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

template <size_t N> int index_of(const char *const (&words)[N], const char *word) {
    for (size_t i = 0; i < N; i++)
        if (same(words[i], word)) return static_cast<int>(i);
    return -1;
}

// 24-bit hexadecimal RGB to RGB565: the top 5, 6 and 5 bits of red, green and blue.
uint16_t get_color(const char *value) {
    const uint32_t v = lead_hextou(value); // a number of more than 32 bits is refused: 0
    return static_cast<uint16_t>(((v >> 19) << 11) | (((v >> 10) << 5) & 0x7E0) | ((v >> 3) & 0x1F));
}

// A decimal number of pixels; values outside 0..255 are held at the nearer end.
uint8_t get_pixels(const char *value) {
    const long v = strtol(value, nullptr, 10);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool set_flag(uint8_t bit, const char *value) {
    if (lead_atoi(value))
        Display.flags |= bit;
    else
        Display.flags &= static_cast<uint8_t>(~bit);
    return true;
}

template <size_t N> bool set_color(const ColorKey (&keys)[N], const char *name, const char *value) {
    for (const ColorKey &k : keys)
        if (same(k.name, name)) {
            *k.field = get_color(value);
            return true;
        }
    return false;
}

template <size_t N> bool set_metric(const MetricKey (&keys)[N], const char *name, const char *value) {
    for (const MetricKey &k : keys)
        if (same(k.name, name)) {
            *k.field = get_pixels(value);
            return true;
        }
    return false;
}

// A key of a label section. Unknown keys are ignored; an unknown box type is an error.
int label_entry(LabelDesc &desc, const char *name, const char *value) {
    if (same(name, "font")) {
        desc.font = FONT_GetFromString(value);
    } else if (same(name, "font_color")) {
        desc.font_color = get_color(value);
    } else if (same(name, "bg_color")) {
        desc.fill_color = get_color(value);
    } else if (same(name, "outline_color")) {
        desc.outline_color = get_color(value);
    } else if (same(name, "box_type")) {
        const int style = index_of(BOX_TYPES, value);
        if (style < 0) return 0;
        desc.style = static_cast<LabelStyle>(style);
    }
    return 1;
}

// The bar graph and trim bar sections; "fg_color" sets the colours of all three value ranges.
void bargraph_entry(DisplayBargraph &bar, uint8_t transparent_bit, const char *name, const char *value) {
    if (same(name, "transparent")) {
        set_flag(transparent_bit, value);
    } else if (same(name, "fg_color")) {
        bar.fg_color_pos = bar.fg_color_neg = bar.fg_color_zero = get_color(value);
    } else {
        const ColorKey keys[] = {
            {"bg_color", &bar.bg_color},           {"fg_color_pos", &bar.fg_color_pos},
            {"fg_color_neg", &bar.fg_color_neg},   {"fg_color_zero", &bar.fg_color_zero},
            {"outline_color", &bar.outline_color},
        };
        set_color(keys, name, value);
    }
}

// Each section kind in turn; a key that its section kind does not know goes on to the later kinds
// (which cannot match the same section name), so it ends up ignored.
int display_handler(void *, const char *section, const char *name, const char *value) {
    if (starts_with(section, SECTION_FONT) && strlen(section) > LABEL_NAME_AT) {
        const int label = index_of(LABEL_NAMES, section + LABEL_NAME_AT);
        if (label < 0) return 0;
        if (label == DEFAULT_FONT && same(name, "font")) default_font_given = true;
        return label_entry(Display.font[label], name, value);
    }
    if (starts_with(section, SECTION_GENERAL)) {
        if (same(name, "bat_icon")) return set_flag(SHOW_BAT_ICON, value);
        if (same(name, "header_time")) return 1;
        if (set_metric(GENERAL_METRICS, name, value)) return 1;
    }
    if (starts_with(section, SECTION_SELECT)) {
        if (set_metric(SELECT_METRICS, name, value) || set_color(SELECT_COLORS, name, value)) return 1;
    }
    if (starts_with(section, SECTION_KEYBOARD)) {
        if (same(name, "font")) {
            Display.keyboard.font = FONT_GetFromString(value);
            return 1;
        }
        if (set_color(KEYBOARD_COLORS, name, value)) return 1;
    }
    if (starts_with(section, SECTION_LISTBOX)) {
        if (same(name, "font")) {
            Display.listbox.font = FONT_GetFromString(value);
            return 1;
        }
        if (set_color(LISTBOX_COLORS, name, value)) return 1;
    }
    if (starts_with(section, SECTION_SCROLLBAR)) {
        if (set_color(SCROLLBAR_COLORS, name, value)) return 1;
    }
    if (same(section, SECTION_XYGRAPH)) {
        if (same(name, "column_color")) column_color_given = true;
        set_color(XYGRAPH_COLORS, name, value);
    } else if (same(section, SECTION_BARGRAPH)) {
        bargraph_entry(Display.bargraph, BAR_TRANSPARENT, name, value);
    } else if (same(section, SECTION_TRIM)) {
        bargraph_entry(Display.trim, TRIM_TRANSPARENT, name, value);
    }
    return 1;
}

} // namespace

int CONFIG_ReadDisplay() {
    memset(&Display, 0, sizeof Display);
    Display.font[DEFAULT_FONT].font = DEFAULT_FONT_NUMBER;
    Display.font[DEFAULT_FONT].font_color = DEFAULT_FONT_COLOR;
    default_font_given = column_color_given = false;
    const int result = CONFIG_IniParse(DISPLAY_FILE, display_handler, nullptr);
    if (!column_color_given) Display.xygraph.column_color = Display.xygraph.grid_color;
    // Every label style without a font of its own is drawn in the default label's font.
    if (!default_font_given) {
        const uint8_t slot = FONT_GetFromString(FALLBACK_FONT);
        if (slot) Display.font[DEFAULT_FONT].font = slot;
    }
    return result;
}
