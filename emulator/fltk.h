// The window front end (FLTK).
#pragma once

// True when an X display can be opened; `name` gets the DISPLAY value that was tried.
bool WINDOW_DisplayAvailable(const char **name);
// Installs the window front end with its real-time clock.
void WINDOW_Install();

#include <span>

// The label of input readout 1..30: the stick names, then the long source names (English at the
// time the window is built: no language is loaded yet).
extern const char *const tx_stick_names[4];
void CHAN_InputLabel(std::span<char> buffer, int input);
