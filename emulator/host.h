// The host layer's interface. The host is a shared core (emulator/: controls, clock, LCD
// controller, placeholders and file system, formatter, radio capture, sound generator and tone
// recorder) and two front ends in folders of their own: emulator/window/ (FLTK, the real-time
// clock, PortAudio) and emulator/headless/ (virtual clock, script runner, png). The front ends
// differ only through the HostFrontEnd record below; the core needs no toolkit and no audio.
//
// What the host offers the firmware: the hardware functions of firmware/target.h (clock, LCD
// controller, buttons and inputs, sound, SPI and chip selects, file system, placeholders).
//
// What the host calls in the firmware:
//   firmware_main         the process entry hands over to the firmware (firmware/main.h)
//   medium_priority_cb    every 5 ms from the interrupt work (ALARMhandler), with priority_ready
//   the protocol callback the one armed with CLOCK_StartTimer, from the interrupt work
//   CONFIG_SaveModelIfNeeded, CONFIG_SaveTxIfNeeded   the close box's "Save & Exit"
//   INPUT_SourceName      the window's readout labels
//   TIMER_GetValue        the headless timers command
//   _tr                   the close box's texts
//   and it reads the records Transmitter (stick mode, ignored inputs, module pins and id),
//   Channels (readouts, the headless channels command) and priority_ready.
//
// What a front end provides, as one HostFrontEnd record installed with HOST_Install before the
// firmware's main runs:
//   now_ms        the clock source of CLOCK_getms (milliseconds, unsigned 32-bit)
//   start_timer   make the 1 ms interrupt source that runs CLOCK_Tick with the firmware halted;
//                 false when it cannot be made (CLOCK_Init then reports it and exits)
//   timer_armed   a deadline was armed or moved earlier (the window's timer sleeps until the next
//                 deadline and is woken here); may be null
//   idle          one step of a busy-wait (the headless runner lets 1 ms pass)
//   usleep        _usleep
//   sleep         PWR_Sleep: wait for and handle input, at most 100 ms
//   poll          handle pending input without waiting (PWR_CheckPowerSwitch, LCD_DrawStart)
//   build_window  LCD_Init's window, after the shared state was cleared
//   lcd_repaint   LCD_ForceUpdate found new drawing: show the frame
//   exit          end the process with a status
//   save_failed   a file could not be saved: tell the user (the window's message box); may be
//                 null (the core always writes `cannot save FILE: REASON` on standard error)
//   sound         the sound back end behind SOUND_* (PortAudio in the window, a note recorder in
//                 the headless runner; see emulator/sound.h); null: no sound
//
// Start-up order: the host's process entry parses its options, installs the front end, then calls
// firmware_main(), which calls CLOCK_Init (start_timer) and then LCD_Init (build_window).
#pragma once

#include <cstdint>

// A sound back end: what SOUND_Init, SOUND_SetFrequency, SOUND_Start (and its variant without
// vibration) and SOUND_Stop do. `start` plays a tone of `msec` ms, then asks `next_note` for the
// length of each following note (it has set that note's frequency) until it returns 0.
struct HostSound {
    void (*init)();
    void (*set_frequency)(unsigned frequency, unsigned volume);
    void (*start)(unsigned msec, uint16_t (*next_note)());
    void (*stop)();
};

struct HostFrontEnd {
    uint32_t (*now_ms)();
    bool (*start_timer)();
    void (*timer_armed)();
    void (*idle)();
    void (*usleep)(uint32_t usec);
    void (*sleep)();
    void (*poll)();
    void (*build_window)();
    void (*lcd_repaint)();
    void (*exit)(int status); // never returns
    const HostSound *sound;
    void (*save_failed)(const char *path, const char *reason);
};

void HOST_Install(const HostFrontEnd *front_end);

// Failures the user must learn of. Each writes its message on standard error and marks the run as
// failed, so that HOST_ExitStatus turns a clean exit status (0) into 1. HOST_SaveFailed also hands
// the file and the reason to the front end's save_failed; HOST_ReportError prints
// `emu_voza7d: MESSAGE` (the caller reports each kind of failure once).
void HOST_SaveFailed(const char *path, const char *reason);
void HOST_ReportError(const char *message);
bool HOST_Failed();
int HOST_ExitStatus(int status);
void HOST_ClearFailures(); // tests
const HostFrontEnd &HOST();

// The interrupt work of one 1 ms timer expiry (protocol timer, 5 ms and 100 ms ticks). Front ends
// call it with the firmware halted (window) or between firmware steps (headless).
void ALARMhandler();

// Clock state, exposed for the front ends and the tests.
extern volatile uint32_t msec_cbtime[3];
extern volatile uint8_t timer_enable;
// The earliest enabled deadline, for a front end that sleeps until it; false when none is enabled.
bool CLOCK_NextDeadline(uint32_t *deadline);
// The same without the 5 ms mixer pass, for a front end that skips passes that change nothing.
bool CLOCK_NextDeadlineBesidesPass(uint32_t *deadline);
// Brings a late 5 ms deadline forward to the latest point of its 5 ms grid not after `now`, so
// that the passes skipped meanwhile are not run in a burst and the next one runs at once.
void CLOCK_CatchUpPass(uint32_t now);
// What the last ALARMhandler ran: CLOCK_WORK_PASS for the 5 ms pass, CLOCK_WORK_OTHER for anything
// else (the protocol callback, the 100 ms tick).
enum : uint8_t { CLOCK_WORK_PASS = 1, CLOCK_WORK_OTHER = 2 };
uint8_t CLOCK_LastWork();
// Clears the clock state (tests and a fresh start-up).
void CLOCK_Reset();
