// Battery supervision, the backlight dimmer and USB mode.
#pragma once
#include <cstdint>
enum { BATTERY_CRITICAL = 0x01, BATTERY_LOW = 0x02 };
// Battery watch, run on every 100 ms tick and at power-off; returns the BATTERY_* bits in force.
uint8_t BATTERY_Check();
// Backlight dimmer: Init at start-up, Check on every new key press, Update on every 100 ms tick.
void AUTODIMMER_Init();
void AUTODIMMER_Check();
void AUTODIMMER_Update();
[[noreturn]] void USB_Connect();
