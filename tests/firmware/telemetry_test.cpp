// The telemetry store: every value's names, range and text at its boundaries in each layout, the
// reading rules, the GPS texts and unit conversions, ids past a layout's table, and the alarms
// (timing, direction, muting, ageing out, the shared 2 s sound limit, telemetry switched off).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"
#include "firmware/protocol/spi/spi.h"
#include "firmware/telemetry.h"
#include "tests/sound_front_end.h"

namespace {
// Whether a sounding alarm has brought up the telemetry monitor (since leave_monitor).
bool monitor_shown() { return PAGE_GetID() == PAGEID_TELEMMON; }
// Any page other than the monitor would do. Leaving first means that a later true from
// monitor_shown can only come from an alarm that sounded after this call.
void leave_monitor() { PAGE_ChangeByID(PAGEID_ABOUT, 0); }
} // namespace

namespace {

// The codes TELEMETRY_SetType takes and TELEMETRY_Type returns. They differ from the low bits kept
// in Telemetry.capabilities, where FRSKY (0 here) is stored as 2 and DSM (2 here) as 1.
enum Layout { FRSKY = 0, ZARO = 1, DSM = 2 };

// Formats the value passed in under the current layout and Transmitter.telem_units; nothing has to
// be stored in Telemetry first. The result becomes a std::string while buf is still alive.
std::string text(unsigned id, int32_t value) {
    char buf[TELEM_STR_LEN];
    return TELEMETRY_GetValueStrByValue(buf, id, value);
}
std::string short_name(unsigned id) {
    char buf[TELEM_NAME_LEN];
    return TELEMETRY_ShortName(buf, id);
}
// The long name is a separate lookup, not a longer form of the short one: id 0 has the short name
// "None" and an empty long name.
std::string long_name(unsigned id) {
    char buf[TELEM_NAME_LEN];
    return TELEMETRY_Name(buf, id);
}

// One value of a layout's table. min and max are raw units as stored, and the texts are what the
// formatter makes of them, so a row pins the scale as well: 999 with "99.9V" means tenths of a
// volt.
struct ValueRow {
    unsigned id;
    const char *short_name, *long_name;
    int32_t min, max;
    const char *min_text, *max_text;
};

// Walks a whole layout table. The expected texts are metric, so the 0x80 and 0x40 bits of
// Transmitter.telem_units must be clear when this runs. A failed ASSERT leaves only this helper,
// not the calling test.
void check_layout(Layout layout, const std::vector<ValueRow> &rows, unsigned count) {
    TELEMETRY_SetType(layout);
    // The layout has to be chosen first, because the same id number means a different value in
    // each layout.
    ASSERT_EQ(TELEMETRY_GetNumTelemSrc(), count);
    ASSERT_EQ(rows.size(), count);
    for (unsigned i = 0; i < rows.size(); i++) {
        const ValueRow &r = rows[i];
        SCOPED_TRACE("layout " + std::to_string(layout) + " id " + std::to_string(r.id));
        // Ids run from 1 without gaps in table order, so an id inserted or moved in the
        // enumeration shows up here and not as a puzzling name mismatch further on.
        EXPECT_EQ(r.id, i + 1);
        EXPECT_EQ(short_name(r.id), r.short_name);
        EXPECT_EQ(long_name(r.id), r.long_name);
        EXPECT_EQ(TELEMETRY_GetMinValue(r.id), r.min);
        EXPECT_EQ(TELEMETRY_GetMaxValue(r.id), r.max);
        EXPECT_EQ(text(r.id, r.min), r.min_text);
        EXPECT_EQ(text(r.id, r.max), r.max_text);
    }
}

// Voltages are in tenths. Temperatures are stored 20 degrees high, so the raw range -20 to 220
// reads as -40C to 200C.
TEST(TelemetryValues, ZaroLayout) {
    check_layout(ZARO,
                 {
                     {TELEM_ZARO_VOLT1, "Volt1", "TelemV1", 2, 999, "0.2V", "99.9V"},
                     {TELEM_ZARO_VOLT2, "Volt2", "TelemV2", 2, 999, "0.2V", "99.9V"},
                     {TELEM_ZARO_VOLT3, "Volt3", "TelemV3", 2, 999, "0.2V", "99.9V"},
                     {TELEM_ZARO_TEMP1, "Temp1", "TelemT1", -20, 220, "-40C", "200C"},
                     {TELEM_ZARO_TEMP2, "Temp2", "TelemT2", -20, 220, "-40C", "200C"},
                     {TELEM_ZARO_TEMP3, "Temp3", "TelemT3", -20, 220, "-40C", "200C"},
                     {TELEM_ZARO_TEMP4, "Temp4", "TelemT4", -20, 220, "-40C", "200C"},
                     {TELEM_ZARO_RPM1, "RPM1", "TelemRPM1", 120, 30600, "120", "30600"},
                     {TELEM_ZARO_RPM2, "RPM2", "TelemRPM2", 120, 30600, "120", "30600"},
                 },
                 9);
}

// Scales vary by value: most voltages are in hundredths, current is in tenths and RPM is whole.
// Digits that do not fit are cut, not rounded: 8538 is 85.38 V and shows as "85.3V". A zero prints
// without decimals whatever the scale.
TEST(TelemetryValues, FrskyLayout) {
    check_layout(FRSKY,
                 {
                     {TELEM_FRSKY_RSSI, "RSSI", "TelemRSSI", 0, 60000, "0d", "60000d"},
                     {TELEM_FRSKY_VOLT1, "Volt1", "TelemV1", 0, 1326, "0V", "13.2V"},
                     {TELEM_FRSKY_VOLT2, "Volt2", "TelemV2", 0, 8538, "0V", "85.3V"},
                     {TELEM_FRSKY_VOLT3, "Volt3", "TelemV3", 0, 3000, "0V", "30.0V"},
                     {TELEM_FRSKY_LQI, "LQI", "LQI", 0, 127, "0", "127"},
                     {TELEM_FRSKY_LRSSI, "LRSSI", "LRSSI", -200, -10, "-200d", "-10d"},
                     {TELEM_FRSKY_VOLTA, "VoltA", "TelemVAmp", 0, 4800, "0V", "48.0V"},
                     {TELEM_FRSKY_TEMP1, "Temp1", "TelemT1", -30, 250, "-30C", "250C"},
                     {TELEM_FRSKY_TEMP2, "Temp2", "TelemT2", -30, 250, "-30C", "250C"},
                     {TELEM_FRSKY_RPM, "RPM", "TelemRPM", 60, 60000, "60R", "60000R"},
                     {TELEM_FRSKY_MIN_CELL, "MinCell", "MinCell", 0, 500, "0V", "5.00V"},
                     {TELEM_FRSKY_ALL_CELL, "AllCell", "AllCell", 0, 3000, "0V", "30.0V"},
                     {TELEM_FRSKY_CELL1, "C1", "C1", 0, 500, "0V", "5.00V"},
                     {TELEM_FRSKY_CELL2, "C2", "C2", 0, 500, "0V", "5.00V"},
                     {TELEM_FRSKY_CELL3, "C3", "C3", 0, 500, "0V", "5.00V"},
                     {TELEM_FRSKY_CELL4, "C4", "C4", 0, 500, "0V", "5.00V"},
                     {TELEM_FRSKY_CELL5, "C5", "C5", 0, 500, "0V", "5.00V"},
                     {TELEM_FRSKY_CELL6, "C6", "C6", 0, 500, "0V", "5.00V"},
                     {TELEM_FRSKY_FUEL, "Fuel", "Fuel", 0, 100, "0%", "100%"},
                     {TELEM_FRSKY_CURRENT, "Amps", "Amps", 0, 1000, "0A", "100A"},
                     {TELEM_FRSKY_ALTITUDE, "Alt", "Alt", -50000, 900000, "-500m", "9000m"},
                     {TELEM_FRSKY_VARIO, "VSI", "VSI", -500000, 500000, "-5000m", "5000m"},
                     {TELEM_FRSKY_DISCHARGE, "DIS", "DIS", 0, 500000, "0D", "500000D"},
                 },
                 23);
}

// Similar values can have different scales, so they can't share a row: ESC_AMPS1 is in hundredths
// (15000 is 150A) and ESC_AMPS2 in tenths (254 is 25.4A). DSM_AMPS holds sensor counts: 762 *
// 1.96791 is about 1499 tenths, shown as "149A". The two Jetcat code values have the range 0 to 0
// because their texts come from a list, not from a number.
TEST(TelemetryValues, DsmLayout) {
    check_layout(DSM,
                 {
                     {TELEM_DSM_FADESA, "FadesA", "FadesA", 0, 999, "0", "999"},
                     {TELEM_DSM_FADESB, "FadesB", "FadesB", 0, 999, "0", "999"},
                     {TELEM_DSM_FADESL, "FadesL", "FadesL", 0, 999, "0", "999"},
                     {TELEM_DSM_FADESR, "FadesR", "FadesR", 0, 999, "0", "999"},
                     {TELEM_DSM_LOSS, "Loss", "Loss", 0, 999, "0", "999"},
                     {TELEM_DSM_HOLDS, "Holds", "Holds", 0, 999, "0", "999"},
                     {TELEM_DSM_VOLT1, "RxV", "Volt1", 0, 800, "0V", "8.00V"},
                     {TELEM_DSM_VOLT2, "Bat", "Volt2", 0, 6000, "0V", "60.0V"},
                     {TELEM_DSM_RPM, "RPM", "RPM", 200, 65500, "200", "65500"},
                     {TELEM_DSM_TEMP, "Temp", "Temp", -40, 538, "-40C", "538C"},
                     {TELEM_DSM_AMPS, "Amps", "Amps", -762, 762, "-149A", "149A"},
                     {TELEM_DSM_PBOX_VOLT1, "Pbox.V1", "Pbox.V1", 0, 1000, "0V", "10.0V"},
                     {TELEM_DSM_PBOX_VOLT2, "Pbox.V2", "Pbox.V2", 0, 1000, "0V", "10.0V"},
                     {TELEM_DSM_PBOX_CAPACITY1, "Pbox.C1", "Pbox.C1", 0, 32766, "0", "32766"},
                     {TELEM_DSM_PBOX_CAPACITY2, "Pbox.C2", "Pbox.C2", 0, 32766, "0", "32766"},
                     {TELEM_DSM_PBOX_ALARMV1, "PboxAV1", "PboxAV1", 0, 1, "Off", "On"},
                     {TELEM_DSM_PBOX_ALARMV2, "PboxAV2", "PboxAV2", 0, 1, "Off", "On"},
                     {TELEM_DSM_PBOX_ALARMC1, "PboxAC1", "PboxAC1", 0, 1, "Off", "On"},
                     {TELEM_DSM_PBOX_ALARMC2, "PboxAC2", "PboxAC2", 0, 1, "Off", "On"},
                     {TELEM_DSM_AIRSPEED, "AirSpd", "AirSpd", 0, 999, "0", "999"},
                     {TELEM_DSM_ALTITUDE, "Alt.", "Alt.", 0, 65500, "0m", "6550m"},
                     {TELEM_DSM_ALTITUDE_MAX, "Alt.max", "Alt.max", 0, 65500, "0m", "6550m"},
                     {TELEM_DSM_GFORCE_X, "g -> X", "g -> X", -4000, 4000, "-40.0g", "40.0g"},
                     {TELEM_DSM_GFORCE_Y, "g -> Y", "g -> Y", -4000, 4000, "-40.0g", "40.0g"},
                     {TELEM_DSM_GFORCE_Z, "g -> Z", "g -> Z", -4000, 4000, "-40.0g", "40.0g"},
                     {TELEM_DSM_GFORCE_XMAX, "g max X", "g max X", -4000, 4000, "-40.0g", "40.0g"},
                     {TELEM_DSM_GFORCE_YMAX, "g max Y", "g max Y", -4000, 4000, "-40.0g", "40.0g"},
                     {TELEM_DSM_GFORCE_ZMAX, "g max Z", "g max Z", -4000, 4000, "-40.0g", "40.0g"},
                     {TELEM_DSM_GFORCE_ZMIN, "g min Z", "g min Z", -4000, 4000, "-40.0g", "40.0g"},
                     {TELEM_DSM_JETCAT_STATUS, "Jc.Stat", "Jc.Stat", 0, 0, "OFF", "OFF"},
                     {TELEM_DSM_JETCAT_THROTTLE, "Jc.THR", "Jc.THR", 0, 159, "0%", "159%"},
                     {TELEM_DSM_JETCAT_PACKVOLT, "Jc.V1", "Jc.V1", 0, 6000, "0V", "60.0V"},
                     {TELEM_DSM_JETCAT_PUMPVOLT, "Jc.V2", "Jc.V2", 0, 6000, "0V", "60.0V"},
                     {TELEM_DSM_JETCAT_RPM, "Jc.RPM", "Jc.RPM", 0, 999999, "0", "999999"},
                     {TELEM_DSM_JETCAT_TEMPEGT, "Jc.Temp", "Jc.Temp", 0, 999, "0C", "999C"},
                     {TELEM_DSM_JETCAT_OFFCOND, "Jc.Off", "Jc.Off", 0, 0, "NA", "NA"},
                     {TELEM_DSM_RXPCAP_AMPS, "RxCap.A", "RxCap.A", -1800, 1800, "-18.0A", "18.0A"},
                     {TELEM_DSM_RXPCAP_CAPACITY, "RxCap.C", "RxCap.C", -32766, 32766, "-3276", "3276"},
                     {TELEM_DSM_RXPCAP_VOLT, "RxCap.V", "RxCap.V", 0, 1260, "0V", "12.6V"},
                     {TELEM_DSM_FPCAP_AMPS, "BtCap.A", "BtCap.A", -1400, 1400, "-140A", "140A"},
                     {TELEM_DSM_FPCAP_CAPACITY, "BtCap.C", "BtCap.C", -32766, 32766, "-32766", "32766"},
                     {TELEM_DSM_FPCAP_TEMP, "BtCap.T", "BtCap.T", 0, 1500, "0C", "150C"},
                     {TELEM_DSM_VARIO_ALTITUDE, "Var.Alt", "Var.Alt", 0, 65500, "0m", "6550m"},
                     {TELEM_DSM_VARIO_CLIMBRATE1, "Var.CR1", "Var.CR1", 0, 25, "0m", "2.5m"},
                     {TELEM_DSM_VARIO_CLIMBRATE2, "Var.CR2", "Var.CR2", 0, 50, "0m", "5.0m"},
                     {TELEM_DSM_VARIO_CLIMBRATE3, "Var.CR3", "Var.CR3", 0, 100, "0m", "10.0m"},
                     {TELEM_DSM_VARIO_CLIMBRATE4, "Var.CR4", "Var.CR4", 0, 150, "0m", "15.0m"},
                     {TELEM_DSM_VARIO_CLIMBRATE5, "Var.CR5", "Var.CR5", 0, 200, "0m", "20.0m"},
                     {TELEM_DSM_VARIO_CLIMBRATE6, "Var.CR6", "Var.CR6", 0, 250, "0m", "25.0m"},
                     {TELEM_DSM_ESC_AMPS1, "ESC.A1", "ESC.A1", 0, 15000, "0A", "150A"},
                     {TELEM_DSM_ESC_AMPS2, "ESC.A2", "ESC.A2", 0, 254, "0A", "25.4A"},
                     {TELEM_DSM_ESC_VOLT1, "ESC.V1", "ESC.V1", 0, 6000, "0V", "60.0V"},
                     {TELEM_DSM_ESC_VOLT2, "ESC.V2", "ESC.V2", 0, 1270, "0V", "12.7V"},
                     {TELEM_DSM_ESC_TEMP1, "ESC.T1", "ESC.T1", 0, 1500, "0C", "150C"},
                     {TELEM_DSM_ESC_TEMP2, "ESC.T2", "ESC.T2", 0, 1500, "0C", "150C"},
                     {TELEM_DSM_ESC_RPM, "ESC.RPM", "ESC.RPM", 0, 655340, "0", "655340"},
                     {TELEM_DSM_ESC_THROTTLE, "ESC.THR", "ESC.THR", 0, 1270, "0%", "127%"},
                     {TELEM_DSM_ESC_OUTPUT, "ESC.PWR", "ESC.PWR", 0, 1270, "0%", "127%"},
                 },
                 58);
}

// The number text: decimals, zero padding, the point, the digit that gives way, the sign.
TEST(TelemetryValues, NumberTextAndConversions) {
    // A text with decimals keeps at most three digits, but whole digits are never dropped: 1234
    // hundredths gives "12.3V", and 12345 tenths gives "1234V". Small values are padded with
    // zeros, so 5 hundredths gives "0.05V". INT32_MIN is included because its magnitude does not
    // fit an int32_t. In units, 0x80 selects Fahrenheit and 0x40 selects feet.
    struct Row {
        Layout layout;
        unsigned id;
        int32_t value;
        uint8_t units; // Transmitter.telem_units
        const char *text;
    } rows[] = {
        {ZARO, TELEM_ZARO_VOLT1, 123, 0, "12.3V"},
        {ZARO, TELEM_ZARO_VOLT1, 5, 0, "0.5V"},
        {ZARO, TELEM_ZARO_VOLT1, 0, 0, "0V"},
        {ZARO, TELEM_ZARO_VOLT1, 12345, 0, "1234V"},
        {FRSKY, TELEM_FRSKY_VOLT1, 1234, 0, "12.3V"},
        {FRSKY, TELEM_FRSKY_VOLT1, 5, 0, "0.05V"},
        {FRSKY, TELEM_FRSKY_VOLT1, -123, 0, "-1.23V"},
        {FRSKY, TELEM_FRSKY_VOLT1, INT32_MIN, 0, "-21474836V"},
        {ZARO, TELEM_ZARO_TEMP1, 45, 0, "25C"},             // stored 20 degrees high
        {ZARO, TELEM_ZARO_TEMP1, 45, 0x80, "77F"},          // 25 C in Fahrenheit
        {FRSKY, TELEM_FRSKY_TEMP1, 100, 0x80, "212F"},      // C to F
        {FRSKY, TELEM_FRSKY_TEMP1, 0, 0x80, "0F"},          // no reading stays 0
        {DSM, TELEM_DSM_FPCAP_TEMP, 1000, 0x80, "212F"},    // the 32 scaled to one decimal: 100.0 C
        {FRSKY, TELEM_FRSKY_ALTITUDE, 10000, 0x40, "328'"}, // 100.00 m in feet
        {DSM, TELEM_DSM_ALTITUDE, 1000, 0x40, "328'"},
        {DSM, TELEM_DSM_AMPS, 100, 0, "19.6A"},            // sensor counts scaled by 1.96791
        {DSM, TELEM_DSM_JETCAT_STATUS, 16, 0, "AUTO OFF"}, // codes above 15 skip six
        {DSM, TELEM_DSM_JETCAT_STATUS, 15, 0, "PRE HEAT"},
        {DSM, TELEM_DSM_JETCAT_STATUS, 26, 0, "MAX STATE"},
        {DSM, TELEM_DSM_JETCAT_STATUS, 30, 0, ""},
        {DSM, TELEM_DSM_JETCAT_OFFCOND, 29, 0, "MAX OFF CONDITION"},
        {DSM, TELEM_DSM_JETCAT_OFFCOND, 27, 0, "2nd ENGINE DIFFERENTIAL TOO HIGH"},
        {DSM, TELEM_DSM_JETCAT_OFFCOND, 30, 0, ""},
        {DSM, TELEM_DSM_JETCAT_OFFCOND, 255, 0, ""},
    };
    // Layout and units are global and stay set after a row, so each row sets both before
    // formatting. The last row has units 0, which leaves metric units behind.
    for (const Row &r : rows) {
        TELEMETRY_SetType(r.layout);
        Transmitter.telem_units = r.units;
        EXPECT_EQ(text(r.id, r.value), r.text)
            << "layout " << r.layout << " id " << r.id << " value " << r.value;
    }
}

TEST(TelemetryValues, GpsTexts) {
    // Positions are in thousandths of an arc second: 163830000 is 45 * 3600000 + 30 * 60000 +
    // 30000, so 45 degrees 30' 30.000", and the minus sign turns N into S. Altitude is in
    // millimetres and speed in millimetres per second, so 1000 is 3.600 km/h. The time packs the
    // year from 2000 at bit 26, then month, day, hour, minute and second downwards at bits 22, 17,
    // 12, 6 and 0.
    struct Row {
        unsigned id;
        int32_t value;
        uint8_t units;
        const char *text;
    } rows[] = {
        {TELEM_GPS_LAT, -163830000, 0, "S  45\xc2\xb0 30' 30.000\""},
        {TELEM_GPS_LAT, 1, 0, "N   0\xc2\xb0 00' 00.001\""},
        {TELEM_GPS_LONG, 647999999, 0, "E 179\xc2\xb0 59' 59.999\""},
        {TELEM_GPS_LONG, -36000000, 0, "W  10\xc2\xb0 00' 00.000\""},
        {TELEM_GPS_ALT, 123456, 0, " 123.456m"},
        {TELEM_GPS_ALT, -1500, 0, "-1.500m"},
        {TELEM_GPS_ALT, 1000, 0x40, " 3.280ft"},
        {TELEM_GPS_SPEED, 1000, 0, "3.600km/h"},
        {TELEM_GPS_SPEED, 1000, 0x40, "2.237mph"},
        {TELEM_GPS_SPEED, INT32_MAX, 0, "7730941.129km/h"}, // no overflow on the way
        {TELEM_GPS_TIME, (19 << 26) | (8 << 22) | (26 << 17) | (9 << 12) | (5 << 6) | 7, 0,
         " 9:05:07 2019-08-26"},
        {TELEM_GPS_HEADING, 123, 0, "12.3"},
        {TELEM_GPS_HEADING, 1234, 0, "123"}, // four digits with one decimal: the decimal goes
        {TELEM_GPS_SATCOUNT, 7, 0, "7"},
    };
    // The GPS ids do not belong to a layout's table, so each text must come out the same whichever
    // layout is selected.
    for (Layout layout : {ZARO, DSM, FRSKY}) {
        TELEMETRY_SetType(layout);
        for (const Row &r : rows) {
            Transmitter.telem_units = r.units;
            EXPECT_EQ(text(r.id, r.value), r.text) << "id " << r.id << " value " << r.value;
        }
    }
}

// Names outside a layout's table, GPS names in every layout, and ids no layout has.
TEST(TelemetryValues, NamesAndTextsPastTheTables) {
    // Indexed by id - TELEM_GPS_LAT below, so the order must follow the ids from TELEM_GPS_LAT up
    // to and including TELEM_GPS_LAST.
    const char *gps[] = {"Latitude", "Longitude", "Altitude", "Speed", "Time", "Heading", "SatCount"};
    // The rows start right after each table's end: 10 follows the nine ZARO values and 24 the 23
    // FRSKY ones. Id 58 is the last DSM value and must mean nothing in the other two layouts.
    // FRSKY makes up a name from the number, while ZARO and DSM return an empty one.
    struct Row {
        Layout layout;
        unsigned id;
        const char *short_name, *long_name;
    } rows[] = {
        {ZARO, 0, "None", ""},
        {ZARO, 10, "", ""},
        {ZARO, 58, "", ""},
        {DSM, 0, "None", ""},
        {DSM, 200, "", ""},
        {FRSKY, 0, "None", ""},
        {FRSKY, 24, "FrST24", "FrST24"},
        {FRSKY, 58, "FrST58", "FrST58"},
        {FRSKY, 255, "FrST255", "FrST255"},
    };
    for (const Row &r : rows) {
        TELEMETRY_SetType(r.layout);
        SCOPED_TRACE("layout " + std::to_string(r.layout) + " id " + std::to_string(r.id));
        EXPECT_EQ(short_name(r.id), r.short_name);
        EXPECT_EQ(long_name(r.id), r.long_name);
        // A made-up name such as "FrST24" does not bring a format with it: without a table entry
        // the text is empty and the range is 0 to 0.
        EXPECT_EQ(text(r.id, 123), "");
        EXPECT_EQ(TELEMETRY_GetMinValue(r.id), 0);
        EXPECT_EQ(TELEMETRY_GetMaxValue(r.id), 0);
    }
    for (Layout layout : {ZARO, DSM, FRSKY}) {
        TELEMETRY_SetType(layout);
        for (unsigned id = TELEM_GPS_LAT; id <= TELEM_GPS_LAST; id++) {
            EXPECT_EQ(short_name(id), gps[id - TELEM_GPS_LAT]);
            // The readable GPS names exist only as short names. The long name falls back to the
            // same rule as an unknown id, which is the number form in FRSKY and an empty string
            // elsewhere.
            EXPECT_EQ(long_name(id), layout == FRSKY ? "FrST" + std::to_string(id) : "");
        }
    }
    // Ids past the record read as no reading and are never updated.
    memset(&Telemetry, 0xFF, sizeof Telemetry);
    // The record is filled with ones, so a false here can't come from a clear bit inside it; it
    // has to come from the check of the id. The setter is called first because it must refuse such
    // an id too, or it would write past the record.
    for (unsigned id : {96u, 1000u, 100000u}) {
        TELEMETRY_SetUpdated(id);
        EXPECT_FALSE(TELEMETRY_IsUpdated(id)) << id;
    }
    for (unsigned id : {0u, 66u, 96u, 254u, 100000u})
        EXPECT_EQ(TELEMETRY_GetValue(id), 0) << id;
}

TEST(TelemetryValues, LayoutCodeKeepsOtherCapabilityBits) {
    // 0x80 stands for a capability outside the two layout bits and has to survive each change
    // below.
    Telemetry.capabilities = 0x80;
    struct Row {
        // The row order matters, since each call starts from the bits the row before left: going
        // from DSM (0x81) to FRSKY (0x82) must clear bit 0 as well as set bit 1. The unknown code
        // 7 ends up as ZARO.
        int code;
        uint16_t caps;
        unsigned count;
    } rows[] = {{DSM, 0x81, 58}, {FRSKY, 0x82, 23}, {ZARO, 0x80, 9}, {7, 0x80, 9}};
    for (const Row &r : rows) {
        TELEMETRY_SetType(r.code);
        EXPECT_EQ(Telemetry.capabilities, r.caps) << r.code;
        EXPECT_EQ(TELEMETRY_Type(), r.code == 7 ? ZARO : r.code);
        EXPECT_EQ(TELEMETRY_GetNumTelemSrc(), r.count);
    }
}

// The reading rules: ZARO temperature bytes, DSM signed halves, the no-reading pattern, GPS fields.
TEST(TelemetryValues, ReadingRules) {
    // stored is the raw word in Telemetry.value and read is what TELEMETRY_GetValue makes of it.
    // Where only the low half counts, the upper bits are dropped first: 0x17FFF becomes 0x7FFF, no
    // reading, and 0x1FFF0 becomes 0xFFF0, which is -16. DSM_RPM has to keep the full word, as
    // 70000 does not fit in 16 bits.
    struct Row {
        Layout layout;
        unsigned id;
        int32_t stored, read;
    } rows[] = {
        {ZARO, TELEM_ZARO_TEMP1, 255, 0},       // no reading
        {ZARO, TELEM_ZARO_TEMP1, 45, 45},       // shown as 25 C
        {ZARO, TELEM_ZARO_TEMP2, 0x1FFF0, -16}, // signed 16-bit
        {ZARO, TELEM_ZARO_VOLT1, 0x1FFF0, 0x1FFF0},
        {FRSKY, TELEM_FRSKY_VOLT1, 0x7FFF, 0},
        {FRSKY, TELEM_FRSKY_RPM, 0xFFFF, 0},
        {FRSKY, TELEM_FRSKY_RPM, 0x17FFF, 0},
        {FRSKY, TELEM_FRSKY_RPM, 0x7FFE, 0x7FFE},
        {DSM, TELEM_DSM_TEMP, 0x0001FFF6, -10}, // low half, sign-extended
        {DSM, TELEM_DSM_VARIO_CLIMBRATE6, 0xFFFE, -2},
        {DSM, TELEM_DSM_GFORCE_ZMIN, 0x8000, -32768},
        {DSM, TELEM_DSM_RPM, 70000, 70000}, // full word
        {DSM, TELEM_DSM_ESC_RPM, 0x0001FFF6, 0x0001FFF6},
        {DSM, TELEM_DSM_FPCAP_CAPACITY, 0xFFFF, 0}, // -1 is the no-reading pattern
    };
    for (const Row &r : rows) {
        // Clearing comes before TELEMETRY_SetType because the layout is kept inside Telemetry; the
        // other way round would wipe the choice just made.
        memset(&Telemetry, 0, sizeof Telemetry);
        TELEMETRY_SetType(r.layout);
        Telemetry.value[r.id] = r.stored;
        EXPECT_EQ(TELEMETRY_GetValue(r.id), r.read) << "layout " << r.layout << " id " << r.id;
    }
    // The fields are filled by position: latitude, longitude, altitude, speed, time, heading,
    // satellite count. They all differ, so a read from the wrong field can't pass by chance.
    Telemetry.gps = {-163830000, 1, 2, 3, 4, 0xFFFF, 12};
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_LAT), -163830000);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_SPEED), 3);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_TIME), 4);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_HEADING), 0xFFFF); // unsigned 16-bit, a real heading field
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_GPS_SATCOUNT), 12);
}

// ---- alarms ---------------------------------------------------------------------------------------

uint32_t clock_ms;
// The clock the firmware sees. It moves only when a test changes clock_ms, so seconds of alarm
// timing take no real waiting and the times are exact.
uint32_t test_ms() { return clock_ms; }
// One started sound, with the clock time at which it started.
struct Tone {
    unsigned freq, volume, msec;
    uint32_t at;
};
std::vector<Tone> tones;
// Pitch and volume arrive in one call and the length in the next. snd_freq keeps its arguments
// here until snd_start joins them into one Tone.
unsigned pending_freq, pending_volume;
void snd_init() {}
void snd_freq(unsigned f, unsigned v) { pending_freq = f, pending_volume = v; }
// The callback is ignored, so a sound is recorded once, when it starts. This is enough because
// each alarm's tune has a single note.
void snd_start(unsigned ms, uint16_t (*)()) { tones.push_back({pending_freq, pending_volume, ms, clock_ms}); }
void snd_stop() {}
const HostSound sound = {snd_init, snd_freq, snd_start, snd_stop};
const HostFrontEnd front_end = front_end_with(test_ms, &sound);

// Alarm n's tune is one note of its own pitch.
constexpr const char *NOTES[] = {"c1", "d1", "e1", "f1", "g1", "a1"};
// The frequencies of NOTES in the same order. NOTE_HZ[a] therefore identifies the alarm with index
// a in the recorded tones.
constexpr unsigned NOTE_HZ[] = {523, 587, 659, 698, 784, 880};

// Drives the alarms with a fake clock and a recording sound device. A test sets alarms in Model,
// feeds values into Telemetry and lets run_until step the clock and call TELEMETRY_Alarm, then
// looks at tones and TELEMETRY_HasAlarm.
class TelemetryAlarm : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        HOST_Install(&front_end);
        // The process id keeps test processes running side by side out of each other's directory.
        dir = testing::TempDir() + "/telem_alarm_" + std::to_string(getpid());
        std::filesystem::create_directories(dir + "/media");
        // The working directory changes before the sound file is written, because its path is
        // relative to it.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::ofstream ini("media/sound.ini");
        // Sections count from 1 and alarm indexes from 0, so the alarm with index a plays the
        // section telem_alarm(a + 1).
        for (unsigned i = 0; i < 6; i++)
            ini << "[telem_alarm" << i + 1 << "]\n" << NOTES[i] << "=100\n";
        ini.close();
        Transmitter.volume = 10;
        // With Model zeroed every alarm watches id 0, which means unset. Telemetry is cleared
        // before the layout is selected because the layout is stored in it.
        memset(&Model, 0, sizeof Model);
        memset(&Telemetry, 0, sizeof Telemetry);
        TELEMETRY_SetType(DSM);
        clock_ms = 0;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The index a counts from 0. By default the alarm sounds when the value is greater than the
    // threshold, not when it is equal.
    static void set_alarm(unsigned a, unsigned id, int32_t threshold, bool at_or_below = false) {
        Model.telem_alarm[a] = static_cast<uint8_t>(id);
        Model.telem_alarm_val[a] = threshold;
        // A set bit in telem_alarm_above selects at-or-below, the opposite of what the name
        // suggests. The bit is only ever set here, so a test that turns an alarm back to the other
        // direction must clear it itself.
        if (at_or_below) Model.telem_alarm_above |= static_cast<uint8_t>(1u << a);
    }
    // A value arriving as a protocol writes it.
    static void feed(unsigned id, int32_t value) {
        // Both parts are needed: the value alone would still count as stale, since the alarms look
        // at the update bit too.
        Telemetry.value[id] = value;
        TELEMETRY_SetUpdated(id);
    }
    // Runs the 100 ms alarm step until `until` ms, calling `every` before each step.
    template <typename F> static void run_until(uint32_t until, F every) {
        // until is an absolute time, and the clock carries on from the call before: after
        // run_until(100), run_until(4500) makes the passes at 200 to 4500. The clock moves before
        // the value is fed and checked, so the first pass of a test is at 100, not at 0.
        while (clock_ms + 100 <= until) {
            clock_ms += 100;
            every();
            TELEMETRY_Alarm();
        }
    }
    // Feeds nothing, so values written earlier are left to age.
    static void run_until(uint32_t until) {
        run_until(until, [] {});
    }
    static std::vector<uint32_t> tone_times(unsigned freq) {
        std::vector<uint32_t> t;
        for (const Tone &x : tones)
            if (x.freq == freq) t.push_back(x.at);
        return t;
    }
};

// k steps 1, 2, ... 5, 0 on successive passes, so alarm k is first examined at pass k (k 1..5) or 6 (k 0).
TEST_F(TelemetryAlarm, AboveSoundsAtItsPassAndRepeatsEvery2s) {
    // Alarm 1 is the one that the very first pass looks at, so its first sound comes at 100 ms.
    set_alarm(1, TELEM_DSM_VOLT1, 500); // examined on passes 1, 7, 13, ...
    feed(TELEM_DSM_VOLT1, 501);
    run_until(100);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT1));
    // Feeding before each pass keeps the value fresh. The pass at 1900 is only 1800 ms after the
    // first sound and stays silent, so the repeat comes at 2500. The pass at 4300 is again 1800 ms
    // later, which is why no third sound falls within 4500.
    run_until(4500, [] { feed(TELEM_DSM_VOLT1, 501); });
    // Passes at 100, 700, ...; a sound at most every 2 s: 100, then the first pass at or after 2100.
    EXPECT_EQ(tone_times(NOTE_HZ[1]), (std::vector<uint32_t>{100, 2500}));
    ASSERT_FALSE(tones.empty());
    // The volume setting of 10 reaches the sound device as 100, ten times the setting.
    EXPECT_EQ(tones[0].volume, 100u);
    EXPECT_EQ(tones[0].msec, 100u);
    EXPECT_FALSE(monitor_shown()); // alarms 1 to 3 do not bring up the monitor
}

// The two directions split at the threshold itself: 500 against 500 is quiet for the default
// direction and sounds for at-or-below. The pair -5 and -4 checks that the comparison is signed.
TEST_F(TelemetryAlarm, DirectionAndThresholdEdges) {
    struct Row {
        bool at_or_below;
        int32_t threshold, value;
        bool sounds;
    } rows[] = {
        {false, 500, 500, false}, {false, 500, 501, true}, {false, -5, -4, true},
        {true, 500, 500, true},   {true, 500, 501, false}, {true, 500, 100, true},
    };
    // Each row runs 2.4 s, past the 2 s sound limit of the row before.
    for (const Row &r : rows) {
        tones.clear();
        // Needed because set_alarm never clears the direction bit.
        Model.telem_alarm_above = 0;
        set_alarm(2, TELEM_DSM_TEMP, r.threshold, r.at_or_below);
        // The end is counted from the current clock, as time runs on from row to row. 2400 ms are
        // 24 passes, so alarm 2 is examined four times.
        run_until(clock_ms + 2400, [&r] { feed(TELEM_DSM_TEMP, r.value); });
        EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DSM_TEMP), r.sounds)
            << r.at_or_below << " " << r.threshold << " " << r.value;
        EXPECT_EQ(tone_times(NOTE_HZ[2]).empty(), !r.sounds);
        TELEMETRY_ResetAlarm(2);
    }
}

TEST_F(TelemetryAlarm, StopsWhenTheValueStopsArriving) {
    // Alarm 0 comes last in the round of six, so 600 ms is the earliest time at which it can be
    // raised.
    set_alarm(0, TELEM_DSM_RPM, 1000);
    feed(TELEM_DSM_RPM, 5000); // written once, before the first latch at 100 ms
    run_until(600);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_RPM));
    // The latch at 100 keeps the bit until the next one at 5100; alarm 0 is examined every 600 ms
    // (600, 1200, ...), so the first check that finds it stale is at 5400.
    run_until(5300);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_RPM));
    run_until(5400);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DSM_RPM));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_DSM_RPM));
    // Only RPM was ever fed, so once it has gone stale the question whether anything at all is
    // updated must be answered with no as well.
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ANY));
}

TEST_F(TelemetryAlarm, SeveralAlarmsShareOneSoundPer2s) {
    // Each alarm watches an id of its own and is over its threshold all the time, so only the
    // shared limit holds a sound back.
    for (unsigned a = 0; a < 6; a++)
        set_alarm(a, TELEM_DSM_FADESA + a, 10);
    run_until(6000, [] {
        for (unsigned a = 0; a < 6; a++)
            feed(TELEM_DSM_FADESA + a, 20);
    });
    // The sounds fall at 100, 2100 and 4100. These are passes 1, 21 and 41, which examine the
    // alarms with index 1, 3 and 5, so the limit lets different alarms take turns.
    ASSERT_GE(tones.size(), 3u);
    for (size_t i = 1; i < tones.size(); i++)
        EXPECT_GE(tones[i].at - tones[i - 1].at, 2000u);
    EXPECT_EQ(tones[0].at, 100u);
    EXPECT_EQ(tones[0].freq, NOTE_HZ[1]); // the first alarm examined
    // Alarms 4 to 6 watching ids up to the layout code + 9 bring up the monitor when they sound.
    EXPECT_TRUE(monitor_shown());
}

TEST_F(TelemetryAlarm, MonitorOnlyForAlarms4To6OnLowIds) {
    // The alarm column is an index from 0, so 3 and 5 are alarms 4 and 6. The DSM layout code is
    // 2, which makes 11 the highest id that brings up the page; 12 is just past it. The last row
    // has a low enough id but an alarm that is too low.
    struct Row {
        unsigned alarm, id;
        bool page;
    } rows[] = {{3, 11, true}, {5, 11, true}, {3, 12, false}, {2, 5, false}};
    for (const Row &r : rows) {
        // The monitor stays up once shown, so without this the page from one row would count for
        // the next.
        leave_monitor();
        tones.clear();
        set_alarm(r.alarm, r.id, 0);
        run_until(clock_ms + 2400, [&r] { feed(r.id, 5); });
        EXPECT_FALSE(tones.empty());
        EXPECT_EQ(monitor_shown(), r.page) << r.alarm << " " << r.id;
        // The alarm is unset before the next row. Its id can still count as updated for some
        // seconds, so it could otherwise sound and use up the shared 2 s limit.
        Model.telem_alarm[r.alarm] = 0;
        TELEMETRY_ResetAlarm(r.alarm);
    }
}

TEST_F(TelemetryAlarm, MutingHoldsUntilTheValueClimbsAFurtherThreshold) {
    set_alarm(1, TELEM_DSM_VOLT2, 100);
    // Captured by reference, so assigning value between runs changes what the next passes are fed.
    int32_t value = 150;
    auto feed_value = [&value] { feed(TELEM_DSM_VOLT2, value); };
    run_until(100, feed_value);
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT2));
    // The current reading of 150 becomes an offset, after which value - 150 is compared with 100:
    // 240 gives 90 and stays quiet, 251 gives 101 and sounds.
    TELEMETRY_MuteAlarm();
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT2));
    tones.clear();
    value = 240; // 90 above the muted reading: quiet
    // Runs well past the 2 s limit after the first sound, so the silence is due to the muting and
    // not to that limit.
    run_until(3000, feed_value);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT2));
    EXPECT_TRUE(tones.empty());
    value = 251; // 101 above it: sounds again
    run_until(3600, feed_value);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT2));
    EXPECT_EQ(tone_times(NOTE_HZ[1]).size(), 1u);
    // Reset clears the offset: the original threshold holds again.
    TELEMETRY_ResetAlarm(1);
    // Chosen between the original threshold of 100 and the muted limit of 250, so it can only
    // raise the alarm once the offset is gone.
    value = 120;
    run_until(4200, feed_value);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT2));
}

TEST_F(TelemetryAlarm, MutingAnAtOrBelowAlarmOffsetsBy256) {
    set_alarm(1, TELEM_DSM_VOLT2, 100, true);
    int32_t value = 50;
    auto feed_value = [&value] { feed(TELEM_DSM_VOLT2, value); };
    run_until(100, feed_value);
    ASSERT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT2));
    TELEMETRY_MuteAlarm(); // offset 50 - 256 = -206: compares value + 206 <= 100
    // Two more examinations, at 700 and 1300. The unchanged 50 now counts as 50 + 206 = 256, which
    // is above 100, so the alarm is quiet.
    run_until(1300, feed_value);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT2));
    // Exactly on the edge: -106 + 206 = 100, and at-or-below includes the threshold.
    value = -106;
    run_until(1900, feed_value);
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT2));
}

TEST_F(TelemetryAlarm, UnsetAlarmsNeverSound) {
    memset(Telemetry.updated, 0xFF, sizeof Telemetry.updated); // even with id 0 marked updated
    // The reading of id 0 is 0, which is above -1000, so only the rule that id 0 means unset keeps
    // this alarm quiet.
    Model.telem_alarm_val[0] = -1000;
    // The bits are set again before each pass, because a latch takes them away.
    run_until(3000, [] { memset(Telemetry.updated, 0xFF, sizeof Telemetry.updated); });
    EXPECT_TRUE(tones.empty());
    EXPECT_FALSE(TELEMETRY_HasAlarm(0));
}

// With telemetry switched off in the protocol's options, nothing is checked or latched.
TEST_F(TelemetryAlarm, TelemetryOffDoesNothing) {
    Model.protocol = PROTOCOL_DSM2;
    Transmitter.module_enable[MODULE_CYRF6936].port = 1; // the module is fitted
    // Off runs first, so an alarm raised by the other run can't still be standing when the off
    // case is checked.
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        tones.clear();
        // The option is written before PROTOCOL_Load, and the check of the telemetry state below
        // confirms that it took effect before any alarm is tried.
        Model.proto_opts[0] = static_cast<int16_t>(on); // "Telemetry" Off / On
        PROTOCOL_Load(1);
        ASSERT_EQ(PROTOCOL_GetTelemetryState(), on ? PROTO_TELEM_ON : PROTO_TELEM_OFF);
        set_alarm(0, TELEM_DSM_VOLT1, 10);
        feed(TELEM_DSM_VOLT1, 100);
        // Six passes examine each alarm once wherever the round stands, so alarm 0 is reached
        // exactly once and gives a single sound.
        run_until(clock_ms + 600);
        EXPECT_EQ(TELEMETRY_HasAlarm(TELEM_DSM_VOLT1), on == 1);
        EXPECT_EQ(tones.size(), on ? 1u : 0u);
        // Unlatched, the update bit stays in the current window.
        EXPECT_EQ(Telemetry.updated[0] != 0, on == 0);
    }
}

// The reset has a beep of its own, at a pitch none of the alarm notes uses. Its volume follows the
// setting by the same factor of ten, 7 giving 70.
TEST_F(TelemetryAlarm, ResetValuesBeeps) {
    Transmitter.volume = 7;
    TELEMETRY_ResetValues();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].freq, 3951u);
    EXPECT_EQ(tones[0].volume, 70u);
    EXPECT_EQ(tones[0].msec, 100u);
}

// TELEMETRY_HasAlarm answers for an id, not for an alarm. Here alarm 2 really sounds on RPM, yet
// the answer is false because alarm 1 watches the same id, comes first and is below its threshold.
TEST_F(TelemetryAlarm, HasAlarmLooksAtTheFirstAlarmOnTheId) {
    set_alarm(1, TELEM_DSM_RPM, 100000); // quiet
    set_alarm(2, TELEM_DSM_RPM, 10);     // would sound
    run_until(1200, [] { feed(TELEM_DSM_RPM, 500); });
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DSM_RPM));
    EXPECT_FALSE(tone_times(NOTE_HZ[2]).empty());
}

} // namespace
