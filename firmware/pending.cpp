// Placeholders of the functions and records that are not built yet. Everything in this file is
// pending: each entry is empty (or holds only the defaults start-up needs) and is removed from
// here when its module is built. This is the one list of what the emulator does not do yet.
//
//   mixer          MIXER_SetMixers, MIXER_RegisterTrimButtons, RemapChannelsForProtocol,
//                  STDMIXER_Preset, STDMIXER_SetChannelOrderByProtocol
//   timers         TIMER_Update, TIMER_Init, TIMER_Name (empty)
//   telemetry      TELEMETRY_Alarm, TELEMETRY_GetNumTelemSrc (0), TELEMETRY_Name, TELEMETRY_ShortName
//   datalog        DATALOG_Init, DATALOG_Update, DATALOG_Source, DATALOG_RateString (empty names)
//   config         CONFIG_ReadDisplay (Display cleared)
//   gui, pages     GUI_HandleButtons, GUI_HandleInput, GUI_DrawScreen, GUI_RefreshScreen, PAGE_Init,
//                  PAGE_Event, PAGE_Test, PAGE_ShowLowBattDialog,
//                  PAGE_GetName, GetBoxSourceReal (empty names)
//   protocol       PROTOCOL_InitModules, PROTOCOL_CheckDialogs (nothing is transmitted),
//                  ProtocolNames (the names only), PROTOCOL_Load, PROTOCOL_DeInit,
//                  PROTOCOL_GetOptions (no options), PROTOCOL_HasPowerAmp (always)
// The placeholders used by the model file are weak, so that tests can stand in for them.
#include <cstring>

#include "battery.h"
#include "buttons.h"
#include "datalog.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "target.h"
#include "telemetry.h"
#include "timer.h"
#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "lcd/lcd.h"
#include "pages/pages.h"
#include "protocol/protocol.h"

void TIMER_Update() {}
#define PLACEHOLDER __attribute__((weak))
PLACEHOLDER void TIMER_Init() {}
PLACEHOLDER char *TIMER_Name(char *buffer, unsigned) { return &(*buffer = '\0'); }
PLACEHOLDER unsigned TELEMETRY_GetNumTelemSrc() { return 0; }
PLACEHOLDER char *TELEMETRY_Name(char *buffer, unsigned) { return &(*buffer = '\0'); }
PLACEHOLDER char *TELEMETRY_ShortName(char *buffer, unsigned) { return &(*buffer = '\0'); }
PLACEHOLDER const char *DATALOG_Source(char *buffer, unsigned) { return &(*buffer = '\0'); }
PLACEHOLDER const char *DATALOG_RateString(unsigned) { return ""; }
PLACEHOLDER const char *PAGE_GetName(unsigned) { return ""; }
PLACEHOLDER const char *GetBoxSourceReal(char *buffer, unsigned) { return &(*buffer = '\0'); }
PLACEHOLDER bool MIXER_SetMixers(Mixer *, unsigned) { return true; }
PLACEHOLDER void MIXER_RegisterTrimButtons() {}
PLACEHOLDER void RemapChannelsForProtocol(const uint8_t *) {}
PLACEHOLDER void STDMIXER_Preset() {}
PLACEHOLDER void STDMIXER_SetChannelOrderByProtocol() {}
PLACEHOLDER const char *const ProtocolNames[PROTOCOL_COUNT] = {
    "None",   "ZARO",     "ZR2801",  "ZR2601",    "ZR2401",  "DSM2",   "DSMX",     "J6Pro",  "WFLY",
    "Flysky", "AFHDS-2A", "Hubsan4", "Joysway",   "Bugs3",   "Frsky",  "Frsky-V8", "FrskyX", "Skyartec",
    "S-FHSS", "Corona",   "Hitec",   "E010",      "V202",    "SLT",    "HiSky",    "YD717",  "SymaX",
    "CFlie",  "H377",     "HM830",   "KN",        "ESky150", "ESky",   "BlueFly",  "CX10",   "CG023",
    "HonTai", "FY326",    "Bayang",  "H8-3D",     "MJXq",    "MT99XX", "ASSAN",    "FQ777",  "iNAV",
    "Q303",   "GW008",    "DM002",   "Bugs3Mini", "E012",    "E015",   "NCC1701",  "V911S",  "GD00X",
    "LOLI",   "E016H",    "V761",    "PPM",       "USBHID"};
PLACEHOLDER void PROTOCOL_Load(int) {}
PLACEHOLDER void PROTOCOL_DeInit() {}
PLACEHOLDER const char *const *PROTOCOL_GetOptions() { return nullptr; }
PLACEHOLDER bool PROTOCOL_HasPowerAmp(unsigned) { return true; }
void TELEMETRY_Alarm() {}
void DATALOG_Init() {}
void DATALOG_Update() {}

DisplaySettings Display;
void CONFIG_ReadDisplay() {}

void GUI_HandleButtons(int) {}
void GUI_HandleInput(int) {}
void GUI_DrawScreen() {}
void GUI_RefreshScreen() {}
void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}
void PAGE_ShowLowBattDialog() {}

void PROTOCOL_InitModules() {}
void PROTOCOL_CheckDialogs() {}
