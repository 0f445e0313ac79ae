// The data logger. Built so far: the names of the loggable values and of the logging intervals
// (the model file stores both by name, so they must exist for a setup to survive a save).
#include "datalog.h"

#include "inputs.h"
#include "misc.h"
#include "telemetry.h"
#include "timer.h"
#include "config/language.h"

namespace {
constexpr unsigned NUM_TIMER_VALUES = 4, FIRST_TELEMETRY = 4, FIRST_SOURCE = 62, FIRST_GPS = 126;
constexpr const char *RATE_NAMES[DATALOG_NUM_RATES] = {
    _tr_noop("1 sec"), _tr_noop("5 sec"), _tr_noop("10 sec"), _tr_noop("30 sec"), _tr_noop("60 sec")};
constexpr const char *GPS_NAMES[] = {_tr_noop("GPS Coords"), _tr_noop("GPS Alt."), _tr_noop("GPS Speed"),
                                     _tr_noop("GPS Time")};
constexpr unsigned NUM_VALUES = FIRST_GPS + sizeof(GPS_NAMES) / sizeof(GPS_NAMES[0]);
} // namespace

const char *DATALOG_RateString(unsigned rate) {
    return rate < DATALOG_NUM_RATES ? _tr(RATE_NAMES[rate]) : "";
}

const char *DATALOG_Source(char *buffer, unsigned value) {
    if (value < NUM_TIMER_VALUES) return TIMER_Name(buffer, value);
    if (value < FIRST_SOURCE) return TELEMETRY_Name(buffer, value - FIRST_TELEMETRY + 1);
    if (value < FIRST_GPS) return INPUT_SourceName({buffer, DATALOG_NAME_LEN}, value - FIRST_SOURCE + 1);
    strlcpy(buffer, value < NUM_VALUES ? _tr(GPS_NAMES[value - FIRST_GPS]) : "", DATALOG_NAME_LEN);
    return buffer;
}
