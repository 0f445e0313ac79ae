// The model's four flight timers (stopwatch, proportional stopwatch, countdown, proportional
// countdown, permanent) and the inactivity alarm, stepped on the event loop's 100 ms tick.
#pragma once
#include <cstdint>

// A permanent timer starts again from 0 once it passes this value (just under 100 hours).
inline constexpr int32_t TIMER_PERMANENT_MAX_MS = 359999899;

// Resets all four timers; run after a model is read and after a permanent timer was zeroed.
void TIMER_Init();
// A proportional timer runs from now; every other kind stops. The value goes back to 0 (stopwatches),
// the start value (countdowns) or the stored value (permanent).
void TIMER_Reset(unsigned index);
// Toggles a stopwatch, countdown or permanent timer between running and stopped; a proportional
// timer is left alone.
void TIMER_StartStop(unsigned index);
// Current value of a timer, ms; negative once a countdown has passed zero.
int32_t TIMER_GetValue(unsigned index);
// Sets the current value of a permanent timer; the other kinds ignore it.
void TIMER_SetValue(unsigned index, int32_t value);
// The periodic step: controls, counting, the countdown tones, the inactivity alarm.
void TIMER_Update();
// The inactivity alarm's step (run by TIMER_Update while the transmitter's alarm time is set).
void TIMER_Power();
// Display text of a value: [-]MM:SS, or [-]HH:MM:SS from one hour; returns buffer (12 bytes).
const char *TIMER_SetString(char *buffer, int32_t ms);
// "Timer" and index + 1 (Timer1 ...), written into buffer (at least 12 bytes).
char *TIMER_Name(char *buffer, unsigned index);
