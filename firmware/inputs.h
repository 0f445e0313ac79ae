// Input sources: the names of source numbers and buttons, switch positions, stepping through
// sources in a selector, and the move-to-select scan.
#pragma once
#include <cstdint>
#include <span>

// A buffer of this size holds every source name (translated names included).
enum { INPUT_NAME_LEN = 24 };

// Names of a source byte (bit 7 inverted: a leading "!"), written into buffer (cut to its size)
// and returned. The full name has switch positions with their digit and virtual channels by their
// user name; "Real" gives virtual channels as "Virt%d" (the form stored in files); "AbbrevSwitch"
// names a switch position by its switch alone.
char *INPUT_SourceName(std::span<char> buffer, unsigned src);
char *INPUT_SourceNameReal(std::span<char> buffer, unsigned src);
char *INPUT_SourceNameAbbrevSwitch(std::span<char> buffer, unsigned src);
char *INPUT_SourceNameAbbrevSwitchReal(std::span<char> buffer, unsigned src);

// Position of a switch position source (0..), -1 for analog inputs, 0 and numbers above 30.
int INPUT_SwitchPos(unsigned src);
// 0 for a source that is not a switch position; otherwise the last position of its switch seen
// walking upward from src over the present positions, plus 1 (the position count from the first).
int INPUT_NumSwitchPos(unsigned src);
// The first position of the source's switch (the source itself when it is no switch position).
unsigned INPUT_GetFirstSwitch(unsigned src);

// Steps the source number by one in direction (then over absent inputs), keeping the inversion
// flag; *changed tells whether the number changed.
unsigned INPUT_SelectSource(unsigned src, int direction, uint8_t *changed);
// The same stepping, over whole switches (the first position of each).
unsigned INPUT_SelectAbbrevSource(unsigned src, int direction);
unsigned INPUT_GetAbbrevSource(unsigned current, unsigned candidate, int direction);
// A source picked by moving it: new_src with the inversion flag of src.
unsigned INPUT_SelectInput(unsigned src, unsigned new_src, uint8_t *changed);

// Name of button 1..14 ("None" for 0, empty for others), translated.
const char *INPUT_ButtonName(unsigned button);
// Legacy switch name number idx (0..16) and the source it stands for; null for other idx.
const char *INPUT_MapSourceName(unsigned idx, unsigned *src);

// The move-to-select scan: the first control moved since the last scan (an analog input, mapped
// through the stick mode, before any switch position that came on), or 0.
unsigned INPUT_ScanChanges();
// Once per loop pass: the scan's result, if any, goes to the selected value selector.
void INPUT_CheckChanges();
