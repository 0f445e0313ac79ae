// The protocol module family: one table row per protocol id with everything a module answers the
// manager (its name, command function, radio module, channel map, channel counts, binding, id,
// telemetry and option list), and the frame that answers those queries from the row. A module's
// command function handles its own start, bind and stop and passes every other command here, so a
// module only adds its radio sequence.
#pragma once
#include <cstdint>

#include "protocol/protocol.h"
#include "protocol/spi/spi.h"

// Channel maps: the transmitter inputs a protocol expects on output channels 1 to 5 (aileron 1,
// elevator 2, throttle 3, rudder 4, and 8 for the gear function).
inline constexpr uint8_t EATRG[5] = {2, 1, 3, 4, 8};
inline constexpr uint8_t TAERG[5] = {3, 1, 2, 4, 8};
inline constexpr uint8_t AETRG[5] = {1, 2, 3, 4, 8};
// Command functions, one per module (several ids may share one and read Model.protocol).
intptr_t ZARO_Cmds(ProtoCmds cmd);
intptr_t ZR2x01_Cmds(ProtoCmds cmd);
intptr_t DSM2_Cmds(ProtoCmds cmd);
intptr_t J6PRO_Cmds(ProtoCmds cmd);
intptr_t WFLY_Cmds(ProtoCmds cmd);
intptr_t FLYSKY_Cmds(ProtoCmds cmd);
intptr_t AFHDS2A_Cmds(ProtoCmds cmd);
intptr_t HUBSAN_Cmds(ProtoCmds cmd);
intptr_t JOYSWAY_Cmds(ProtoCmds cmd);
intptr_t BUGS3_Cmds(ProtoCmds cmd);
intptr_t FRSKY2WAY_Cmds(ProtoCmds cmd);
intptr_t FRSKY1WAY_Cmds(ProtoCmds cmd);
intptr_t FRSKYX_Cmds(ProtoCmds cmd);
intptr_t SKYARTEC_Cmds(ProtoCmds cmd);
intptr_t SFHSS_Cmds(ProtoCmds cmd);
intptr_t Corona_Cmds(ProtoCmds cmd);
intptr_t Hitec_Cmds(ProtoCmds cmd);
intptr_t E010_Cmds(ProtoCmds cmd);
intptr_t V202_Cmds(ProtoCmds cmd);
intptr_t SLT_Cmds(ProtoCmds cmd);
intptr_t HiSky_Cmds(ProtoCmds cmd);
intptr_t YD717_Cmds(ProtoCmds cmd);
intptr_t SYMAX_Cmds(ProtoCmds cmd);
intptr_t CFlie_Cmds(ProtoCmds cmd);
intptr_t H377_Cmds(ProtoCmds cmd);
intptr_t HM830_Cmds(ProtoCmds cmd);
intptr_t KN_Cmds(ProtoCmds cmd);
intptr_t ESKY150_Cmds(ProtoCmds cmd);
intptr_t ESKY_Cmds(ProtoCmds cmd);
intptr_t BlueFly_Cmds(ProtoCmds cmd);
intptr_t CX10_Cmds(ProtoCmds cmd);
intptr_t CG023_Cmds(ProtoCmds cmd);
intptr_t HonTai_Cmds(ProtoCmds cmd);
intptr_t FY326_Cmds(ProtoCmds cmd);
intptr_t Bayang_Cmds(ProtoCmds cmd);
intptr_t H8_3D_Cmds(ProtoCmds cmd);
intptr_t MJXq_Cmds(ProtoCmds cmd);
intptr_t MT99XX_Cmds(ProtoCmds cmd);
intptr_t ASSAN_Cmds(ProtoCmds cmd);
intptr_t FQ777_Cmds(ProtoCmds cmd);
intptr_t INAV_Cmds(ProtoCmds cmd);
intptr_t Q303_Cmds(ProtoCmds cmd);
intptr_t GW008_Cmds(ProtoCmds cmd);
intptr_t DM002_Cmds(ProtoCmds cmd);
intptr_t BUGS3MINI_Cmds(ProtoCmds cmd);
intptr_t E012_Cmds(ProtoCmds cmd);
intptr_t E015_Cmds(ProtoCmds cmd);
intptr_t NCC1701_Cmds(ProtoCmds cmd);
intptr_t V911S_Cmds(ProtoCmds cmd);
intptr_t GD00X_Cmds(ProtoCmds cmd);
intptr_t LOLI_Cmds(ProtoCmds cmd);
intptr_t E016H_Cmds(ProtoCmds cmd);
intptr_t V761_Cmds(ProtoCmds cmd);
intptr_t PPMOUT_Cmds(ProtoCmds cmd);
intptr_t USBHID_Cmds(ProtoCmds cmd);
// The radio test: in no table row, run by pointing PROTO_Cmds at it.
intptr_t TESTRF_Cmds(ProtoCmds cmd);

namespace protocol_modules {

// When a module binds by itself at start (PCMD_AUTOBIND_QUERY).
enum class AutoBind : uint8_t {
    NEVER,
    ALWAYS,
    NO_FIXED_ID, // when the model's fixed_id is 0
    OPTION,      // when option `slot` holds `value`
};
// PCMD_CURRENT_ID.
enum class IdAnswer : uint8_t {
    NONE,   // 0
    FIXED,  // the model's fixed_id
    IN_USE, // the id the module derived (a running module answers itself; else fixed_id)
};
// PCMD_TELEMETRY_STATE.
enum class Telem : uint8_t {
    UNSUPPORTED,   // -1
    ALWAYS_ON,     // 1
    WHEN_OPTION,   // 1 when option `slot` holds `value`, else 0
    UNLESS_OPTION, // 0 when option `slot` holds `value`, else 1
};
// PCMD_DEINIT and PCMD_MODULE_RESET.
enum class Reset : uint8_t {
    CHIP,       // stop the timer, reset the chip: 1 it answered, -1 not
    NONE,       // neither is handled: 0 (the probe passes the module over)
    NRF_CONFIG, // PCMD_DEINIT only, by writing 0 to the NRF24L01's CONFIG register
};
// What a module passes to PROTOCOL_SetBindState when binding starts.
enum : uint32_t {
    BIND_NOT_REPORTED = 0,        // the module does not report binding
    BIND_UNTIL_DONE = 0xFFFFFFFF, // until the module ends it
    BIND_COMPUTED = 0xFFFFFFFE,   // bind packet count times their period
    BIND_COMPUTED_OR_DONE = 0xFFFFFFFD,
    BIND_5000_OR_10000 = 0xFFFFFFFC, // by the module's format
};

struct OptionRule {
    uint8_t slot;
    uint8_t value;
};
// An option whose stored value, when 0 or outside its range, is replaced by `value`.
struct OptionDefault {
    int8_t slot; // -1: none
    int16_t value;
};

struct Row {
    const char *name;
    ProtoCmdFunc cmds;
    uint8_t module; // ModuleIndex
    const uint8_t *map;
    uint8_t num_channels, default_channels;
    uint8_t num_channels_alt; // PCMD_NUM_CHANNELS when option alt_channels holds its value (0: none)
    OptionRule alt_channels;
    AutoBind autobind;
    OptionRule autobind_option;
    uint32_t bind_time;
    IdAnswer id;
    Telem telemetry;
    OptionRule telemetry_option;
    uint8_t telemetry_type; // TelemetryLayout
    Reset reset;
    const char *const *options;
    OptionDefault option_default;
};

// ---- option lists ----
inline constexpr const char *ZARO_OPTS[] = {"Telemetry", "On", "X350", "Off", "", ""};
inline constexpr const char *ZR2601_OPTS[] = {"Chan mode", "5+1",    "Heli",     "6+1", "",
                                              "COL Inv",   "Normal", "Inverted", "",    "COL Limit",
                                              "-100",      "100",    "",         ""};
inline constexpr const char *DSM_OPTS[] = {"Telemetry",    "Off", "On",        "",    "OrangeRx", "No",
                                           "Yes",          "",    "HighSpeed", "Off", "On",       "",
                                           "F.Log filter", "Off", "On",        "",    ""};
inline constexpr const char *WFLY_OPTS[] = {"Freq-Fine", "-300", "300", "655361", "", ""};
inline constexpr const char *FLYSKY_OPTS[] = {"WLToys ext.", "Off",  "V9x9", "V6x6",   "V912", "CX20", "",
                                              "Freq Tune",   "-300", "300",  "655361", "",     ""};
inline constexpr const char *AFHDS2A_OPTS[] = {
    "Outputs",   "PWM/IBUS", "PPM/IBUS", "PWM/SBUS",   "PPM/SBUS", "",      "Servo Hz", "50",
    "400",       "5",        "",         "LQI output", "None",     "Ch5",   "Ch6",      "Ch7",
    "Ch8",       "Ch9",      "Ch10",     "Ch11",       "Ch12",     "Ch13",  "Ch14",     "",
    "Freq Tune", "-300",     "300",      "655361",     "",         "RX ID", "-32768",   "32767",
    "1",         "",         "RX ID2",   "-32768",     "32767",    "1",     "",         ""};
inline constexpr const char *HUBSAN_OPTS[] = {
    "Format",    "H107", "H301", "H501", "",          "vTX MHz", "5645", "5945",   "5", "",
    "Telemetry", "On",   "Off",  "",     "Freq Tune", "-300",    "300",  "655361", "",  ""};
inline constexpr const char *FREQ_TUNE_OPTS[] = {"Freq Tune", "-300", "300", "655361", "", ""};
inline constexpr const char *FRSKY_OPTS[] = {
    "Telemetry",   "On",   "Off",      "", "Freq-Fine", "-127", "127", "",
    "Freq-Coarse", "-127", "127",      "", "AD2GAIN",   "1",    "255", "",
    "RSSIChan",    "None", "LastChan", "", ""};
inline constexpr const char *FINE_COARSE_OPTS[] = {"Freq-Fine", "-127", "127", "", "Freq-Coarse",
                                                   "-127",      "127",  "",    ""};
inline constexpr const char *FRSKYX_OPTS[] = {"Failsafe", "Hold", "NoPulse",  "RX",  "",          "AD2GAIN",
                                              "0",        "2000", "655361",   "",    "Freq-Fine", "-127",
                                              "127",      "",     "Format",   "FCC", "EU",        "",
                                              "RSSIChan", "None", "LastChan", "",    ""};
inline constexpr const char *CORONA_OPTS[] = {"Format",    "V1",   "V2",  "FDV3", "",
                                              "Freq-Fine", "-127", "127", "",     ""};
inline constexpr const char *HITEC_OPTS[] = {"Format", "OPTIMA", "MINIMA", "", "Freq-Fine",
                                             "-127",   "127",    "",       ""};
inline constexpr const char *E010_OPTS[] = {"Format", "E010", "Phoenix", "", "Freq-Fine",
                                            "-127",   "127",  "",        ""};
inline constexpr const char *V202_OPTS[] = {"Format", "V202",    "JXD-506", "",    "Re-bind", "No", "Yes",
                                            "",       "250kbps", "No",      "Yes", "",        ""};
inline constexpr const char *SLT_OPTS[] = {"Format", "V1", "V2", "Q100", "Q200", "MR100", "", ""};
inline constexpr const char *HISKY_OPTS[] = {"Format", "Default", "HK310 3Ch", "", ""};
inline constexpr const char *YD717_OPTS[] = {"Format", "YD717",     "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4",
                                             "",       "USE A.ACK", "Yes",      "No",     "",       ""};
inline constexpr const char *SYMAX_OPTS[] = {"SymaX5C", "Off", "On", "", ""};
inline constexpr const char *CFLIE_OPTS[] = {"Telemetry", "Off",  "ACKPKT", "CRTPLOG", "",
                                             "CRTP Mode", "RPYT", "CPPM",   "",        ""};
inline constexpr const char *KN_OPTS[] = {"Re-bind", "No",  "Yes",    "",       "1Mbps",  "No",
                                          "Yes",     "",    "Format", "WLToys", "Feilun", "",
                                          "DynTrim", "Off", "On",     "",       ""};
inline constexpr const char *REBIND_OPTS[] = {"Re-bind", "No", "Yes", "", ""};
inline constexpr const char *CX10_OPTS[] = {"Format",   "Green",   "Blue-A", "DM007", "Q282", "JC3015-1",
                                            "JC3015-2", "MK33041", "Q242",   "",      ""};
inline constexpr const char *CG023_OPTS[] = {"Format", "CG023", "YD-829", "", "Dyn Trims",
                                             "Off",    "On",    "",       ""};
inline constexpr const char *HONTAI_OPTS[] = {"Format", "Hontai", "JJRCX1", "FQ777-951", "", ""};
inline constexpr const char *FY326_OPTS[] = {"Format", "FY326", "FY319", "", "Expert", "On", "Off", "", ""};
inline constexpr const char *BAYANG_OPTS[] = {
    "Telemetry", "Off",    "On", "",           "Format", "regular", "X16-AH", "IRDRONE",
    "DHD D4",    "H8S 3D", "",   "Analog Aux", "Off",    "On",      "",       ""};
inline constexpr const char *H8_3D_OPTS[] = {"Format", "H8 3D", "H20H", "H20 Mini", "H30 Mini", "", ""};
inline constexpr const char *MJXQ_OPTS[] = {"Format", "WLH08", "X600",    "X800", "H26D",
                                            "H26WH",  "E010",  "Phoenix", "",     ""};
inline constexpr const char *MT99XX_OPTS[] = {"Format", "MT9916", "H7", "YZ i6S", "LS114", "FY805", "", ""};
inline constexpr const char *FQ777_OPTS[] = {"Format", "124 SSV", "", ""};
inline constexpr const char *INAV_OPTS[] = {"Telemetry", "On",    "Off", "", "RxTx Addr1",
                                            "-32768",    "32767", "1",   "", "RxTx Addr2",
                                            "-32768",    "32767", "1",   "", ""};
inline constexpr const char *Q303_OPTS[] = {"Format", "Q303", "CX35", "CX10D", "CX10WD", "", ""};
inline constexpr const char *BUGS3MINI_OPTS[] = {"Format", "Bugs3 Mini", "Bugs 3H", "", "RX Id",
                                                 "-32768", "32767",      "1",       "", ""};
inline constexpr const char *LOLI_OPTS[] = {
    "Chan 1", "Servo",  "SW",    "PWM",    "PPM",    "",       "Chan 2", "Servo", "SW",     "PWM",
    "",       "Chan 3", "Servo", "SW",     "",       "Chan 4", "Servo",  "SW",    "",       "Chan 5",
    "Servo",  "SW",     "SBUS",  "",       "Chan 6", "Servo",  "SW",     "",      "Chan 7", "Servo",
    "SW",     "PWM",    "",      "Chan 8", "Servo",  "SW",     "",       ""};
inline constexpr const char *PPM_OPTS[] = {
    "Center PW", "1000",       "1800",  "3276810",  "",         "Delta PW", "100",
    "700",       "3276810",    "",      "Notch PW", "100",      "500",      "3276810",
    "",          "Frame Size", "10000", "30000",    "32768100", "",         ""};
inline constexpr const char *TESTRF_OPTS[] = {
    "Radio",      "CYRF6936", "A7105", "CC2500", "NRF24L01", "",  "Tx Power", "0", "7", "",
    "RF Channel", "1",        "85",    "",       "Rate(ms)", "5", "50",       "",  ""};

constexpr OptionRule NO_RULE = {0, 0};
constexpr OptionDefault NO_DEFAULT = {-1, 0};

constexpr uint8_t CYRF = MODULE_CYRF6936, A7105 = MODULE_A7105, CC2500 = MODULE_CC2500, NRF = MODULE_NRF24L01,
                  NONE = MODULE_NONE;
using enum AutoBind;
using enum Telem;

// A row of the common shape: answers fixed_id as its id and resets its chip.
constexpr Row row(unsigned id, ProtoCmdFunc cmds, uint8_t module, const uint8_t *map, uint8_t channels,
                  uint8_t default_channels, AutoBind autobind, uint32_t bind_time,
                  const char *const *options = nullptr) {
    return Row{ProtocolNames[id],
               cmds,
               module,
               map,
               channels,
               default_channels,
               0,
               NO_RULE,
               autobind,
               NO_RULE,
               bind_time,
               IdAnswer::FIXED,
               UNSUPPORTED,
               NO_RULE,
               0,
               Reset::CHIP,
               options,
               NO_DEFAULT};
}
constexpr Row with_id(Row r, IdAnswer id) {
    r.id = id;
    return r;
}
constexpr Row with_telemetry(Row r, Telem telem, uint8_t type, OptionRule option = NO_RULE) {
    r.telemetry = telem;
    r.telemetry_type = type;
    r.telemetry_option = option;
    return r;
}
constexpr Row with_autobind_option(Row r, OptionRule option) {
    r.autobind = OPTION;
    r.autobind_option = option;
    return r;
}
constexpr Row with_reset(Row r, Reset reset) {
    r.reset = reset;
    return r;
}
constexpr Row with_default(Row r, OptionDefault d) {
    r.option_default = d;
    return r;
}
constexpr Row with_alt_channels(Row r, uint8_t channels, OptionRule option) {
    r.num_channels_alt = channels;
    r.alt_channels = option;
    return r;
}

// The table: one row per protocol id. Ids 57 and 58 are the PPM output and the USB joystick.
inline constexpr Row TABLE[PROTOCOL_COUNT] = {
    row(0, nullptr, NONE, nullptr, 16, 16, NEVER, BIND_NOT_REPORTED),
    with_telemetry(
        with_id(row(1, ZARO_Cmds, CYRF, EATRG, 12, 8, NO_FIXED_ID, 12000, ZARO_OPTS), IdAnswer::IN_USE),
        UNLESS_OPTION, TELEM_ZARO, {0, 2}),
    with_reset(with_id(row(2, ZR2x01_Cmds, CYRF, EATRG, 8, 8, NO_FIXED_ID, 8344), IdAnswer::NONE),
               Reset::NONE),
    with_reset(with_id(row(3, ZR2x01_Cmds, CYRF, EATRG, 7, 6, ALWAYS, 8344, ZR2601_OPTS), IdAnswer::NONE),
               Reset::NONE),
    with_reset(with_id(row(4, ZR2x01_Cmds, CYRF, EATRG, 4, 4, ALWAYS, 8344), IdAnswer::NONE), Reset::NONE),
    with_telemetry(row(5, DSM2_Cmds, CYRF, TAERG, 12, 7, NEVER, 2000, DSM_OPTS), WHEN_OPTION, TELEM_DSM,
                   {0, 1}),
    with_telemetry(row(6, DSM2_Cmds, CYRF, TAERG, 12, 7, NEVER, 2000, DSM_OPTS), WHEN_OPTION, TELEM_DSM,
                   {0, 1}),
    with_id(row(7, J6PRO_Cmds, CYRF, AETRG, 12, 6, NEVER, BIND_UNTIL_DONE), IdAnswer::NONE),
    row(8, WFLY_Cmds, CYRF, AETRG, 9, 9, NEVER, 1500000, WFLY_OPTS),
    with_id(row(9, FLYSKY_Cmds, A7105, AETRG, 12, 8, NO_FIXED_ID, BIND_COMPUTED, FLYSKY_OPTS),
            IdAnswer::IN_USE),
    with_default(
        with_telemetry(row(10, AFHDS2A_Cmds, A7105, AETRG, 14, 8, NEVER, BIND_UNTIL_DONE, AFHDS2A_OPTS),
                       ALWAYS_ON, TELEM_FRSKY),
        {1, 50}),
    with_default(with_telemetry(with_autobind_option(with_id(row(11, HUBSAN_Cmds, A7105, AETRG, 13, 13, NEVER,
                                                                 BIND_UNTIL_DONE, HUBSAN_OPTS),
                                                             IdAnswer::NONE),
                                                     {0, 0}),
                                WHEN_OPTION, TELEM_ZARO, {2, 0}),
                 {1, 5885}),
    row(12, JOYSWAY_Cmds, A7105, AETRG, 4, 4, ALWAYS, BIND_NOT_REPORTED, FREQ_TUNE_OPTS),
    with_telemetry(with_id(row(13, BUGS3_Cmds, A7105, AETRG, 10, 10, NEVER, BIND_UNTIL_DONE, FREQ_TUNE_OPTS),
                           IdAnswer::NONE),
                   ALWAYS_ON, TELEM_FRSKY),
    with_telemetry(row(14, FRSKY2WAY_Cmds, CC2500, AETRG, 8, 8, NEVER, BIND_UNTIL_DONE, FRSKY_OPTS),
                   WHEN_OPTION, TELEM_FRSKY, {0, 0}),
    row(15, FRSKY1WAY_Cmds, CC2500, AETRG, 8, 8, NEVER, BIND_UNTIL_DONE, FINE_COARSE_OPTS),
    with_default(
        with_telemetry(row(16, FRSKYX_Cmds, CC2500, AETRG, 16, 8, NEVER, BIND_UNTIL_DONE, FRSKYX_OPTS),
                       ALWAYS_ON, TELEM_FRSKY),
        {1, 100}),
    row(17, SKYARTEC_Cmds, CC2500, AETRG, 7, 7, NEVER, BIND_NOT_REPORTED),
    row(18, SFHSS_Cmds, CC2500, AETRG, 8, 8, ALWAYS, BIND_NOT_REPORTED, FINE_COARSE_OPTS),
    row(19, Corona_Cmds, CC2500, AETRG, 8, 8, NEVER, BIND_5000_OR_10000, CORONA_OPTS),
    with_telemetry(row(20, Hitec_Cmds, CC2500, AETRG, 8, 8, NEVER, BIND_UNTIL_DONE, HITEC_OPTS), ALWAYS_ON,
                   TELEM_FRSKY),
    row(21, E010_Cmds, CC2500, AETRG, 8, 8, ALWAYS, 3, E010_OPTS),
    with_autobind_option(row(22, V202_Cmds, NRF, AETRG, 12, 6, NEVER, 20, V202_OPTS), {1, 1}),
    row(23, SLT_Cmds, NRF, AETRG, 13, 13, ALWAYS, BIND_NOT_REPORTED, SLT_OPTS),
    row(24, HiSky_Cmds, NRF, AETRG, 7, 6, NEVER, 8000, HISKY_OPTS),
    row(25, YD717_Cmds, NRF, AETRG, 9, 5, ALWAYS, BIND_UNTIL_DONE, YD717_OPTS),
    row(26, SYMAX_Cmds, NRF, AETRG, 9, 6, ALWAYS, 17, SYMAX_OPTS),
    with_reset(with_telemetry(
                   with_alt_channels(
                       row(27, CFlie_Cmds, NRF, AETRG, 5, 5, NEVER, BIND_UNTIL_DONE, CFLIE_OPTS), 12, {1, 1}),
                   UNLESS_OPTION, TELEM_DSM, {0, 0}),
               Reset::NRF_CONFIG),
    row(28, H377_Cmds, NRF, AETRG, 6, 6, NEVER, 8000),
    row(29, HM830_Cmds, NRF, TAERG, 5, 5, ALWAYS, BIND_UNTIL_DONE),
    with_autobind_option(row(30, KN_Cmds, NRF, TAERG, 11, 11, NEVER, BIND_COMPUTED, KN_OPTS), {0, 1}),
    with_autobind_option(row(31, ESKY150_Cmds, NRF, TAERG, 7, 4, NEVER, 10, REBIND_OPTS), {0, 1}),
    with_reset(row(32, ESKY_Cmds, NRF, AETRG, 6, 6, NEVER, 3333), Reset::NONE),
    row(33, BlueFly_Cmds, NRF, AETRG, 6, 6, NEVER, 8000),
    row(34, CX10_Cmds, NRF, AETRG, 12, 5, ALWAYS, BIND_COMPUTED_OR_DONE, CX10_OPTS),
    row(35, CG023_Cmds, NRF, AETRG, 9, 9, ALWAYS, BIND_COMPUTED, CG023_OPTS),
    row(36, HonTai_Cmds, NRF, AETRG, 11, 11, ALWAYS, BIND_COMPUTED, HONTAI_OPTS),
    row(37, FY326_Cmds, NRF, AETRG, 11, 11, ALWAYS, BIND_UNTIL_DONE, FY326_OPTS),
    with_telemetry(row(38, Bayang_Cmds, NRF, AETRG, 14, 14, ALWAYS, 4, BAYANG_OPTS), WHEN_OPTION, TELEM_DSM,
                   {0, 1}),
    row(39, H8_3D_Cmds, NRF, AETRG, 11, 11, ALWAYS, 18, H8_3D_OPTS),
    row(40, MJXq_Cmds, NRF, AETRG, 12, 12, ALWAYS, 3, MJXQ_OPTS),
    row(41, MT99XX_Cmds, NRF, AETRG, 9, 9, ALWAYS, BIND_COMPUTED, MT99XX_OPTS),
    row(42, ASSAN_Cmds, NRF, AETRG, 8, 8, NEVER, BIND_UNTIL_DONE),
    row(43, FQ777_Cmds, NRF, AETRG, 10, 10, ALWAYS, 40, FQ777_OPTS),
    with_telemetry(with_id(row(44, INAV_Cmds, NRF, AETRG, 16, 16, ALWAYS, 17, INAV_OPTS), IdAnswer::NONE),
                   WHEN_OPTION, TELEM_DSM, {0, 0}),
    row(45, Q303_Cmds, NRF, AETRG, 11, 11, ALWAYS, BIND_COMPUTED, Q303_OPTS),
    row(46, GW008_Cmds, NRF, AETRG, 6, 6, ALWAYS, BIND_UNTIL_DONE),
    row(47, DM002_Cmds, NRF, AETRG, 10, 10, ALWAYS, BIND_NOT_REPORTED),
    with_telemetry(row(48, BUGS3MINI_Cmds, NRF, AETRG, 10, 10, NEVER, BIND_UNTIL_DONE, BUGS3MINI_OPTS),
                   ALWAYS_ON, TELEM_FRSKY),
    row(49, E012_Cmds, NRF, AETRG, 10, 10, ALWAYS, 18),
    row(50, E015_Cmds, NRF, AETRG, 10, 10, ALWAYS, 18),
    with_telemetry(row(51, NCC1701_Cmds, NRF, AETRG, 5, 5, ALWAYS, BIND_UNTIL_DONE), ALWAYS_ON, TELEM_FRSKY),
    row(52, V911S_Cmds, NRF, AETRG, 5, 5, NEVER, 22),
    row(53, GD00X_Cmds, NRF, AETRG, 5, 5, ALWAYS, 2),
    with_telemetry(row(54, LOLI_Cmds, NRF, AETRG, 8, 8, NEVER, BIND_UNTIL_DONE, LOLI_OPTS), ALWAYS_ON,
                   TELEM_FRSKY),
    row(55, E016H_Cmds, NRF, AETRG, 8, 8, ALWAYS, 16),
    row(56, V761_Cmds, NRF, AETRG, 5, 5, ALWAYS, 28),
    with_reset(with_id(row(57, PPMOUT_Cmds, NONE, nullptr, 16, 6, ALWAYS, BIND_NOT_REPORTED, PPM_OPTS),
                       IdAnswer::NONE),
               Reset::NONE),
    with_reset(with_id(row(58, USBHID_Cmds, NONE, nullptr, 12, 6, ALWAYS, BIND_NOT_REPORTED), IdAnswer::NONE),
               Reset::NONE),
};

// Each row sits at its protocol id.
constexpr bool rows_in_id_order() {
    for (unsigned i = 0; i < PROTOCOL_COUNT; i++)
        if (TABLE[i].name != ProtocolNames[i]) return false;
    return true;
}
static_assert(rows_in_id_order());

// The first row served by `cmds` (row 0 when none is).
const Row &first_row_of(ProtoCmdFunc cmds);

// The frame's answer to a query (PCMD_AUTOBIND_QUERY, the channel counts, PCMD_CURRENT_ID, PCMD_GET_OPTIONS
// with the defaults rule, the telemetry state and type); 0 for any other command.
intptr_t answer(const Row &r, ProtoCmds cmd);
// PCMD_DEINIT and PCMD_MODULE_RESET as the row says: stop the timer, reset the chip.
intptr_t reset(const Row &r, ProtoCmds cmd);
// The command function of a built module: PCMD_INIT and PCMD_BIND call `start` (binding for
// PCMD_BIND) and answer 0, PCMD_DEINIT and PCMD_MODULE_RESET go to `reset`, the rest to `answer`.
intptr_t command(const Row &r, ProtoCmds cmd, void (*start)(bool bind));
// The transmitter's id as the FrSky-family modules derive it: the generator from its fixed start,
// fed the 12 bytes of the serial number, the four bytes of the model's fixed_id (lowest first) and
// one zero byte. The result is also the generator state to go on from.
uint32_t serial_generator_id();
// The command function of a module whose radio sequence is not built yet: it answers every query
// from its row (the model's row when it belongs to `cmds`, else the first row of `cmds`), stops the
// timer and resets its chip, but starting or binding transmits nothing.
intptr_t pending(ProtoCmdFunc cmds, ProtoCmds cmd);

} // namespace protocol_modules
