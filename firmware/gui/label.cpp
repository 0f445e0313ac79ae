// Text labels: the box styles, alignment and word wrapping of a text in a box.
#include <cstring>

#include "gui_class.h"
#include "lcd/lcd.h"
#include "misc.h"

namespace {

// Draws a text in a box, with the style deciding frame, fill and alignment. A label object fetches
// its text at each draw and hands it to GUI_DrawLabelHelper, which also works without a label
// record. The helper sets the font, wraps and measures the text, settles the box size, and only
// then paints background, decoration and text. Wrapped text lives in one shared buffer, so it must
// be printed before the next wrap.
constexpr uint16_t LIT = 0xFFFF;

char wrap_buffer[TEMPSTRING_LEN];

guiLabel *as_label(guiObject *obj) { return reinterpret_cast<guiLabel *>(obj); }

const char *label_text(const guiLabel *label) {
    // The data pointer has two roles: with a text callback it is that callback's argument, without
    // one it is the text itself. The press callback receives the same pointer.
    if (label->strCallback)
        return label->strCallback(const_cast<guiObject *>(&label->header), label->cb_data);
    return static_cast<const char *>(label->cb_data);
}

// Width of text[0..len) as the string measure counts it (glyph widths + 1 each).
uint16_t span_width(const char *text, size_t len) {
    // The string measure needs a terminated string, so the span is copied; a longer span is
    // measured only up to the buffer's size.
    char piece[TEMPSTRING_LEN];
    if (len >= sizeof(piece)) len = sizeof(piece) - 1;
    memcpy(piece, text, len);
    piece[len] = '\0';
    uint16_t w, h;
    LCD_GetStringDimensions(piece, &w, &h);
    return w;
}

bool is_centred(LabelStyle style) {
    // The styles are listed by exclusion, so a newly added style is centred unless it is named
    // here.
    return style != LABEL_NO_BOX && style != LABEL_LEFT && style != LABEL_UNDERLINE && style != LABEL_RIGHT;
}

void draw_label(guiObject *obj) {
    guiLabel *label = as_label(obj);
    GUI_DrawLabelHelper(obj->box.x, obj->box.y, obj->box.width, obj->box.height, label_text(label),
                        &label->desc, obj == objSELECTED);
}

int touch_label(guiObject *obj, const guiPoint *, int long_press) {
    guiLabel *label = as_label(obj);
    if (!label->pressCallback) return -1;
    objTOUCHED = obj;
    label->pressCallback(obj, static_cast<int8_t>(long_press), label->cb_data);
    return 1;
}

void release_label(guiObject *obj) {
    guiLabel *label = as_label(obj);
    if (label->pressCallback) label->pressCallback(obj, -1, label->cb_data);
}

} // namespace

const GuiClass GUI_LABEL_CLASS = {draw_label, touch_label, release_label, nullptr};

uint8_t GUI_DescFont(const LabelDesc *desc) {
    return desc->font ? desc->font : Display.font[DEFAULT_FONT].font;
}

const char *GUI_WrapText(const char *text, uint16_t width, uint16_t height, uint16_t *text_w,
                         uint16_t *text_h) {
    uint16_t &w = *text_w, &h = *text_h;
    LCD_GetStringDimensions(text, &w, &h);
    // The measure uses the font set by the caller. One spare pixel column is required, and text
    // without a space cannot be broken.
    if (w + 1 <= width || !strchr(text, ' ')) return text;
    // Greedy: each line takes as many words as fit; a word wider than the box stands alone.
    strlcpy(wrap_buffer, text, sizeof(wrap_buffer));
    char *line = wrap_buffer;
    char *last_space = nullptr;
    for (char *p = wrap_buffer;; p++) {
        if (*p == ' ' || *p == '\n' || *p == '\0') {
            // The line is measured at each possible break. If "AAA BBB" fits but "AAA BBB CCC"
            // does not, the space before CCC becomes a line break and CCC is measured afresh.
            // Without an earlier space a too wide word stays whole, which also keeps the loop
            // moving forward.
            if (span_width(line, p - line) + 1 > width && last_space) {
                *last_space = '\n';
                line = last_space + 1;
                last_space = nullptr;
                // The loop's own increment then lands on the first character of the new line.
                p = line - 1;
                continue;
            }
            if (*p == '\0') break;
            if (*p == '\n') {
                line = p + 1;
                last_space = nullptr;
            } else {
                last_space = p;
            }
        }
    }
    uint16_t wrapped_w, wrapped_h;
    LCD_GetStringDimensions(wrap_buffer, &wrapped_w, &wrapped_h);
    // The sizes are overwritten only after this test, so the unwrapped text is returned with its
    // own measurements.
    if (height && wrapped_h > height) return text;
    w = wrapped_w;
    h = wrapped_h;
    return wrap_buffer;
}

void GUI_DrawLabelHelper(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const char *str,
                         const LabelDesc *desc, bool is_selected) {
    // The font comes first because both wrapping and measuring depend on it.
    LCD_SetFont(GUI_DescFont(desc));
    if (!str) str = "";
    uint16_t txt_w, txt_h;
    if (w)
        str = GUI_WrapText(str, w, h, &txt_w, &txt_h);
    else
        LCD_GetStringDimensions(str, &txt_w, &txt_h);
    txt_w += 1;
    // A zero width or height takes the text's size, so the background can be cleared only after
    // this.
    if (!w) w = txt_w;
    if (!h) h = txt_h;
    GUI_DrawBackground(x, y, w, h);

    const LabelStyle style = desc->style;
    if (style == LABEL_SQUAREBOX || style == LABEL_BOX || style == LABEL_BRACKET) {
        if (is_selected) {
            if (style == LABEL_SQUAREBOX || w <= 4)
                LCD_FillRect(x, y, w, h, LIT);
            else
                LCD_FillRoundRect(x, y, w, h, 3, LIT);
        } else if (style == LABEL_SQUAREBOX) {
            // A fill colour of 0 means an outline without a fill.
            if (desc->fill_color)
                LCD_FillRect(x, y, w, h, desc->fill_color);
            else
                LCD_DrawRect(x, y, w, h, LIT);
        } else if (style == LABEL_BOX) {
            LCD_DrawRoundRect(x, y, w, h, 3, LIT);
        } else if (h <= 2 * w) {
            // Curved brackets left and right.
            LCD_DrawLine(x + 2, y, x, y + 2, LIT);
            LCD_DrawLine(x, y + 2, x, y + h - 3, LIT);
            LCD_DrawLine(x, y + h - 3, x + 2, y + h - 1, LIT);
            LCD_DrawLine(x + w - 3, y, x + w - 1, y + 2, LIT);
            LCD_DrawLine(x + w - 1, y + 2, x + w - 1, y + h - 3, LIT);
            LCD_DrawLine(x + w - 1, y + h - 3, x + w - 3, y + h - 1, LIT);
        } else {
            // A tall box: caps on top and bottom.
            LCD_DrawLine(x, y + 2, x + 2, y, LIT);
            LCD_DrawLine(x + 2, y, x + w - 3, y, LIT);
            LCD_DrawLine(x + w - 3, y, x + w - 1, y + 2, LIT);
            LCD_DrawLine(x, y + h - 3, x + 2, y + h - 1, LIT);
            LCD_DrawLine(x + 2, y + h - 1, x + w - 3, y + h - 1, LIT);
            LCD_DrawLine(x + w - 3, y + h - 1, x + w - 1, y + h - 3, LIT);
        }
    } else if (style == LABEL_INVERTED || is_selected) {
        // Selection overrides LABEL_FILL too: its own colour is not used while the label is
        // selected.
        LCD_FillRect(x, y, w, h, LIT);
    } else if (style == LABEL_FILL) {
        LCD_FillRect(x, y, w, h, desc->fill_color);
    }

    uint16_t txt_x;
    if (style == LABEL_RIGHT)
        txt_x = x + w - txt_w;
    else if (!is_centred(style) || txt_w >= w)
        txt_x = x + 1;
    else
        txt_x = x + 1 + (w - txt_w + 1) / 2;
    // Signed arithmetic lets text taller than the box start above it: h 10 and txt_h 13 give an
    // offset of -1.
    const uint16_t txt_y = y + (static_cast<int>(h) - txt_h + 1) / 2;
    if (style == LABEL_UNDERLINE) {
        // Takes back the one pixel inset, so text and line both begin at the box's left edge.
        txt_x--;
        LCD_DrawFastHLine(txt_x, txt_y + txt_h - 1, w, LIT);
    }
    const bool inverted = style == LABEL_INVERTED || is_selected;
    // The complement contrasts with the lit fill: a font colour of 0xFFFF is printed as 0.
    LCD_SetFontColor(inverted ? static_cast<uint16_t>(~desc->font_color) : desc->font_color);
    LCD_PrintStringXY(txt_x, txt_y, str);
}

guiObject *GUI_CreateLabelBox(guiLabel *label, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                              const LabelDesc *desc, const char *(*strCallback)(guiObject *, const void *),
                              void (*pressCallback)(guiObject *, int8_t, const void *), const void *data) {
    memset(label, 0, sizeof(*label));
    guiObject *obj = &label->header;
    if (pressCallback) obj->flags |= OBJ_SELECTABLE;
    label->desc = *desc;
    // A box sized by its text gets no frame or fill, and its text is left-aligned; only the
    // underline style survives.
    if ((!width || !height) && label->desc.style != LABEL_UNDERLINE) label->desc.style = LABEL_NO_BOX;
    if (!label->desc.font) label->desc.font = Display.font[DEFAULT_FONT].font;
    label->strCallback = strCallback;
    label->pressCallback = pressCallback;
    label->cb_data = data;
    GUI_LinkObject(obj, GUIType::Label, x, y, width, height);
    return obj;
}

void GUI_SetLabelDesc(guiLabel *label, const LabelDesc *desc) {
    // Setting an equal descriptor causes no redraw. A font of 0 is stored as it is and resolved by
    // GUI_DescFont when drawing.
    if (memcmp(&label->desc, desc, sizeof(*desc)) == 0) return;
    label->desc = *desc;
    label->header.flags |= OBJ_DIRTY;
}
