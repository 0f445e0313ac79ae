// The hardware functions the firmware calls. On the desktop the host layer in emulator/ provides
// every one of them; the firmware includes only this header to reach the hardware.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- clock and interrupts --------------------------------------------------------------------
extern volatile uint8_t priority_ready; // 1: a 5 ms tick happened, 2: a 100 ms tick happened
enum MsecCallback { MEDIUM_PRIORITY = 0, LOW_PRIORITY = 1 };

void CLOCK_Init();
uint32_t CLOCK_getms();
void CLOCK_StartTimer(unsigned delay, uint16_t (*cb)());
void CLOCK_StopTimer();
void CLOCK_SetMsecCallback(int which, unsigned ms);
void CLOCK_ClearMsecCallback(int which);
void CLOCK_StartWatchdog();
void CLOCK_ResetWatchdog();
// One step of a busy-wait. Every firmware loop that waits for the clock or a flag calls it on each
// test, so a host with a virtual clock can let time pass.
void CLOCK_Idle();
void PWR_Sleep();
[[noreturn]] void PWR_Shutdown();
void _usleep(uint32_t usec);

// ---- controls --------------------------------------------------------------------------------
enum { NUM_INPUTS = 30, NUM_TX_BUTTONS = 14 };
uint32_t ScanButtons();
int PWR_CheckPowerSwitch();
int32_t CHAN_ReadInput(int input);
int32_t CHAN_ReadRawInput(int input);
void CHAN_SetSwitchCfg(const char *cfg);
void CHAN_Init();

// ---- LCD ---------------------------------------------------------------------------------------
enum { LCD_WIDTH = 128, LCD_HEIGHT = 64 };
void LCD_Init();
void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, int direction);
void LCD_DrawPixel(unsigned color);
void LCD_DrawPixelXY(unsigned x, unsigned y, unsigned color);
void LCD_DrawStop();
void LCD_ForceUpdate();
void LCD_Clear(unsigned color);
void LCD_Contrast(unsigned contrast);

// ---- sound -------------------------------------------------------------------------------------
void SOUND_Init();
void SOUND_SetFrequency(unsigned frequency, unsigned volume);
void SOUND_Start(unsigned msec, uint16_t (*next_note)());
void SOUND_StartWithoutVibrating(unsigned msec, uint16_t (*next_note)());
void SOUND_Stop();

// ---- file system -------------------------------------------------------------------------------
int FS_Mount();
int FS_OpenDir(const char *path);
int FS_ReadDir(char *name);
void FS_CloseDir();

// ---- placeholders of hardware that the desktop does not have ---------------------------------
void PWR_Init();
void UART_Initialize();
void Initialize_ButtonMatrix();
void SPIFlash_Init();
void SPI_FlashBlockWriteEnable(unsigned enable);
void SPITouch_Init();
void BACKLIGHT_Init();
void BACKLIGHT_Brightness(unsigned brightness);
void PPMin_TIM_Init();
void SPI_ProtoInit();
void USB_Enable();
void USB_Disable();
void TOUCH_Handler();
void MCU_InitModules();
