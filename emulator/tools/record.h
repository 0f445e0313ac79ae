// Recording what the user does in the window as a headless script: key presses and releases as
// `down K` / `up K`, continuous stick and knob moves (mouse gimbals, a joystick) as
// `stick INPUT VALUE`, with `wait MS` lines between them on the emulated clock. Replayed with
// `emu_voza7d --headless --script FILE`, it reaches the same screens, channels and files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "emulator/channels.h"

// Starts recording into `file` (the recorder writes and flushes each line; it does not close it).
// `name` is the file's name as messages show it.
void RECORD_Start(FILE *file, const char *name);
bool RECORD_Active();
// The emulated time at which the replayed script starts (the firmware's first idle): the first
// `wait` counts from here. Later calls change nothing.
void RECORD_Begin(uint32_t now);
// What the window's key handler was given (see KEYS_Down, KEYS_Up, KEYS_ReleaseAll).
void RECORD_KeyDown(const char *text, int key, bool shift, uint32_t now);
void RECORD_KeyUp(int key, bool shift, uint32_t now);
void RECORD_ReleaseAll(uint32_t now);
// A stick or knob was moved to `value`; a move to the position last recorded writes nothing.
void RECORD_Stick(AnalogSlot slot, int32_t value, uint32_t now);
// Any other script line the user's action stands for (the close box's `close save`).
void RECORD_Line(const std::string &line, uint32_t now);
// The window ends (the power key, the close box): the time up to now is written as a last wait
// and another second, so that a replay does not end its script before the firmware has finished
// what it was doing (switching off saves the files first); the firmware ends the replay itself.
// Then recording stops.
void RECORD_End(uint32_t now);
// Stops recording (the file stays open for its owner to close).
void RECORD_Stop();

// The script's name (`key` syntax) of a key as the window reports it, or "" when a script cannot
// name it: the key code, or, for a key without a name (a keypad key), the character it typed.
std::string RECORD_KeyName(const char *text, int key, bool shift);
