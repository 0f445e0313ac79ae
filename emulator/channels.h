// The emulated controls: the state record `gui`, the key map shared by the window and the headless
// runner, and the switch and stick layout read through CHAN_ReadInput.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum { NUM_ANALOG_SLOTS = 10, NUM_SWITCH_KEYS = 8, NUM_CHANNEL_READOUTS = 12 };
enum { LCD_FRAME_W = 128, LCD_FRAME_H = 64 };

// Analog slots in `gui.analog`.
enum AnalogSlot {
    SLOT_RIGHT_V = 0,
    SLOT_LEFT_H = 1,
    SLOT_LEFT_V = 2,
    SLOT_RIGHT_H = 3,
    SLOT_SPARE1 = 4,
    SLOT_SPARE2 = 5,
    SLOT_AUX4 = 6,
    SLOT_AUX5 = 7,
    SLOT_SPARE3 = 8,
    SLOT_SPARE4 = 9,
};

// The LCD controller state: the write window, the cursor and the frame.
struct LcdState {
    uint16_t xstart, xend, ystart, yend;
    uint16_t x, y;
    int8_t dir;
    uint8_t frame[LCD_FRAME_W * LCD_FRAME_H * 3];
    uint8_t scaled[LCD_FRAME_W * 2 * LCD_FRAME_H * 2 * 3];
};

struct EmuGui {
    LcdState lcd;
    uint32_t buttons;
    int32_t analog[NUM_ANALOG_SLOTS];
    int32_t switch_count[NUM_SWITCH_KEYS];
    uint8_t power_off;
    void *input_fields[30];
    void *channel_fields[NUM_CHANNEL_READOUTS];
    uint8_t init_pending;
    // Continuous positions (-10000..10000) of the slots whose bit is set in `fine_set`; the other
    // slots read their step position in `analog`.
    int32_t fine[NUM_ANALOG_SLOTS];
    uint16_t fine_set;
};
extern EmuGui gui;

// Key codes as the window toolkit reports them (X keysyms); the window front end checks them.
enum EmuKey : int {
    KEY_BACKSPACE = 0xff08,
    KEY_RETURN = 0xff0d,
    KEY_ESCAPE = 0xff1b,
    KEY_LEFT = 0xff51,
    KEY_UP = 0xff52,
    KEY_RIGHT = 0xff53,
    KEY_DOWN = 0xff54,
};

// The key map, one table per kind of key; the key handler and the key legend both read them.
// Button n (1..14) is found at KEYS_BUTTONS[n - 1] (an upper-case letter is Shift+letter); the
// table ends with 0.
inline constexpr int KEYS_BUTTONS[] = {'A',      'Q',       'D',      'E',    'S', 'W',        'F', 'R',
                                       KEY_LEFT, KEY_RIGHT, KEY_DOWN, KEY_UP, 13,  KEY_ESCAPE, 0};
// The step keys of the sticks and knobs ("+" adds a step, "-" takes one) and what they move.
struct AnalogKey {
    char plus, minus;
    AnalogSlot slot;
    const char *control; // "LEFT_V stick", or null for a spare slot that feeds no input
};
inline constexpr AnalogKey KEYS_ANALOG[] = {
    {'q', 'a', SLOT_LEFT_V, "LEFT_V stick"},   {'w', 's', SLOT_LEFT_H, "LEFT_H stick"},
    {'e', 'd', SLOT_RIGHT_V, "RIGHT_V stick"}, {'r', 'f', SLOT_RIGHT_H, "RIGHT_H stick"},
    {'t', 'g', SLOT_AUX4, "AUX4 knob"},        {'y', 'h', SLOT_AUX5, "AUX5 knob"},
    {'o', 'l', SLOT_SPARE1, nullptr},          {'p', ';', SLOT_SPARE2, nullptr},
    {'u', 'j', SLOT_SPARE3, nullptr},          {'i', 'k', SLOT_SPARE4, nullptr},
};
// Switch key i adds 1 to switch counter i + 1.
inline constexpr char KEYS_SWITCHES[NUM_SWITCH_KEYS] = {'z', 'x', 'c', 'v', 'b', 'n', 'm', ','};
// The power switch.
inline constexpr char KEYS_POWER[] = {'\\', '\''};

// A key went down: `text` is the text the key typed (may be empty), `key` its key code (letters in
// lower case), `shift` whether Shift is held. Sets a button bit, the power flag or moves a control.
void KEYS_Down(const char *text, int key, bool shift);
// A key went up: clears the button it pressed.
void KEYS_Up(int key, bool shift);
// Every held button is let go (the window lost the keyboard, so their key-ups will not come). A
// press the firmware has not scanned yet still reaches its next scan.
void KEYS_ReleaseAll();

// The sticks and knobs that feed inputs, by the names a script or the joystick map uses: the
// input's source name (AIL, ELE, THR, RUD, AUX4, AUX5) or its readout label (RIGHT_H ...).
struct AnalogInput {
    const char *source, *label;
    int input;
    AnalogSlot slot;
};
inline constexpr AnalogInput CHAN_ANALOG_INPUTS[] = {
    {"AIL", "RIGHT_H", 1, SLOT_RIGHT_H}, {"ELE", "LEFT_V", 2, SLOT_LEFT_V},
    {"THR", "RIGHT_V", 3, SLOT_RIGHT_V}, {"RUD", "LEFT_H", 4, SLOT_LEFT_H},
    {"AUX4", "AUX4", 5, SLOT_AUX4},      {"AUX5", "AUX5", 6, SLOT_AUX5},
};
// The entry named `name` (either name, in any case), or null.
const AnalogInput *CHAN_FindAnalog(const std::string &name);
// The entry of `slot`, or null for a spare slot.
const AnalogInput *CHAN_AnalogOfSlot(AnalogSlot slot);
// Sets a stick or knob to any position of -10000..10000 (clamped). A key step from there moves to
// the next step position beyond it.
void CHAN_SetAnalog(AnalogSlot slot, int32_t value);
// The position of a slot on the -10000..10000 scale.
int32_t CHAN_AnalogValue(AnalogSlot slot);

// Clears the state record (the window is being built).
void CHAN_ClearState();
void set_stick_positions();

// The answer to the close box: saves the changed model and tx.ini when `save`, then ends the
// process with status 0.
[[noreturn]] void EMU_Close(bool save);

// The label of input readout 1..30: the stick names, then the long source names (English at the
// time the window is built: no language is loaded yet).
extern const char *const tx_stick_names[4];
void CHAN_InputLabel(std::span<char> buffer, int input);
