// The RF environment the emulated CYRF6936 hears: a noise level per radio channel, which its RSSI
// register reports while it is tuned there (see emulator/chips.h; the band starts quiet, at a low
// floor). Two ways in: the headless `rfnoise CH LEVEL` / `rfnoise clear`, and a profile file
// (`--rf-noise FILE`, one `CH LEVEL` pair a line) read before the firmware starts.
#pragma once

#include <cstdio>
#include <string>

enum { RFNOISE_CHANNELS = 80, RFNOISE_MAX_LEVEL = 31 };

// Sets channel `channel` (0..79) to `level` (0..31), both decimal texts. On failure returns false
// and says why in `error`; nothing changes then.
bool RFNOISE_Set(const std::string &channel, const std::string &level, std::string *error);
// Every channel back to the quiet floor.
void RFNOISE_Clear();
// Reads a profile: one `CH LEVEL` pair a line, blank lines and lines starting with '#' ignored;
// channels not named keep the floor. On failure returns false with "line N: what" in `error`,
// and the band is left quiet.
bool RFNOISE_LoadProfile(FILE *file, std::string *error);
