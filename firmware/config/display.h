// The display appearance file media/config.ini and the Display record it fills.
#pragma once
#include <cstdint>

// Box styles of a label. The display file names the first seven ("none" ... "inverted"); the
// others are used by widgets only.
enum LabelStyle : uint32_t {
    LABEL_NO_BOX = 0,
    LABEL_CENTER,
    LABEL_FILL,
    LABEL_OUTLINE,
    LABEL_UNDERLINE,
    LABEL_SQUAREBOX,
    LABEL_INVERTED,
    LABEL_LEFT,
    LABEL_RIGHT,
    LABEL_BOX, // rounded frame
    LABEL_BRACKET,
};

struct LabelDesc {
    uint8_t font;
    uint8_t pad_[3];
    LabelStyle style;
    uint16_t font_color;
    uint16_t fill_color;
    uint16_t outline_color;
    uint16_t pad2_;
};
static_assert(sizeof(LabelDesc) == 16);

enum LabelName : uint8_t {
    DEFAULT_FONT = 0,
    MODELNAME_FONT,
    TITLE_FONT,
    BIGBOX_FONT,
    SMALLBOX_FONT,
    BATTERY_FONT,
    BATTALARM_FONT,
    TINY_FONT,
    MICRO_FONT,
    BOLD_FONT,
    NARROW_FONT,
    SMALL_FONT,
    BIGBOXNEG_FONT,
    SMALLBOXNEG_FONT,
    DIALOGTITLE_FONT,
    DIALOGBODY_FONT,
    NORMALBOX_FONT,
    NORMALBOXNEG_FONT,
    SECTION_FONT,
    TEXTSEL_FONT,
    BUTTON_FONT,
    NUM_LABELS
};

// Colours of the on-screen keyboard's three key classes (character keys, function keys, DONE).
struct DisplayKeyboard {
    uint16_t bg_color;
    uint16_t fg_key1;
    uint16_t bg_key1;
    uint16_t fg_key2;
    uint16_t bg_key2;
    uint16_t fg_key3;
    uint16_t bg_key3;
    uint8_t font; // font number, 0 = the default label font
};

struct DisplayListbox {
    uint8_t font; // font number, 0 = the default label font
    uint16_t bg_color;
    uint16_t fg_color;
    uint16_t bg_select;
    uint16_t fg_select;
};

struct DisplayScrollbar {
    uint16_t bg_color;
    uint16_t fg_color;
};

// Sizes in pixels.
struct DisplayMetrics {
    uint8_t header_height;
    uint8_t header_widget_height;
    uint8_t line_height;
    uint8_t line_space;
};

// Bar graphs and trim bars.
struct DisplayBargraph {
    uint16_t bg_color;
    uint16_t fg_color_pos;
    uint16_t fg_color_neg;
    uint16_t fg_color_zero;
    uint16_t outline_color;
};

struct DisplayXYGraph {
    uint16_t bg_color;
    uint16_t fg_color;
    uint16_t grid_color;
    uint16_t axis_color;
    uint16_t point_color;
    uint16_t outline_color;
    uint16_t column_color; // the spectrum scanner's columns; the grid colour when the file names none
};

// The frame around the selected object.
struct DisplaySelect {
    uint16_t color;
    uint8_t width;
};

// Bits of DisplaySettings::flags.
enum DisplayFlags : uint8_t {
    BAR_TRANSPARENT = 0x01,
    TRIM_TRANSPARENT = 0x02,
    SHOW_BAT_ICON = 0x80,
};

struct DisplaySettings {
    LabelDesc font[NUM_LABELS]; // indexed by LabelName
    DisplayKeyboard keyboard;
    DisplayListbox listbox;
    DisplayScrollbar scrollbar;
    DisplayMetrics metrics;
    DisplayBargraph bargraph;
    DisplayXYGraph xygraph;
    DisplayBargraph trim;
    DisplaySelect select;
    uint8_t flags; // DisplayFlags
};
extern DisplaySettings Display;

// Clears Display, sets the default label's font 7 and font colour 0xFFFF, then reads
// media/config.ini over it (a missing file leaves those defaults). When the file names no font for
// the default label (or there is no file), the default label takes the bundled font "normal"
// (registered in the font slots); label styles without a font of their own use the default
// label's. Returns the parser's result:
// 0 when every line was taken, -1 without the file, else the first line in error (an unknown
// label name or box type, a malformed line).
int CONFIG_ReadDisplay();
