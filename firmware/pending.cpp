// Placeholders of the functions and records that are not built yet. Everything in this file is
// pending: each entry is empty (or holds only the defaults start-up needs) and is removed from
// here when its module is built. This is the one list of what the emulator does not do yet.
//
//   mixer          RemapChannelsForProtocol, STDMIXER_Preset, STDMIXER_SetChannelOrderByProtocol
//   timers         TIMER_Update, TIMER_Init, TIMER_Reset, TIMER_StartStop,
//                  TIMER_GetValue (0), TIMER_SetString (formats the value, so boxes read 00:00)
//   telemetry      TELEMETRY_Alarm, TELEMETRY_GetNumTelemSrc (0), TELEMETRY_Name, TELEMETRY_ShortName,
//                  TELEMETRY_GetValue (0), TELEMETRY_GetValueStr (empty), TELEMETRY_HasAlarm,
//                  TELEMETRY_IsUpdated (false), TELEMETRY_GetMaxValue (0)
//   datalog        DATALOG_Init, DATALOG_Update, (the value and interval names are built)
//   pages          PAGE_ShowLowBattDialog; the pages that show only their title header are listed
//                  in the page table of firmware/pages/pages.cpp
//   protocol       PAGE_ProtocolDialog (the manager's safety, binding and module dialogs: none shown)
//   protocols      every module left in firmware/protocol/pending_modules.cpp (PPM and USBHID
//                  included) answers the manager but transmits nothing when started
// Every placeholder is weak, here and in firmware/protocol/pending_modules.cpp: a module that is
// built replaces its placeholders by defining them (and removes them from this list), and a test
// may stand in for one with a definition of its own.
#include <cstring>

#include "battery.h"
#include "buttons.h"
#include "datalog.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "target.h"
#include "telemetry.h"
#include "tfp_printf.h"
#include "timer.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "lcd/lcd.h"
#include "pages/pages.h"
#include "protocol/protocol.h"

#define PLACEHOLDER __attribute__((weak))

PLACEHOLDER void TIMER_Update() {}
PLACEHOLDER void TIMER_Init() {}
PLACEHOLDER unsigned TELEMETRY_GetNumTelemSrc() { return 0; }
PLACEHOLDER char *TELEMETRY_Name(char *buffer, unsigned) { return &(*buffer = '\0'); }
PLACEHOLDER char *TELEMETRY_ShortName(char *buffer, unsigned) { return &(*buffer = '\0'); }
PLACEHOLDER void RemapChannelsForProtocol(const uint8_t *) {}
PLACEHOLDER void STDMIXER_Preset() {}
PLACEHOLDER void STDMIXER_SetChannelOrderByProtocol() {}
PLACEHOLDER void TELEMETRY_Alarm() {}
PLACEHOLDER void DATALOG_Init() {}
PLACEHOLDER void DATALOG_Update() {}

PLACEHOLDER void TIMER_Reset(unsigned) {}
PLACEHOLDER void TIMER_StartStop(unsigned) {}
PLACEHOLDER int32_t TIMER_GetValue(unsigned) { return 0; }
PLACEHOLDER const char *TIMER_SetString(char *buffer, int32_t ms) {
    const uint32_t s = static_cast<uint32_t>(ms < 0 ? -(ms / 1000) : ms / 1000);
    if (s >= 3600)
        tfp_snprintf(buffer, 12, "%s%02d:%02d:%02d", ms < 0 ? "-" : "", static_cast<int>(s / 3600),
                     static_cast<int>(s % 3600 / 60), static_cast<int>(s % 60));
    else
        tfp_snprintf(buffer, 12, "%s%02d:%02d", ms < 0 ? "-" : "", static_cast<int>(s / 60),
                     static_cast<int>(s % 60));
    return buffer;
}
PLACEHOLDER int32_t TELEMETRY_GetValue(unsigned) { return 0; }
PLACEHOLDER const char *TELEMETRY_GetValueStr(char *buffer, unsigned) { return &(*buffer = '\0'); }
PLACEHOLDER bool TELEMETRY_HasAlarm(unsigned) { return false; }
PLACEHOLDER bool TELEMETRY_IsUpdated(unsigned) { return false; }
PLACEHOLDER int32_t TELEMETRY_GetMaxValue(unsigned) { return 0; }
PLACEHOLDER void PAGE_ShowLowBattDialog() {}

PLACEHOLDER int PAGE_ProtocolDialog(ProtocolDialog, const char *const *) { return 0; }
