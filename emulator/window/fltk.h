// The window front end (FLTK).
#pragma once

// True when an X display can be opened; `name` gets the DISPLAY value that was tried.
bool WINDOW_DisplayAvailable(const char **name);
// Installs the window front end with its real-time clock.
void WINDOW_Install();
