// What the hardware placeholders were last told, for the front ends and the tests: the backlight
// level and whether flash writes are allowed; and where the USB joystick's calls go.
#pragma once

unsigned STUBS_Backlight();
bool STUBS_FlashWritesEnabled();

#include <cstdint>

// The front end's side of HID_Enable, HID_Disable and HID_Write (any member may be null). `report`
// runs with the firmware halted (the window's timer thread): it must not allocate.
struct StubsHidSink {
    void (*enable)();
    void (*disable)();
    void (*report)(const int8_t *data, unsigned length);
};
// Installs the sink (null: none). The RF capture records every report whatever the sink.
void STUBS_SetHidSink(const StubsHidSink *sink);

// While set, the storage refuses every file opened for update as read-only (EROFS), as a locked
// card does; permission bits cannot stand in for that where the emulator runs as root.
void STUBS_SetReadOnlyStorage(bool read_only);
