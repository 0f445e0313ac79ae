// The window front end (FLTK).
#pragma once

#include <cstdio>
#include <span>

// True when an X display can be opened; `name` gets the DISPLAY value that was tried.
bool WINDOW_DisplayAvailable(const char **name);
struct WindowOptions {
    FILE *record = nullptr;         // --record: the script the user's actions are written to
    const char *record_name = "";   // its name for messages
    const char *joystick = nullptr; // --joystick: an evdev device, or "auto"
};
// Installs the window front end with its real-time clock.
void WINDOW_Install(const WindowOptions &options);

// The window's own keys (not transmitter keys): its function keys and what they open.
struct FunctionKey {
    int key;                             // the toolkit's key code
    const char *name;                    // "F1"
    const char *effect;                  // for the key legend
    void (*toggle)(int x, int y, int w); // opens or closes a window beside (x, y, w)
};
std::span<const FunctionKey> WINDOW_FunctionKeys();
// A key event that reached another of the window's windows: handled as in the transmitter's.
int WINDOW_HandleKey(int event);
