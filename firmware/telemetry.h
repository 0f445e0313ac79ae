// The telemetry store and its alarms.
#pragma once
void TELEMETRY_Alarm();

// ---- used by the model file and the layouts; not built yet ---------------------------------------
enum { TELEM_NAME_LEN = 24 };
// Number of telemetry values of the current layout (ids 1..count).
unsigned TELEMETRY_GetNumTelemSrc();
// Long and short names of a telemetry value id, written into buffer (TELEM_NAME_LEN bytes).
char *TELEMETRY_Name(char *buffer, unsigned id);
char *TELEMETRY_ShortName(char *buffer, unsigned id);
