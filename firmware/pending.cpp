// Placeholders of the functions and records that are not built yet. Everything in this file is
// pending: each entry is empty (or holds only the defaults start-up needs) and is removed from
// here when its module is built. This is the one list of what the emulator does not do yet.
//
//   timers         TIMER_Update
//   telemetry      TELEMETRY_Alarm
//   datalog        DATALOG_Init, DATALOG_Update
//   config         CONFIG_ReadModel, CONFIG_SaveModelIfNeeded, CONFIG_ReadDisplay (Display cleared)
//   gui, pages     GUI_HandleButtons, GUI_HandleInput, GUI_DrawScreen, GUI_RefreshScreen, PAGE_Init,
//                  PAGE_Event, PAGE_Test, PAGE_ShowLowBattDialog
//   protocol       PROTOCOL_InitModules, PROTOCOL_CheckDialogs (nothing is transmitted)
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
void TELEMETRY_Alarm() {}
void DATALOG_Init() {}
void DATALOG_Update() {}

int CONFIG_ReadModel(int) { return 0; }
void CONFIG_SaveModelIfNeeded() {}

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
