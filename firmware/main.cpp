// The firmware's entry point: hardware bring-up, the start-up order of every subsystem, the main
// loop and the 5 ms callback that computes the channel outputs.
#include "main.h"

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

namespace {
constexpr uint32_t BUTTON_ENTER_MASK = 1u << 12;
constexpr uint32_t SHUTDOWN_TUNE_MS = 700;
} // namespace

void Init() {
    PWR_Init();
    CLOCK_Init();
    UART_Initialize();
    Initialize_ButtonMatrix();
    SPIFlash_Init();
    LCD_Init(); // the window is shown before any file is read
    CHAN_Init();
    SPITouch_Init();
    SOUND_Init();
    BACKLIGHT_Init();
    BACKLIGHT_Brightness(1);
    AUTODIMMER_Init();
    SPI_FlashBlockWriteEnable(1);
    PPMin_TIM_Init();
}

void medium_priority_cb() { MIXER_CalcChannels(); }

void EventLoop() {
    CLOCK_ResetWatchdog();
    priority_ready = priority_ready & ~1;

    if (PWR_CheckPowerSwitch()) {
        if (!(BATTERY_Check() & BATTERY_CRITICAL)) {
            // In the critical state the settings were saved on entering it.
            PAGE_Test();
            CONFIG_SaveModelIfNeeded();
            CONFIG_SaveTxIfNeeded();
        }
        if (Transmitter.music_shutdown) {
            MUSIC_Play(MUSIC_SHUTDOWN);
            const uint32_t until = CLOCK_getms() + SHUTDOWN_TUNE_MS;
            while (CLOCK_getms() < until)
                CLOCK_Idle();
        }
        PWR_Shutdown();
    }

    BUTTON_Handler();
    TOUCH_Handler();
    INPUT_CheckChanges();

    if (priority_ready & 2) {
        priority_ready = priority_ready & ~2;
        PAGE_Event();
        PROTOCOL_CheckDialogs();
        TIMER_Update();
        TELEMETRY_Alarm();
        BATTERY_Check();
        AUTODIMMER_Update();
        DATALOG_Update();
        GUI_RefreshScreen();
    }
}

void FIRMWARE_StartUp() {
    Init();
    if (PWR_CheckPowerSwitch()) PWR_Shutdown();
    LCD_Clear(0);

    if ((ScanButtons() & BUTTON_ENTER_MASK) || !FS_Mount()) {
        LCD_DrawUSBLogo(LCD_WIDTH, LCD_HEIGHT);
        USB_Connect();
    }

    CONFIG_LoadTx();
    SPI_ProtoInit();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    CONFIG_ReadLang(Transmitter.language);
    BACKLIGHT_Brightness(Transmitter.brightness);
    LCD_Contrast(Transmitter.contrast);
    LCD_SetFont(Display.font[DEFAULT_FONT].font);
    LCD_SetFontColor(Display.font[DEFAULT_FONT].font_color);
    MUSIC_Play(MUSIC_STARTUP);

    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    CLOCK_StartWatchdog();
    DATALOG_Init();

    priority_ready = 0;
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    // The protocol starts only after the first 100 ms tick; the channels are computed by then.
    while (!(priority_ready & 2))
        CLOCK_Idle();
    PROTOCOL_InitModules();
    GUI_DrawScreen();
}

void firmware_main() {
    FIRMWARE_StartUp();
    for (;;) {
        if (priority_ready) EventLoop();
        PWR_Sleep();
    }
}
