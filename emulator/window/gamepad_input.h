// The window's real joystick (--joystick DEV): its axes move the sticks and knobs while the
// window runs, read whenever the toolkit waits for events.
#pragma once

// Opens DEV (an evdev device, or "auto" for the first joystick found) with the map of
// filesystem/voza7d-256/joystick.ini (or the default map). When the device is absent or
// unreadable a message says so; the keys and the mouse gimbals keep working.
void GAMEPADINPUT_Start(const char *device);
