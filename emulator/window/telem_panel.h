// The window's telemetry panel (F4): a window of its own beside the transmitter with one row per
// telemetry value of the current layout, where the user types the values a receiver would send.
#pragma once

// Opens the panel beside the window at (x, y, w), or closes it when it is open.
void TELEMPANEL_Toggle(int x, int y, int w);
