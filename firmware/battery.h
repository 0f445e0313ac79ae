// Battery supervision, the backlight dimmer and USB mode.
#pragma once
#include <cstdint>
enum { BATTERY_CRITICAL = 0x01, BATTERY_LOW = 0x02 };
uint8_t BATTERY_Check();
void AUTODIMMER_Init();
void AUTODIMMER_Update();
[[noreturn]] void USB_Connect();
