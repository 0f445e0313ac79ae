// The on-screen keyboard: the key walk of each layout, typing with capitals, symbols, numbers and
// delete, the length and value limits, DONE and Exit with their results, the touch path, and what
// each key redraws. Golden frames: tests/fixtures/gui/keyboard_*.frame.
#include <cstdio>
#include <string>

#include "emulator/sound.h"
#include "firmware/gui/gui_class.h"
#include "firmware/music.h"
#include "gui_screen.h"

namespace {

using guitest::expect_frame;
using guitest::frame_text;

constexpr char CAP = 9, DEL = 8, TO_SYMBOLS = 1, TO_LETTERS = 2, DONE = 6;

int done_calls;
int32_t *done_result;
void done(guiObject *obj, int32_t *result) {
    done_calls++;
    done_result = result;
    GUI_RemoveObj(obj);
}

// The tones started since the last call.
std::string tones() {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    SOUND_PrintTones(f);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

class Keyboard : public guitest::Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        Display.keyboard = {.bg_color = 0,
                            .fg_key1 = 0xFFFF,
                            .bg_key1 = 0,
                            .fg_key2 = 0xFFFF,
                            .bg_key2 = 0,
                            .fg_key3 = 0xFFFF,
                            .bg_key3 = 0,
                            .font = normal};
        done_calls = 0;
        done_result = nullptr;
    }
    void open(KeyboardLayout layout, const char *initial, int32_t max) {
        snprintf(text, sizeof(text), "%s", initial);
        GUI_CreateKeyboard(&kb, layout, text, max, done, &result);
        GUI_RefreshScreen();
    }
    // Presses each key of the string (R, L, U, D, E Enter, X Exit), refreshing the screen after
    // each one as the event loop does.
    static void keys(const char *walk) {
        for (const char *k = walk; *k; k++) {
            const Button b = *k == 'R'   ? BUT_RIGHT
                             : *k == 'L' ? BUT_LEFT
                             : *k == 'U' ? BUT_UP
                             : *k == 'D' ? BUT_DOWN
                             : *k == 'E' ? BUT_ENTER
                                         : BUT_EXIT;
            press(b);
            GUI_RefreshScreen();
        }
    }
    // Where the pixels of two frames differ: the smallest box holding every change.
    static guiBox changed(const std::string &a, const std::string &b) {
        int x0 = LCD_WIDTH, y0 = LCD_HEIGHT, x1 = -1, y1 = -1;
        for (int y = 0; y < LCD_HEIGHT; y++)
            for (int x = 0; x < LCD_WIDTH; x++)
                if (a[y * 129 + x] != b[y * 129 + x]) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        if (x1 < 0) return {0, 0, 0, 0};
        return {static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), static_cast<uint16_t>(x1 - x0 + 1),
                static_cast<uint16_t>(y1 - y0 + 1)};
    }

    guiKeyboard kb;
    char text[32];
    int32_t result = -1;
};

// Whether a non-empty change lies in the box.
bool inside(const guiBox &change, const guiBox &box) {
    return change.width && change.x >= box.x && change.y >= box.y &&
           change.x + change.width <= box.x + box.width && change.y + change.height <= box.y + box.height;
}

TEST_F(Keyboard, Frames) {
    open(KEYBOARD_ALPHA, "Glider", 20);
    expect_frame("keyboard_alpha");
    keys("DDEUUE"); // to CAP, capitals on, up to Q, type it
    EXPECT_STREQ(text, "GliderQ");
    expect_frame("keyboard_alpha_caps");
    keys("UE"); // up to the symbols switch, switch
    EXPECT_EQ(kb.layout, KEYBOARD_MIXED);
    EXPECT_EQ(kb.cur_key, TO_LETTERS); // the highlight sits on the new layout's switch key
    expect_frame("keyboard_mixed");
    GUI_RemoveObj(&kb.header);
    open(KEYBOARD_NUMPAD, "42", 999999);
    expect_frame("keyboard_numpad");
}

TEST_F(Keyboard, KeyWalk) {
    const struct {
        KeyboardLayout layout;
        const char *walk;
        char key;
    } cases[] = {
        {KEYBOARD_ALPHA, "", 'Q'},
        {KEYBOARD_ALPHA, "RRRRRRRRR", 'P'},
        {KEYBOARD_ALPHA, "L", 'P'},           // columns wrap
        {KEYBOARD_ALPHA, "LD", 'L'},          // a shorter row gives its last key
        {KEYBOARD_ALPHA, "LDD", DEL},         //
        {KEYBOARD_ALPHA, "LDDD", DONE},       //
        {KEYBOARD_ALPHA, "LDDDD", 'P'},       // rows wrap, and the column was kept
        {KEYBOARD_ALPHA, "U", TO_SYMBOLS},    // up from the top row
        {KEYBOARD_ALPHA, "UR", ' '},          //
        {KEYBOARD_ALPHA, "URRR", TO_SYMBOLS}, // right on DONE wraps
        {KEYBOARD_ALPHA, "UL", DONE},         //
        {KEYBOARD_ALPHA, "RRRRURRU", 'V'},    // the bottom row keeps the column for the way back
        {KEYBOARD_ALPHA, "DD", CAP},          //
        {KEYBOARD_ALPHA, "DDR", 'Z'},         //
        {KEYBOARD_NUMPAD, "", '1'},           //
        {KEYBOARD_NUMPAD, "L", '3'},          //
        {KEYBOARD_NUMPAD, "U", '0'},          //
        {KEYBOARD_NUMPAD, "URR", '0'},        // the numeric bottom row wraps by column
        {KEYBOARD_NUMPAD, "DDRRR", DEL},      //
        {KEYBOARD_NUMPAD, "DDRRRD", DONE},    //
        {KEYBOARD_NUMPAD, "DDRRRDR", '0'},    // column 4 is past the row: back to 0
        {KEYBOARD_MIXED, "D", '-'},           //
        {KEYBOARD_MIXED, "DDL", DEL},         //
        {KEYBOARD_MIXED, "DDRRRRRD", DONE},   //
        {KEYBOARD_MIXED, "U", TO_LETTERS},    //
    };
    for (const auto &c : cases) {
        open(c.layout, "", 20);
        keys(c.walk);
        EXPECT_EQ(kb.cur_key, static_cast<uint8_t>(c.key)) << c.layout << " " << c.walk;
        GUI_RemoveObj(&kb.header);
    }
}

TEST_F(Keyboard, Typing) {
    const struct {
        KeyboardLayout layout;
        int32_t max;
        const char *initial, *walk, *text;
    } cases[] = {
        {KEYBOARD_ALPHA, 20, "", "ERE", "qw"},
        {KEYBOARD_ALPHA, 20, "", "DDEUUEE", "QQ"},          // capitals stay on
        {KEYBOARD_ALPHA, 20, "", "DDEUUEDDEUUE", "Qq"},     // and off again
        {KEYBOARD_ALPHA, 20, "", "EURE", "q "},             // space
        {KEYBOARD_ALPHA, 20, "ab", "ERDDLLE", "ab"},        // typed, then deleted
        {KEYBOARD_ALPHA, 20, "", "UEDEDEUUEDE", "1-q"},     // symbols and back to letters
        {KEYBOARD_ALPHA, 20, "", "DDLE", ""},               // DEL on an empty text
        {KEYBOARD_ALPHA, 3, "abc", "E", "abc"},             // full
        {KEYBOARD_NUMPAD, 999999, "", "UEDDRE", "5"},       // leading zeros vanish
        {KEYBOARD_NUMPAD, 999999, "123456", "E", "123456"}, // a seventh digit is too much
        {KEYBOARD_NUMPAD, 999999, "123", "DDRRRE", "12"},   // DEL
        {KEYBOARD_NUMPAD, 255, "25", "DDRRE", "25"},        // 259 is over the maximum
        {KEYBOARD_NUMPAD, 255, "25", "E", "251"},           //
        {KEYBOARD_MIXED, 20, "", "DDRRREURRRRRRE", "!\""},  //
    };
    for (const auto &c : cases) {
        open(c.layout, c.initial, c.max);
        keys(c.walk);
        EXPECT_STREQ(text, c.text) << c.walk;
        EXPECT_EQ(done_calls, 0);
        GUI_RemoveObj(&kb.header);
    }
}

TEST_F(Keyboard, DeleteRemovesTheLastCharacterAndHeldClearsAll) {
    open(KEYBOARD_ALPHA, "abcd", 20);
    keys("DDL"); // DEL
    ASSERT_EQ(kb.cur_key, DEL);
    keys("E");
    EXPECT_STREQ(text, "abc");
    press(BUT_ENTER, 100); // shorter than a long press
    EXPECT_STREQ(text, "ab");
    press(BUT_ENTER, 600); // one at the press, everything at the long press
    EXPECT_STREQ(text, "");
}

TEST_F(Keyboard, MaximumLengthCutsTheTextAndSounds) {
    // A name of 9 characters in a buffer of 10 with a guard after it.
    struct {
        char name[10];
        char guard[4];
    } buf = {"", "zzz"};
    GUI_CreateKeyboard(&kb, KEYBOARD_ALPHA, buf.name, 9, done, &result);
    GUI_RefreshScreen();
    for (int i = 0; i < 9; i++)
        keys("E");
    EXPECT_STREQ(buf.name, "qqqqqqqqq");
    tones();
    keys("EE");
    EXPECT_STREQ(buf.name, "qqqqqqqqq");
    EXPECT_STREQ(buf.guard, "zzz");
    const std::string refused = tones();
    MUSIC_Play(MUSIC_MAXLEN);
    run(70);
    const std::string max_len = tones();
    ASSERT_FALSE(max_len.empty());
    EXPECT_EQ(refused.substr(0, refused.find('\n')), max_len.substr(0, max_len.find('\n')));
    // Moving plays the key tune instead.
    keys("R");
    const std::string moved = tones();
    ASSERT_FALSE(moved.empty());
    EXPECT_NE(moved.substr(0, moved.find('\n')), max_len.substr(0, max_len.find('\n')));
}

TEST_F(Keyboard, DoneAndExitAnswer) {
    const struct {
        int32_t before;
        const char *walk;
        int32_t after;
    } cases[] = {
        {-1, "X", 0}, {5, "X", 0}, {-1, "ULE", 1}, {0, "ULE", 1}, {5, "ULE", 5},
    };
    for (const auto &c : cases) {
        done_calls = 0;
        result = c.before;
        open(KEYBOARD_ALPHA, "name", 20);
        keys(c.walk);
        EXPECT_EQ(done_calls, 1) << c.walk;
        EXPECT_EQ(done_result, &result);
        EXPECT_EQ(result, c.after) << c.before << " " << c.walk;
        EXPECT_STREQ(text, "name");
        EXPECT_FALSE(kb.header.flags & OBJ_USED);
    }
}

TEST_F(Keyboard, TakesEveryNavigationButtonWhileItExists) {
    guiLabel a, b;
    const LabelDesc d = style(LABEL_NO_BOX);
    GUI_CreateLabelBox(&a, 0, 0, 40, 10, &d, nullptr, nullptr, "a");
    GUI_CreateLabelBox(&b, 0, 12, 40, 10, &d, nullptr, nullptr, "b");
    GUI_SetSelectable(&a.header, true);
    GUI_SetSelectable(&b.header, true);
    GUI_SetSelected(&a.header);
    open(KEYBOARD_ALPHA, "", 20);
    EXPECT_EQ(GUI_IsModal(), &kb.header);
    keys("DDUL");
    EXPECT_EQ(GUI_GetSelected(), &a.header);
    EXPECT_EQ(kb.cur_key, 'L');
    keys("X"); // closes the keyboard (done removes it); the buttons are the page's again
    EXPECT_EQ(GUI_GetSelected(), &a.header);
    keys("D");
    EXPECT_EQ(GUI_GetSelected(), &b.header);
}

TEST_F(Keyboard, KeysRedrawOnlyWhatChanged) {
    open(KEYBOARD_ALPHA, "", 20);
    std::string before = frame_text();
    keys("R"); // Q released, W pressed
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&kb.header));
    EXPECT_TRUE(inside(changed(before, frame_text()), {9, 14, 21, 11})); // the boxes of Q and W
    before = frame_text();
    keys("E"); // the text field only
    EXPECT_TRUE(inside(changed(before, frame_text()), {1, 1, 126, 11}));
    before = frame_text();
    keys("DDLE"); // capitals: every letter changes, the text field does not
    EXPECT_TRUE(inside(changed(before, frame_text()), {0, 14, 128, 50}));
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&kb.header));
    // A layout switch redraws the whole keyboard at the next refresh.
    keys("D");
    press(BUT_ENTER);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&kb.header));
    GUI_RefreshScreen();
    EXPECT_EQ(kb.cur_key, TO_LETTERS);
    EXPECT_STREQ(text, "w");
}

TEST_F(Keyboard, TouchPath) {
    open(KEYBOARD_ALPHA, "", 20);
    const guiPoint w_key = {25, 20}, done_key = {110, 55}, nowhere = {127, 0};
    EXPECT_TRUE(GUI_CheckTouch(&w_key, 0)); // the keyboard takes every point
    EXPECT_EQ(kb.cur_key, 'W');
    EXPECT_LT(guitest::lit_in(9, 14, 10, 11), guitest::lit_in(20, 14, 10, 11)); // W pressed, Q not
    GUI_TouchRelease();
    EXPECT_STREQ(text, "w");
    EXPECT_EQ(kb.cur_key, 0);
    keys("E"); // no current key: Enter types nothing
    EXPECT_STREQ(text, "w");
    keys("R"); // the buttons start again from the first key
    EXPECT_EQ(kb.cur_key, 'W');
    EXPECT_TRUE(GUI_CheckTouch(&nowhere, 0));
    EXPECT_EQ(kb.cur_key, 0);
    GUI_TouchRelease();
    EXPECT_TRUE(GUI_CheckTouch(&done_key, 0));
    GUI_TouchRelease();
    EXPECT_EQ(done_calls, 1);
    EXPECT_EQ(result, -1); // a touched DONE leaves the result as it was
}

} // namespace
