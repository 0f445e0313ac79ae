// The on-screen keyboard: four rows of keys under a one-line text field, in letter, numeric and
// symbol layouts, walked with the navigation buttons. It edits the caller's text in place.
#include <cstring>

#include "gui_class.h"
#include "music.h"
#include "target.h"
#include "tfp_printf.h"
#include "lcd/lcd.h"

namespace {

constexpr uint16_t LIT = 0xFFFF;

// Codes of the function keys in the row strings.
enum KeyCode : uint8_t {
    KEY_TO_SYMBOLS = 1,
    KEY_TO_LETTERS = 2,
    KEY_DONE = 6,
    KEY_DEL = 8,
    KEY_CAP = 9,
    KEY_SPACE = 32,
};

constexpr int ROWS = 4;
// Row strings by layout (KEYBOARD_ALPHA, KEYBOARD_NUMPAD, KEYBOARD_MIXED).
constexpr const char *LAYOUTS[KEYBOARD_LAYOUTS][ROWS] = {
    {"QWERTYUIOP", "ASDFGHJKL", "\x09ZXCVBNM\x08", "\x01 \x06"},
    {"123", "456", "789\x08", "0\x06"},
    {"1234567890", "-/:#()$&@\"", ".,?!'\x08", "\x02 \x06"},
};

enum KeyClass : uint8_t { CHARACTER_KEY, FUNCTION_KEY, DONE_KEY };

struct FunctionKey {
    uint8_t code;
    const char *label;
    uint16_t x, y, w, h;
    KeyClass cls;
};
constexpr FunctionKey FUNCTION_KEYS[] = {
    {KEY_CAP, "CAP", 0, 38, 23, 12, FUNCTION_KEY},
    {KEY_DEL, "DEL", 104, 38, 23, 12, FUNCTION_KEY},
    {KEY_TO_SYMBOLS, ".?12", 0, 50, 29, 12, FUNCTION_KEY},
    {KEY_TO_LETTERS, "ABC", 0, 50, 29, 12, FUNCTION_KEY},
    {KEY_SPACE, " ", 29, 50, 69, 12, CHARACTER_KEY},
    {KEY_DONE, "DONE", 98, 50, 29, 12, DONE_KEY},
};
constexpr uint16_t CHAR_KEY_W = 11, CHAR_KEY_H = 12, FIRST_ROW_Y = 14;

enum KbFlags : uint8_t { KB_CAPS = 0x01, KB_BUTTONS = 0x02 };
enum KeyOp { DRAW_ALL, TOUCH_AT, DRAW_PRESSED, DRAW_RELEASED };

guiKeyboard *as_keyboard(guiObject *obj) { return reinterpret_cast<guiKeyboard *>(obj); }
const char *const *rows_of(const guiKeyboard *kb) {
    return LAYOUTS[kb->layout < KEYBOARD_LAYOUTS ? kb->layout : 0];
}
bool is_switch(uint8_t c) { return c == KEY_TO_SYMBOLS || c == KEY_TO_LETTERS; }

const FunctionKey *function_key(uint8_t c) {
    for (const FunctionKey &k : FUNCTION_KEYS)
        if (k.code == c) return &k;
    return nullptr;
}

uint8_t keyboard_font() {
    return Display.keyboard.font ? Display.keyboard.font : Display.font[DEFAULT_FONT].font;
}

// The box a key takes in the key grid (its drawn frame is one pixel narrower and lower).
guiBox key_box(const char *row, int r, int pos) {
    if (const FunctionKey *k = function_key(static_cast<uint8_t>(row[pos]))) return {k->x, k->y, k->w, k->h};
    // Character keys are centred on the screen by the span of the row's printable characters.
    int first = -1, last = -1;
    for (int j = 0; row[j]; j++)
        if (static_cast<uint8_t>(row[j]) >= 32) {
            if (first < 0) first = j;
            last = j;
        }
    const int x = CHAR_KEY_W * (pos - first) + (LCD_WIDTH - CHAR_KEY_W * (last - first + 1)) / 2;
    return {static_cast<uint16_t>(x), static_cast<uint16_t>(FIRST_ROW_Y + CHAR_KEY_H * r), CHAR_KEY_W,
            CHAR_KEY_H};
}

void draw_key(const guiKeyboard *kb, const guiBox &box, uint8_t c, bool pressed) {
    char glyph[2] = {static_cast<char>(c), '\0'};
    const FunctionKey *k = function_key(c);
    const char *label = k ? k->label : glyph;
    if (!k && !(kb->kb_flags & KB_CAPS) && c >= 'A' && c <= 'Z') glyph[0] = static_cast<char>(c + 32);
    const DisplayKeyboard &set = Display.keyboard;
    const KeyClass cls = k ? k->cls : CHARACTER_KEY;
    const uint16_t fg = cls == DONE_KEY ? set.fg_key3 : cls == FUNCTION_KEY ? set.fg_key2 : set.fg_key1;
    const uint16_t bg = cls == DONE_KEY ? set.bg_key3 : cls == FUNCTION_KEY ? set.bg_key2 : set.bg_key1;
    const uint16_t w = box.width - 1, h = box.height - 1;
    if (pressed) {
        LCD_FillRoundRect(box.x, box.y, w, h, 1, LIT);
    } else {
        LCD_FillRoundRect(box.x, box.y, w, h, 1, 0);
        LCD_DrawRoundRect(box.x, box.y, w, h, 1, LIT);
    }
    LCD_SetFont(keyboard_font());
    uint16_t tw, th;
    LCD_GetStringDimensions(label, &tw, &th);
    LCD_SetFontColor(pressed ? bg : fg);
    LCD_PrintStringXY(box.x + (w - tw) / 2, box.y + (h - th) / 2, label);
}

void draw_text(const guiKeyboard *kb) {
    LCD_SetFont(keyboard_font());
    LCD_FillRoundRect(1, 1, 126, 11, 1, 0);
    LCD_DrawRoundRect(1, 1, 126, 11, 1, LIT);
    uint16_t w, h;
    LCD_GetCharDimensions('A', &w, &h);
    LCD_SetFontColor(LIT);
    LCD_PrintStringXY(3, (11 - h) / 2 + 1, kb->text);
}

// Walks every key of the layout: draws them all, finds the key under a point (drawing it pressed
// and the previous current key released), or draws the current key pressed or released. Returns
// the key found, or the current key.
uint8_t keyboard_cmd(guiKeyboard *kb, KeyOp op, const guiPoint *point = nullptr) {
    const char *const *rows = rows_of(kb);
    uint8_t found = 0;
    for (int r = 0; r < ROWS; r++)
        for (int j = 0; rows[r][j]; j++) {
            const uint8_t c = static_cast<uint8_t>(rows[r][j]);
            const guiBox box = key_box(rows[r], r, j);
            switch (op) {
            case DRAW_ALL:
                // After a layout switch the highlight moves to the new layout's switch key.
                if (is_switch(kb->cur_key) && is_switch(c)) kb->cur_key = c;
                draw_key(kb, box, c, c == kb->cur_key);
                break;
            case TOUCH_AT:
                if (GUI_InBox(&box, point)) {
                    draw_key(kb, box, c, true);
                    found = c;
                } else if (c == kb->cur_key) {
                    draw_key(kb, box, c, false);
                }
                break;
            case DRAW_PRESSED:
            case DRAW_RELEASED:
                if (c == kb->cur_key) {
                    draw_key(kb, box, c, op == DRAW_PRESSED);
                    return c;
                }
                break;
            }
        }
    return op == TOUCH_AT ? found : kb->cur_key;
}

// Adds a typed key to the text (DEL takes the last character away) and redraws the text field.
void update_string(guiKeyboard *kb, uint8_t c) {
    char *text = kb->text;
    const size_t len = strlen(text);
    if (c == KEY_DEL) {
        if (len) text[len - 1] = '\0';
    } else if (kb->layout == KEYBOARD_NUMPAD) {
        // The text is a number no greater than max_size: a digit is appended to its value, so
        // leading zeros vanish.
        if (c < '0' || c > '9') return;
        int64_t value = 0;
        for (const char *p = text; *p >= '0' && *p <= '9' && value <= kb->max_size; p++)
            value = value * 10 + (*p - '0');
        value = value * 10 + (c - '0');
        if (value > kb->max_size) return;
        int digits = 1;
        for (int32_t m = kb->max_size; m >= 10; m /= 10)
            digits++;
        tfp_snprintf(text, static_cast<size_t>(digits) + 1, "%d", static_cast<int>(value));
    } else {
        if (static_cast<int64_t>(len) >= kb->max_size) {
            MUSIC_Play(MUSIC_MAXLEN);
            return;
        }
        if (c >= 'A' && c <= 'Z' && !(kb->kb_flags & KB_CAPS)) c = static_cast<uint8_t>(c + 32);
        text[len] = static_cast<char>(c);
        text[len + 1] = '\0';
    }
    draw_text(kb);
}

void close_keyboard(guiKeyboard *kb) {
    BUTTON_UnregisterCallback(&kb->action);
    kb->done_cb(&kb->header, kb->cb_data);
}

int wrap(int pos, int len) { return pos < 0 ? len - 1 : pos >= len ? 0 : pos; }

// Moves the current key by a column or a row step (rows wrap, and so do columns within a row).
void navigate_item(guiKeyboard *kb, int col_step, int row_step) {
    MUSIC_Play(MUSIC_KEY_PRESSING);
    const char *const *rows = rows_of(kb);
    if (!(kb->kb_flags & KB_BUTTONS)) {
        kb->row = kb->col = 0;
        kb->cur_key = static_cast<uint8_t>(rows[0][0]);
        kb->kb_flags |= KB_BUTTONS;
    }
    int pos;
    if (col_step) {
        const char *row = rows[kb->row];
        const int len = static_cast<int>(strlen(row));
        if (kb->row < ROWS - 1 || kb->layout == KEYBOARD_NUMPAD) {
            pos = wrap(kb->col + col_step, len);
            kb->col = static_cast<uint8_t>(pos);
        } else {
            // The bottom row's keys differ in width: steps go from the current key, and the
            // column is kept for the way back up.
            const char *at = kb->cur_key ? strchr(row, kb->cur_key) : nullptr;
            pos = wrap((at ? static_cast<int>(at - row) : 0) + col_step, len);
        }
    } else {
        kb->row = static_cast<uint8_t>((kb->row + row_step + ROWS) % ROWS);
        const int len = static_cast<int>(strlen(rows[kb->row]));
        pos = kb->col < len ? kb->col : len - 1;
    }
    keyboard_cmd(kb, DRAW_RELEASED);
    kb->cur_key = static_cast<uint8_t>(rows[kb->row][pos]);
    keyboard_cmd(kb, DRAW_PRESSED);
}

// The keyboard's button handler: it takes every navigation button while the keyboard exists.
unsigned press_cb(uint32_t buttons, uint8_t flags, void *data) {
    guiKeyboard *kb = static_cast<guiKeyboard *>(data);
    if (flags & BUTTON_RELEASE) return 1;
    auto is = [buttons](Button b) { return (buttons & CHAN_ButtonMask(b)) != 0; };
    if (is(BUT_ENTER) && (flags & BUTTON_LONGPRESS) && kb->cur_key == KEY_DEL) {
        kb->text[0] = '\0';
        draw_text(kb);
    } else if (is(BUT_EXIT)) {
        if (kb->done_cb) {
            if (kb->cb_data) *kb->cb_data = 0;
            close_keyboard(kb);
        }
    } else if (is(BUT_RIGHT)) {
        navigate_item(kb, 1, 0);
    } else if (is(BUT_LEFT)) {
        navigate_item(kb, -1, 0);
    } else if (is(BUT_UP)) {
        navigate_item(kb, 0, -1);
    } else if (is(BUT_DOWN)) {
        navigate_item(kb, 0, 1);
    } else if (is(BUT_ENTER)) {
        switch (kb->cur_key) {
        case 0: // no current key (after a touch)
            break;
        case KEY_CAP:
            kb->kb_flags ^= KB_CAPS;
            keyboard_cmd(kb, DRAW_ALL);
            break;
        case KEY_TO_SYMBOLS:
        case KEY_TO_LETTERS:
            kb->layout = kb->layout == KEYBOARD_ALPHA ? KEYBOARD_MIXED : KEYBOARD_ALPHA;
            _GUI_Redraw(&kb->header);
            break;
        case KEY_DONE:
            if (kb->done_cb) {
                if (kb->cb_data && *kb->cb_data <= 0) *kb->cb_data = 1;
                close_keyboard(kb);
            }
            break;
        default:
            update_string(kb, kb->cur_key);
            break;
        }
    }
    return 1;
}

void draw_keyboard(guiObject *obj) { GUI_DrawKeyboard(as_keyboard(obj)); }

int touch_keyboard(guiObject *obj, const guiPoint *point, int long_press) {
    objTOUCHED = obj;
    return GUI_TouchKeyboard(as_keyboard(obj), point, long_press) ? 1 : 0;
}

// The end of a touch acts on the key the touch chose.
void release_keyboard(guiObject *obj) {
    guiKeyboard *kb = as_keyboard(obj);
    const uint8_t c = kb->cur_key;
    if (!c || (kb->kb_flags & KB_BUTTONS)) return;
    kb->cur_key = 0;
    switch (c) {
    case KEY_DONE:
        if (kb->done_cb) close_keyboard(kb);
        break;
    case KEY_CAP:
        kb->kb_flags ^= KB_CAPS;
        keyboard_cmd(kb, DRAW_ALL);
        break;
    case KEY_TO_SYMBOLS:
    case KEY_TO_LETTERS:
        kb->layout = kb->layout == KEYBOARD_ALPHA ? KEYBOARD_MIXED : KEYBOARD_ALPHA;
        _GUI_Redraw(obj);
        break;
    default:
        kb->cur_key = c;
        keyboard_cmd(kb, DRAW_RELEASED);
        kb->cur_key = 0;
        update_string(kb, c);
        break;
    }
}

void remove_keyboard(guiObject *obj) { BUTTON_UnregisterCallback(&as_keyboard(obj)->action); }

} // namespace

const GuiClass GUI_KEYBOARD_CLASS = {draw_keyboard, touch_keyboard, release_keyboard, remove_keyboard};

guiObject *GUI_CreateKeyboard(guiKeyboard *keyboard, KeyboardLayout layout, char *text, int32_t max_size,
                              void (*done_cb)(guiObject *obj, int32_t *result), int32_t *result) {
    memset(keyboard, 0, sizeof(*keyboard));
    keyboard->header.flags |= OBJ_MODAL;
    GUI_LinkObject(&keyboard->header, GUIType::Keyboard, 0, 0, 0, 0);
    keyboard->layout = layout < KEYBOARD_LAYOUTS ? layout : KEYBOARD_ALPHA;
    keyboard->text = text;
    keyboard->max_size = max_size;
    keyboard->done_cb = done_cb;
    keyboard->cb_data = result;
    keyboard->cur_key = static_cast<uint8_t>(rows_of(keyboard)[0][0]);
    keyboard->kb_flags = KB_BUTTONS;
    const uint32_t keys = CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) | CHAN_ButtonMask(BUT_DOWN) |
                          CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT);
    BUTTON_RegisterCallback(&keyboard->action, keys, BUTTON_PRIORITY | BUTTON_PRESS | BUTTON_LONGPRESS,
                            press_cb, keyboard);
    return &keyboard->header;
}

void GUI_DrawKeyboard(guiKeyboard *keyboard) {
    LCD_Clear(Display.keyboard.bg_color);
    keyboard_cmd(keyboard, DRAW_ALL);
    draw_text(keyboard);
}

bool GUI_TouchKeyboard(guiKeyboard *keyboard, const guiPoint *point, int long_press) {
    if (long_press) {
        if (keyboard->cur_key == KEY_DEL) {
            keyboard->text[0] = '\0';
            draw_text(keyboard);
        }
        return true;
    }
    if ((keyboard->kb_flags & KB_BUTTONS) || !keyboard->cur_key) {
        keyboard->cur_key = keyboard_cmd(keyboard, TOUCH_AT, point);
        keyboard->kb_flags &= ~KB_BUTTONS;
    }
    return true;
}
