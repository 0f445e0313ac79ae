// The receiver on the far side of the air: packets a test or a user queues for an emulated radio
// chip, which delivers each at its next reception with the status a good packet gives (see
// emulator/chips.h). Two ways in: the headless `rxq CHIP HEX` queues one at once, and a receive
// script (`--rx-script FILE`, lines `MS CHIP HEX`) queues each at its emulated millisecond, from
// the 1 ms interrupt work (which takes only the prepared schedule: no allocation there).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The chip select index of a chip name (CYRF6936, A7105, CC2500, NRF24L01; any case), or -1.
int RECEIVER_ChipByName(const std::string &name);
// Queues `hex` (an even number of hex digits) for `chip`. On failure returns false and says why
// in `error` (not hex, empty, longer than the chip's receive buffer, the queue full).
bool RECEIVER_Queue(int chip, const std::string &hex, std::string *error);
// Reads a receive script: one `MS CHIP HEX` per line, blank lines and lines starting with '#'
// ignored, MS not decreasing. On failure returns false with "line N: what" in `error`.
bool RECEIVER_LoadScript(FILE *file, std::string *error);
// Queues every scripted packet whose time has come (called from the interrupt work each ms).
void RECEIVER_Tick(uint32_t now_ms);
// The time of the next scripted packet not yet queued; false when none is left.
bool RECEIVER_NextDue(uint32_t *ms);
// Forgets the schedule (tests).
void RECEIVER_Reset();
