// The display appearance file media/config.ini and the Display record it fills.
#pragma once
#include <cstdint>

enum LabelStyle : uint32_t {
    LABEL_NO_BOX = 0,
    LABEL_CENTER,
    LABEL_FILL,
    LABEL_BOX,
    LABEL_UNDERLINE,
    LABEL_SQUAREBOX,
    LABEL_INVERTED,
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

struct DisplaySettings {
    LabelDesc font[NUM_LABELS];
};
extern DisplaySettings Display;

void CONFIG_ReadDisplay();
