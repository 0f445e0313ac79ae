// Placeholders of the functions and records that are not built yet. Everything in this file is
// pending: each entry is empty (or holds only the defaults start-up needs) and is removed from
// here when its module is built. This is the one list of what the emulator does not do yet.
//
//   mixer          RemapChannelsForProtocol, STDMIXER_Preset, STDMIXER_SetChannelOrderByProtocol
//   timers         TIMER_Update, TIMER_Init, TIMER_Name (empty)
//   telemetry      TELEMETRY_Alarm, TELEMETRY_GetNumTelemSrc (0), TELEMETRY_Name, TELEMETRY_ShortName
//   datalog        DATALOG_Init, DATALOG_Update, DATALOG_Source, DATALOG_RateString (empty names)
//   pages          PAGE_Init, PAGE_Event, PAGE_Test, PAGE_ShowLowBattDialog,
//                  PAGE_GetName, GetBoxSourceReal (empty names)
//   protocol       PAGE_ProtocolDialog (the manager's safety, binding and module dialogs: none shown)
//   protocols      every module but ZARO answers the manager but transmits nothing when started
//                  (firmware/protocol/pending_modules.cpp), PPM and USBHID included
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
PLACEHOLDER void RemapChannelsForProtocol(const uint8_t *) {}
PLACEHOLDER void STDMIXER_Preset() {}
PLACEHOLDER void STDMIXER_SetChannelOrderByProtocol() {}
void TELEMETRY_Alarm() {}
void DATALOG_Init() {}
void DATALOG_Update() {}

void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}
void PAGE_ShowLowBattDialog() {}

PLACEHOLDER int PAGE_ProtocolDialog(ProtocolDialog, const char *const *) { return 0; }
