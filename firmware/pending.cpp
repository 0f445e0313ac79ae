// Placeholders of the functions and records that are not built yet. Everything in this file is
// pending: each entry is empty (or holds only the defaults start-up needs) and is removed from
// here when its module is built. This is the one list of what the emulator does not do yet.
//
//   mixer          RemapChannelsForProtocol, STDMIXER_Preset, STDMIXER_SetChannelOrderByProtocol,
//                  STDMIXER_InitSwitches, STDMIXER_SaveSwitches, STDMIXER_ValidateTraditionModel
//                  (accepts nothing), STDMIXER_ModeName (the untranslated word)
//   pages          PAGE_ShowTelemetryAlarm; PAGE_MainLayoutInit (the layout editor:
//                  until it is built, the toggle icon chooser's Exit shows the title-only page 20); pages
//                  that show only their title header are listed in the page table of firmware/pages/pages.cpp
//   protocols      every module left in firmware/protocol/pending_modules.cpp answers the manager
//                  but transmits nothing when started
// Every placeholder is weak, here and in firmware/protocol/pending_modules.cpp: a module that is
// built replaces its placeholders by defining them (and removes them from this list), and a test
// may stand in for one with a definition of its own.
#include <cstring>

#include "battery.h"
#include "buttons.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "target.h"
#include "telemetry.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "lcd/lcd.h"
#include "pages/pages.h"
#include "protocol/protocol.h"

#define PLACEHOLDER __attribute__((weak))

PLACEHOLDER void RemapChannelsForProtocol(const uint8_t *) {}
PLACEHOLDER void STDMIXER_Preset() {}
PLACEHOLDER void STDMIXER_SetChannelOrderByProtocol() {}
PLACEHOLDER void STDMIXER_InitSwitches() {}
PLACEHOLDER void STDMIXER_SaveSwitches() {}
PLACEHOLDER bool STDMIXER_ValidateTraditionModel() { return false; }
PLACEHOLDER const char *STDMIXER_ModeName(unsigned mode) { return mode ? "Standard" : "Advanced"; }

PLACEHOLDER void PAGE_ShowTelemetryAlarm() {}
PLACEHOLDER void PAGE_MainLayoutInit(int8_t argument) { PAGE_PendingInit(argument); }
