// The page table, page switching and menus.
#pragma once
void PAGE_Init();
void PAGE_Event();
void PAGE_Test();

// ---- used by the model file and the layouts; not built yet ---------------------------------------
enum { PAGE_COUNT = 29 }; // page ids 0..28
// Title of a page id; "None" for 0 and 1.
const char *PAGE_GetName(unsigned page);
// Name of a main-page box source (timer, telemetry value, or source - 32) in its file form, written
// into buffer (at least 24 bytes).
const char *GetBoxSourceReal(char *buffer, unsigned box_source);
