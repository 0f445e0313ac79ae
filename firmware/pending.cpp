// Placeholders of the functions and records that are not built yet. Everything in this file is
// pending: each entry is empty (or holds only the defaults start-up needs) and is removed from
// here when its module is built. This is the one list of what the emulator does not do yet.
//
//   mixer          MIXER_Init, MIXER_CalcChannels, Channels (all outputs stay 0)
//   inputs         INPUT_CheckChanges
//   buttons        BUTTON_Handler (button events)
//   music, sound   MUSIC_Play, SOUND_* (silent)
//   timers         TIMER_Update
//   telemetry      TELEMETRY_Alarm
//   datalog        DATALOG_Init, DATALOG_Update
//   battery        BATTERY_Check (never low), AUTODIMMER_Init, AUTODIMMER_Update
//   config         CONFIG_LoadTx (defaults only: no hardware file, no tx.ini), CONFIG_SaveTxIfNeeded,
//                  CONFIG_ReadModel, CONFIG_SaveModelIfNeeded, CONFIG_ReadDisplay (Display cleared),
//                  CONFIG_ReadLang, _tr (English only)
//   lcd            LCD_DrawUSBLogo, LCD_SetFont, LCD_SetFontColor
//   gui, pages     GUI_HandleButtons, GUI_DrawScreen, GUI_RefreshScreen, PAGE_Init, PAGE_Event, PAGE_Test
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

volatile int32_t Channels[NUM_OUT_CHANNELS];
void MIXER_Init() {}
void MIXER_CalcChannels() {}

void INPUT_CheckChanges() {}
void BUTTON_Handler() {}
void MUSIC_Play(Music) {}

void SOUND_Init() {}
void SOUND_SetFrequency(unsigned, unsigned) {}
void SOUND_Start(unsigned, uint16_t (*)()) {}
void SOUND_StartWithoutVibrating(unsigned, uint16_t (*)()) {}
void SOUND_Stop() {}

void TIMER_Update() {}
void TELEMETRY_Alarm() {}
void DATALOG_Init() {}
void DATALOG_Update() {}

uint8_t BATTERY_Check() { return 0; }
void AUTODIMMER_Init() {}
void AUTODIMMER_Update() {}

TransmitterRecord Transmitter;

void CONFIG_LoadTx() {
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.current_model = 1;
    Transmitter.mode = MODE_2;
    Transmitter.brightness = 5;
    Transmitter.contrast = 5;
    Transmitter.volume = 10;
    Transmitter.batt_alarm = 4100;
    Transmitter.batt_critical = 3900;
    Transmitter.batt_warning_interval = 30;
    Transmitter.splash_delay = 35;
    Transmitter.autodimmer.timer = 20000;
    Transmitter.countdowntimer.prealerttime = 30000;
    Transmitter.countdowntimer.prealertinterval = 10000;
    Transmitter.countdowntimer.timeupinterval = 10000;
    CHAN_SetSwitchCfg("");
    MCU_InitModules();
}
void CONFIG_SaveTxIfNeeded() {}

uint8_t CONFIG_GetCurrentModel() { return Transmitter.current_model; }
int CONFIG_ReadModel(int) { return 0; }
void CONFIG_SaveModelIfNeeded() {}

DisplaySettings Display;
void CONFIG_ReadDisplay() {}
void CONFIG_ReadLang(unsigned) {}
const char *_tr(const char *text) { return text; }

void LCD_DrawUSBLogo(int, int) {}
void LCD_SetFont(unsigned) {}
void LCD_SetFontColor(uint16_t) {}

void GUI_HandleButtons(int) {}
void GUI_DrawScreen() {}
void GUI_RefreshScreen() {}
void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}

void PROTOCOL_InitModules() {}
void PROTOCOL_CheckDialogs() {}
