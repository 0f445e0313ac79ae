// The model's timers.
#pragma once
#include <cstdint>

void TIMER_Update();

// ---- used by the model file and the layouts; not built yet ---------------------------------------
// Resets all four timers; run after a model is read.
void TIMER_Init();
// "Timer" and index + 1 (Timer1 ...), written into buffer (at least 12 bytes).
char *TIMER_Name(char *buffer, unsigned index);

// ---- used by the main page; not built yet ---------------------------------------------------------
void TIMER_Reset(unsigned index);
void TIMER_StartStop(unsigned index);
// Current value of a timer, ms.
int32_t TIMER_GetValue(unsigned index);
// Display text of a value: [-]MM:SS, or [-]HH:MM:SS from one hour; returns buffer (12 bytes).
const char *TIMER_SetString(char *buffer, int32_t ms);
