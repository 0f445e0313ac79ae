// The real-time clock of the window front end: a timer thread that, at each due 1 ms expiry, halts
// the firmware thread like an interrupt, runs ALARMhandler and resumes it.
#pragma once

#include <cstdint>

// Milliseconds of the host's monotonic clock since the front end started.
uint32_t RTCLOCK_Now();
// Starts the timer thread; the calling thread is the firmware thread. False if it cannot be made.
bool RTCLOCK_Start();
// A deadline was armed: the timer thread recomputes when to wake.
void RTCLOCK_Wake();
// Stops the timer thread (before the process exits).
void RTCLOCK_Stop();
// The firmware thread's event wait: between SleepBegin and SleepEnd it runs no firmware code, so
// the interrupt work runs without halting it (and wakes it only when its loop has work).
void RTCLOCK_SleepBegin();
void RTCLOCK_SleepEnd();
// Toolkit callbacks that touch firmware state while the firmware thread sleeps (key handler,
// readout refresh, close box) bracket that work: Enter returns whether it had to claim the thread
// back, Leave gives it back. Each of these four calls counts as activity: while the mixer pass only
// repeats itself the timer thread skips it, and activity brings it back at once.
bool RTCLOCK_EnterFirmware();
void RTCLOCK_LeaveFirmware(bool entered);
// Sleeps the calling thread, resuming after interruptions, for `usec` microseconds.
void RTCLOCK_Usleep(uint32_t usec);
