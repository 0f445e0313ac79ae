// Stand-ins with realistic names for the modules the model file asks for names (telemetry, data
// log, page titles, timers, box sources), while those modules are not built. They
// are weak: the first definition in the link wins, and a built module's own definition replaces
// them wherever its object is linked. Include this in one source file of a test only.
#pragma once
#include <cstdio>
#include <cstring>

#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/inputs.h"
#include "firmware/telemetry.h"

#define STAND_IN __attribute__((weak))

namespace stand_ins {
inline const char *const TELEM_SHORT[] = {"", "Volt1", "Volt2", "RSSI", "Temp1"};
inline const char *const TELEM_LONG[] = {"", "Volt 1", "Volt 2", "Rssi", "Temp 1"};
inline const char *const RATES[] = {"1 sec", "5 sec", "10 sec", "30 sec", "60 sec"};
inline const char *const PAGES[] = {"None",
                                    "None",
                                    "Reverse",
                                    "D/R & Exp",
                                    "Subtrim",
                                    "Travel adjust",
                                    "Throttle curves",
                                    "Pitch curves",
                                    "Throttle hold",
                                    "Gyro sense",
                                    "Swash",
                                    "Fail-safe",
                                    "Switch assignment",
                                    "Mixer",
                                    "Model setup",
                                    "Timers",
                                    "Telemetry config",
                                    "Trims",
                                    "Datalog",
                                    "Main page config",
                                    "Tx config",
                                    "Channel monitor",
                                    "Input monitor",
                                    "Telemetry monitor",
                                    "Scanner",
                                    "Range Test",
                                    "Language",
                                    "USB",
                                    "About"};
// Reading a model resets its timers, which reads the clock: a clock standing at 0 until a test
// installs a front end of its own.
inline uint32_t clock_at_zero() { return 0; }
inline const HostFrontEnd clock_only = {.now_ms = clock_at_zero};
inline const bool clock_installed = (HOST_Install(&clock_only), true);
} // namespace stand_ins

STAND_IN unsigned TELEMETRY_GetNumTelemSrc() { return 4; }
STAND_IN char *TELEMETRY_ShortName(char *buffer, unsigned id) {
    strcpy(buffer, id <= 4 ? stand_ins::TELEM_SHORT[id] : "");
    return buffer;
}
STAND_IN char *TELEMETRY_Name(char *buffer, unsigned id) {
    strcpy(buffer, id <= 4 ? stand_ins::TELEM_LONG[id] : "");
    return buffer;
}
STAND_IN char *TIMER_Name(char *buffer, unsigned index) {
    snprintf(buffer, 12, "Timer%u", index + 1);
    return buffer;
}
STAND_IN const char *DATALOG_RateString(unsigned rate) { return rate < 5 ? stand_ins::RATES[rate] : ""; }
STAND_IN const char *DATALOG_Source(char *buffer, unsigned value) {
    if (value < 4) return TIMER_Name(buffer, value);
    if (value < 62) return TELEMETRY_Name(buffer, value - 3);
    if (value < 126) return INPUT_SourceName({buffer, 24}, value - 61);
    static const char *const gps[] = {"GPS Coords", "GPS Alt.", "GPS Speed", "GPS Time"};
    strcpy(buffer, value < 130 ? gps[value - 126] : "");
    return buffer;
}
STAND_IN const char *PAGE_GetName(unsigned page) { return page < 29 ? stand_ins::PAGES[page] : ""; }
STAND_IN const char *GetBoxSourceReal(char *buffer, unsigned box) {
    if (box == 0)
        strcpy(buffer, "None");
    else if (box <= 4)
        TIMER_Name(buffer, box - 1);
    else if (box <= 62)
        TELEMETRY_Name(buffer, box - 4);
    else
        INPUT_SourceNameReal({buffer, 24}, box - 32);
    return buffer;
}
