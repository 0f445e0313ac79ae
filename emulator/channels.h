// The emulated controls: the state record `gui`, the key map shared by the window and the headless
// runner, and the switch and stick layout read through CHAN_ReadInput.
#pragma once

#include <cstdint>
#include <span>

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

// A key went down: `text` is the text the key typed (may be empty), `key` its key code (letters in
// lower case), `shift` whether Shift is held. Sets a button bit, the power flag or moves a control.
void KEYS_Down(const char *text, int key, bool shift);
// A key went up: clears the button it pressed.
void KEYS_Up(int key, bool shift);
// Every held button is let go (the window lost the keyboard, so their key-ups will not come). A
// press the firmware has not scanned yet still reaches its next scan.
void KEYS_ReleaseAll();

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
