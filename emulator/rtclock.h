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
// Sleeps the calling thread, resuming after interruptions, for `usec` microseconds.
void RTCLOCK_Usleep(uint32_t usec);
