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
// Every input 1..NUM_INPUTS as CHAN_ReadInput gives it, into values[1..NUM_INPUTS] (values[0] = 0).
// Each reader passes its own array every time and leaves it as the call left it: while no control
// has moved and the switch layout stands since that reader's last call, the array already holds
// the values and the call returns false without writing it; else it writes them and returns true.
// A reader's calls never overlap (an interrupt's call inside a main-loop call of the same reader).
enum InputReader : uint8_t { INPUT_READER_MIXER, INPUT_READER_SCAN, NUM_INPUT_READERS };
bool CHAN_ReadInputs(int32_t *values, InputReader reader);
void CHAN_SetSwitchCfg(const char *cfg);
void CHAN_Init();

// ---- LCD ---------------------------------------------------------------------------------------
enum { LCD_WIDTH = 128, LCD_HEIGHT = 64 };
void LCD_Init();
void LCD_DrawStart(unsigned x0, unsigned y0, unsigned x1, unsigned y1, int direction);
void LCD_DrawPixel(unsigned color);
// `count` pixels of one colour at the cursor: the same as that many LCD_DrawPixel calls.
void LCD_DrawPixels(unsigned color, unsigned count);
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
// Pushes a written file's data to the storage (after fflush) so that a rename that follows never
// exposes a file whose data is not there yet. 1 on success.
int FS_Sync(FILE *file);
// Opens an existing file for reading and writing, never creating it and never through a link: the
// descriptor, or -1 with errno set (ENOENT when it is missing, EROFS or EACCES when it cannot be
// written).
int FS_OpenForUpdate(const char *path);
// A file could not be written (error: the errno value of the failing call). The old file stays as
// it was; the platform tells the user (on the desktop: a message naming the file and the reason).
void FS_WriteFailed(const char *path, int error);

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

void PWR_JumpToProgrammer();
// Battery voltage in millivolts (the desktop reports a full battery).
unsigned PWR_ReadVoltage();
void VIBRATINGMOTOR_Init();
void VIBRATINGMOTOR_Start();
void VIBRATINGMOTOR_Stop();
void VIDEO_SetChannel(int channel);
void VIDEO_Enable(int on);
void VIDEO_Brightness(int brightness);
void VIDEO_Contrast(int contrast);
void PPMin_Start();
void PPMin_Stop();
void HID_Enable();
void HID_Disable();
// Sends a joystick report; returns the number of bytes taken.
int HID_Write(const int8_t *data, uint8_t length);

// ---- radio modules -----------------------------------------------------------------------------
// One SPI transfer: sends `byte` and returns the byte received in the same transfer. With no chip
// on the far side the desktop returns the byte sent, so a register reads back what was written.
uint8_t PROTOSPI_xfer(uint8_t byte);
// Reads one byte over the A7105's shared data line.
uint8_t PROTOSPI_read3wire();
// Drives the chip-select line of radio module `module` (0 CYRF6936, 1 A7105, 2 CC2500,
// 3 NRF24L01): `selected` true lowers it (the chip listens), false raises it again. Every chip
// transaction is framed by the two, so the host sees which chip each byte goes to.
void SPI_ProtoSelect(int module, bool selected);
// The last word on whether a radio chip is fitted, asked by the chip's reset after it read the
// chip's identity register (`id_matched`: it held the chip's reset value). Hardware with the chip
// on the bus answers `id_matched`; the desktop has none and reports every chip present. 1 or 0.
int SPI_ProtoChipPresent(int module, int id_matched);
// Configures the external module switch: its lines in `csn_high` (a mask) take the levels in
// `csn_low`; nonzero when accepted.
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low);
// The module switch lines of a module's pin: `state` PIN_SELECT (its chip select) or
// PIN_CHIP_ENABLE (the NRF24L01's chip-enable line).
enum ProtoPinState { PIN_SELECT = 0, PIN_CHIP_ENABLE = 1 };
int SPI_ProtoGetPinConfig(int module, int state);
void SPI_AVRProgramInit();
void PWM_Initialize();
void PWM_Stop();
// Starts the PPM pulse train: `pulses` is a zero-terminated list of pulse widths.
void PPM_Enable(unsigned low_time, volatile uint16_t *pulses);

// Parses a pin name ("B12", "S0F", "None" ...) into `pin`. Returns true only if the text is valid
// and `pin` is the record of one of the first four radio modules; an invalid text leaves it as is.
struct ModulePin;
bool MCU_SetPin(ModulePin *pin, const char *text);
// Copies the first `length` bytes (at most 12) of the processor's serial number into `buffer`.
void MCU_SerialNumber(uint8_t *buffer, int length);

// Keeps an open file's size but fills it with zero bytes, then rewinds it.
void fempty(FILE *file);
