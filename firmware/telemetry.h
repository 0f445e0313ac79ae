// The telemetry store and its alarms.
#pragma once
#include <cstdint>

void TELEMETRY_Alarm();

// ---- used by the model file and the layouts; not built yet ---------------------------------------
enum { TELEM_NAME_LEN = 24 };
// Number of telemetry values of the current layout (ids 1..count).
unsigned TELEMETRY_GetNumTelemSrc();
// Long and short names of a telemetry value id, written into buffer (TELEM_NAME_LEN bytes).
char *TELEMETRY_Name(char *buffer, unsigned id);
char *TELEMETRY_ShortName(char *buffer, unsigned id);

// ---- the store the protocols fill (the names, texts and alarms come with the telemetry pages) ----

enum {
    TELEM_NUM_VALUES = 59, // value ids 1..58 index `value`
    TELEM_GPS_LAT = 59,
    TELEM_GPS_LONG,
    TELEM_GPS_ALT,
    TELEM_GPS_SPEED,
    TELEM_GPS_TIME,
    TELEM_GPS_HEADING,
    TELEM_GPS_SATCOUNT,
    TELEM_UPDATE_WORDS = 3,
};
struct TelemetryGps {
    int32_t latitude;  // thousandths of an arc-second, north positive
    int32_t longitude; // thousandths of an arc-second, east positive
    int32_t altitude;  // mm
    uint32_t velocity; // mm/s
    uint32_t time;     // packed: year-2000 << 26, month << 22, day << 17, hour << 12, minute << 6, second
    uint16_t heading;  // tenths of a degree
    uint8_t satcount;
};
struct TelemetryRecord {
    TelemetryGps gps;
    int32_t value[TELEM_NUM_VALUES];
    uint16_t capabilities;                // bit 0 DSM layout, bit 1 FrSky layout, neither ZARO
    uint32_t updated[TELEM_UPDATE_WORDS]; // bit n: value id n was written since the last latch
};
extern TelemetryRecord Telemetry;
// Layout codes 0 FrSky, 1 ZARO, 2 DSM.
void TELEMETRY_SetType(int code);
int TELEMETRY_Type();
void TELEMETRY_SetUpdated(unsigned id);

// ---- used by the main page; not built yet ---------------------------------------------------------
int32_t TELEMETRY_GetValue(unsigned id);
// Display text of a value id's current value, written into buffer (at least 24 bytes).
const char *TELEMETRY_GetValueStr(char *buffer, unsigned id);
bool TELEMETRY_HasAlarm(unsigned id);
// Whether value id (255: any) was written since the last latch.
bool TELEMETRY_IsUpdated(unsigned id);
