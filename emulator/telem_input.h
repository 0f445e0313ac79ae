// Telemetry typed in by the user (the headless `telem` command and the window's telemetry panel):
// the values of the current layout by short name, the range each accepts, and storing a value
// the way a protocol's receive path does. Runs on the firmware thread (or with it halted).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The value ids a user can set: those of the current layout, then the GPS values.
std::vector<unsigned> TELEMINPUT_Ids();
// The short name of id in the current layout, a space written as '_' ("g_max_X") so that every
// name is one word of a script line.
std::string TELEMINPUT_Name(unsigned id);
// The id whose short name is `name` (compared without regard to case), or 0.
unsigned TELEMINPUT_Find(const std::string &name);
// The stored values id accepts. Values shown as a text (turbine status codes) take 0..255.
void TELEMINPUT_Range(unsigned id, int32_t *min, int32_t *max);
// The value as it is stored (its own units), for the listing.
int32_t TELEMINPUT_Stored(unsigned id);
// Stores value under id and marks id updated.
void TELEMINPUT_Store(unsigned id, int32_t value);
