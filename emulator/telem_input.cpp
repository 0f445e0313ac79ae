// Telemetry typed in by the user, stored as a protocol's receive path stores it.
#include "telem_input.h"

#include <strings.h>

#include "firmware/telemetry.h"

// Lets a user read and set telemetry by name, working on the firmware's shared Telemetry record.
// TELEMINPUT_Find walks the list from TELEMINPUT_Ids and compares against TELEMINPUT_Name, so it
// accepts the same spellings that are listed. Ids start at 1, which leaves 0 free to mean no
// match.
std::vector<unsigned> TELEMINPUT_Ids() {
    std::vector<unsigned> ids;
    for (unsigned id = 1; id <= TELEMETRY_GetNumTelemSrc(); id++)
        ids.push_back(id);
    for (unsigned id = TELEM_GPS_LAT; id <= TELEM_GPS_LAST; id++)
        ids.push_back(id);
    return ids;
}

std::string TELEMINPUT_Name(unsigned id) {
    char name[TELEM_NAME_LEN];
    std::string s = TELEMETRY_ShortName(name, id);
    for (char &c : s)
        if (c == ' ') c = '_';
    return s;
}

// If two ids share a name the earlier one wins, so a layout value comes before a GPS value.
unsigned TELEMINPUT_Find(const std::string &name) {
    for (unsigned id : TELEMINPUT_Ids())
        if (strcasecmp(TELEMINPUT_Name(id).c_str(), name.c_str()) == 0) return id;
    return 0;
}

void TELEMINPUT_Range(unsigned id, int32_t *min, int32_t *max) {
    *min = TELEMETRY_GetMinValue(id);
    *max = TELEMETRY_GetMaxValue(id);
    // Two zero bounds would accept nothing but 0.
    if (*min == 0 && *max == 0) *max = 255;
}

int32_t TELEMINPUT_Stored(unsigned id) { return TELEMETRY_GetStoredValue(id); }

// The value is not checked against TELEMINPUT_Range here, and the casts keep only the low bits.
void TELEMINPUT_Store(unsigned id, int32_t value) {
    switch (id) {
    case TELEM_GPS_LAT:
        Telemetry.gps.latitude = value;
        break;
    case TELEM_GPS_LONG:
        Telemetry.gps.longitude = value;
        break;
    case TELEM_GPS_ALT:
        Telemetry.gps.altitude = value;
        break;
    case TELEM_GPS_SPEED:
        Telemetry.gps.velocity = static_cast<uint32_t>(value);
        break;
    case TELEM_GPS_TIME:
        Telemetry.gps.time = static_cast<uint32_t>(value);
        break;
    case TELEM_GPS_HEADING:
        Telemetry.gps.heading = static_cast<uint16_t>(value);
        break;
    case TELEM_GPS_SATCOUNT:
        Telemetry.gps.satcount = static_cast<uint8_t>(value);
        break;
    default:
        // Returning here also skips TELEMETRY_SetUpdated.
        if (id == 0 || id >= TELEM_NUM_VALUES) return;
        Telemetry.value[id] = value;
        break;
    }
    TELEMETRY_SetUpdated(id);
}
