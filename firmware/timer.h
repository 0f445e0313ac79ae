// The model's timers.
#pragma once
void TIMER_Update();

// ---- used by the model file and the layouts; not built yet ---------------------------------------
// Resets all four timers; run after a model is read.
void TIMER_Init();
// "Timer" and index + 1 (Timer1 ...), written into buffer (at least 12 bytes).
char *TIMER_Name(char *buffer, unsigned index);
