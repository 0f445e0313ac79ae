// The telemetry store and its alarms: the record the protocols fill, the value ids of the three
// layouts with their names, ranges and display texts, the update bits and the six model alarms.
#pragma once
#include <cstdint>

enum {
    TELEM_NAME_LEN = 24,   // names: at least this many bytes of buffer
    TELEM_STR_LEN = 40,    // display texts (GPS coordinates are the longest): at least this many bytes
    TELEM_NUM_VALUES = 59, // value ids 1..58 index `value`
    TELEM_UPDATE_WORDS = 3,
    TELEM_ANY = 255, // TELEMETRY_IsUpdated: any value
};

// GPS value ids, the same in every layout.
enum TelemGps : uint8_t {
    TELEM_GPS_LAT = 59,
    TELEM_GPS_LONG,
    TELEM_GPS_ALT,
    TELEM_GPS_SPEED,
    TELEM_GPS_TIME,
    TELEM_GPS_HEADING,
    TELEM_GPS_SATCOUNT,
    TELEM_GPS_LAST = TELEM_GPS_SATCOUNT,
};

// Value ids of the ZARO layout.
enum TelemZaro : uint8_t {
    TELEM_ZARO_VOLT1 = 1,
    TELEM_ZARO_VOLT2,
    TELEM_ZARO_VOLT3,
    TELEM_ZARO_TEMP1,
    TELEM_ZARO_TEMP2,
    TELEM_ZARO_TEMP3,
    TELEM_ZARO_TEMP4,
    TELEM_ZARO_RPM1,
    TELEM_ZARO_RPM2,
    TELEM_ZARO_LAST = TELEM_ZARO_RPM2,
};

// Value ids of the DSM layout.
enum TelemDsm : uint8_t {
    TELEM_DSM_FADESA = 1,
    TELEM_DSM_FADESB,
    TELEM_DSM_FADESL,
    TELEM_DSM_FADESR,
    TELEM_DSM_LOSS,
    TELEM_DSM_HOLDS,
    TELEM_DSM_VOLT1, // receiver voltage
    TELEM_DSM_VOLT2, // battery voltage
    TELEM_DSM_RPM,
    TELEM_DSM_TEMP, // 10
    TELEM_DSM_AMPS,
    TELEM_DSM_PBOX_VOLT1,
    TELEM_DSM_PBOX_VOLT2,
    TELEM_DSM_PBOX_CAPACITY1,
    TELEM_DSM_PBOX_CAPACITY2,
    TELEM_DSM_PBOX_ALARMV1,
    TELEM_DSM_PBOX_ALARMV2,
    TELEM_DSM_PBOX_ALARMC1,
    TELEM_DSM_PBOX_ALARMC2,
    TELEM_DSM_AIRSPEED, // 20
    TELEM_DSM_ALTITUDE,
    TELEM_DSM_ALTITUDE_MAX,
    TELEM_DSM_GFORCE_X,
    TELEM_DSM_GFORCE_Y,
    TELEM_DSM_GFORCE_Z,
    TELEM_DSM_GFORCE_XMAX,
    TELEM_DSM_GFORCE_YMAX,
    TELEM_DSM_GFORCE_ZMAX,
    TELEM_DSM_GFORCE_ZMIN,
    TELEM_DSM_JETCAT_STATUS, // 30
    TELEM_DSM_JETCAT_THROTTLE,
    TELEM_DSM_JETCAT_PACKVOLT,
    TELEM_DSM_JETCAT_PUMPVOLT,
    TELEM_DSM_JETCAT_RPM,
    TELEM_DSM_JETCAT_TEMPEGT,
    TELEM_DSM_JETCAT_OFFCOND,
    TELEM_DSM_RXPCAP_AMPS,
    TELEM_DSM_RXPCAP_CAPACITY,
    TELEM_DSM_RXPCAP_VOLT,
    TELEM_DSM_FPCAP_AMPS, // 40
    TELEM_DSM_FPCAP_CAPACITY,
    TELEM_DSM_FPCAP_TEMP,
    TELEM_DSM_VARIO_ALTITUDE,
    TELEM_DSM_VARIO_CLIMBRATE1,
    TELEM_DSM_VARIO_CLIMBRATE2,
    TELEM_DSM_VARIO_CLIMBRATE3,
    TELEM_DSM_VARIO_CLIMBRATE4,
    TELEM_DSM_VARIO_CLIMBRATE5,
    TELEM_DSM_VARIO_CLIMBRATE6,
    TELEM_DSM_ESC_AMPS1, // 50
    TELEM_DSM_ESC_AMPS2,
    TELEM_DSM_ESC_VOLT1,
    TELEM_DSM_ESC_VOLT2,
    TELEM_DSM_ESC_TEMP1,
    TELEM_DSM_ESC_TEMP2,
    TELEM_DSM_ESC_RPM,
    TELEM_DSM_ESC_THROTTLE,
    TELEM_DSM_ESC_OUTPUT,
    TELEM_DSM_LAST = TELEM_DSM_ESC_OUTPUT,
};

// Value ids of the FrSky layout.
enum TelemFrsky : uint8_t {
    TELEM_FRSKY_RSSI = 1,
    TELEM_FRSKY_VOLT1,
    TELEM_FRSKY_VOLT2,
    TELEM_FRSKY_VOLT3,
    TELEM_FRSKY_LQI,
    TELEM_FRSKY_LRSSI,
    TELEM_FRSKY_VOLTA, // voltage of the current sensor
    TELEM_FRSKY_TEMP1,
    TELEM_FRSKY_TEMP2,
    TELEM_FRSKY_RPM, // 10
    TELEM_FRSKY_MIN_CELL,
    TELEM_FRSKY_ALL_CELL,
    TELEM_FRSKY_CELL1,
    TELEM_FRSKY_CELL2,
    TELEM_FRSKY_CELL3,
    TELEM_FRSKY_CELL4,
    TELEM_FRSKY_CELL5,
    TELEM_FRSKY_CELL6,
    TELEM_FRSKY_FUEL,
    TELEM_FRSKY_CURRENT, // 20
    TELEM_FRSKY_ALTITUDE,
    TELEM_FRSKY_VARIO,
    TELEM_FRSKY_DISCHARGE,
    TELEM_FRSKY_LAST = TELEM_FRSKY_DISCHARGE,
};
static_assert(TELEM_DSM_LAST == 58 && TELEM_FRSKY_LAST == 23 && TELEM_ZARO_LAST == 9);
static_assert(unsigned{TELEM_DSM_LAST} < unsigned{TELEM_NUM_VALUES} &&
              unsigned{TELEM_GPS_LAT} == unsigned{TELEM_NUM_VALUES});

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
// Number of layout-specific value ids of the current layout (ids 1..count): 9, 58 or 23.
unsigned TELEMETRY_GetNumTelemSrc();

// Marks value id as written (ids past the update set are ignored).
void TELEMETRY_SetUpdated(unsigned id);
// Whether value id (TELEM_ANY: any value) was written in the current or the previous 5 s window.
bool TELEMETRY_IsUpdated(unsigned id);

// The value of id in its stored units, 0 for no reading and for ids no layout has.
int32_t TELEMETRY_GetValue(unsigned id);
// What the store holds for id as it is: the GPS fields, else the value slot (0 past the store).
int32_t TELEMETRY_GetStoredValue(unsigned id);
// Display text of id's current value, or of a given value, into buffer (TELEM_STR_LEN bytes).
const char *TELEMETRY_GetValueStr(char *buffer, unsigned id);
const char *TELEMETRY_GetValueStrByValue(char *buffer, unsigned id, int32_t value);
// Long and short names of id in the current layout, into buffer (TELEM_NAME_LEN bytes).
char *TELEMETRY_Name(char *buffer, unsigned id);
char *TELEMETRY_ShortName(char *buffer, unsigned id);
// The range the alarm editor allows for id (0 and 0 for ids without one).
int32_t TELEMETRY_GetMaxValue(unsigned id);
int32_t TELEMETRY_GetMinValue(unsigned id);

// One alarm step; called on every 100 ms pass of the event loop.
void TELEMETRY_Alarm();
// Mutes every sounding alarm until its value climbs a further threshold past the muted reading.
void TELEMETRY_MuteAlarm();
// Alarm index 0..5 back to quiet, unmuted.
void TELEMETRY_ResetAlarm(unsigned alarm);
// Whether the first alarm watching id is sounding.
bool TELEMETRY_HasAlarm(unsigned id);
// Asks the protocol to clear its accumulators and beeps.
void TELEMETRY_ResetValues();

// Brings up the telemetry monitor for a sounding alarm (the telemetry pages provide it).
void PAGE_ShowTelemetryAlarm();
