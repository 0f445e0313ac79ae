// The headless front end: no window, sound recorded instead of played, a virtual clock that advances in 1 ms steps only
// while the firmware idles, and a script of commands that stands in for the user.
#pragma once

#include <cstdint>
#include <cstdio>

// Installs the headless front end. `script` is read one command per line; null means no script
// (the runner then behaves as if the script had ended). `base_dir` is the directory relative
// paths in the script are taken from.
void HEADLESS_Install(FILE *script, const char *base_dir);

// Lets one millisecond of emulated time pass, running the timer expiry when one is due.
void HEADLESS_Tick();
// Emulated milliseconds since the front end was installed.
uint32_t HEADLESS_Now();
