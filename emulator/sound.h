// The emulated buzzer. SOUND_* (firmware/target.h) go to the front end's sound back end: the window
// plays the tones as a sine wave through PortAudio, the headless runner records them as notes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <portaudio.h>

#include "host.h"

enum : int32_t {
    SOUND_SAMPLE_RATE = 44100,
    SOUND_FRAMES_PER_BUFFER = 64,
    SOUND_TABLE_MAX = 250, // one period of the lowest tone, 44100 / 250 = 176.4 Hz
};

// The PortAudio back end's state: the stream and one period of the current tone.
struct SoundData {
    PaStreamParameters output; // default output device, 2 channels, 32-bit float
    PaStream *stream;          // the stream opened by the last start, null when none is open
    float wave[SOUND_TABLE_MAX];
    int32_t table_size; // samples in one period
    int32_t phase;      // index of the next sample
    int32_t remaining;  // frames left in the current note
    int32_t enabled;    // 1 once an output device is known
};
extern SoundData paData;

// The sample generator, run by PortAudio on its audio thread for each buffer of `frames` stereo
// frames; `user` is the next-note function given to the start (or null).
int paCallback(const void *input, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *time,
               PaStreamCallbackFlags flags, void *user);
// Frames a note of `msec` milliseconds lasts.
int32_t SOUND_Frames(unsigned msec);

// The back ends for HostFrontEnd::sound.
extern const HostSound SOUND_PortAudio;
extern const HostSound SOUND_Recorder;

// The recorder of the headless runner: notes are taken as emulated time reaches them, the way the
// audio thread would ask for them. SOUND_RecordReset forgets everything (a fresh run);
// SOUND_RecordTick is called once per emulated millisecond with the new time; SOUND_PrintTones
// writes the notes started since the previous call as "tone FREQ VOLUME MS" lines.
void SOUND_RecordReset();
void SOUND_RecordTick(uint32_t now_ms);
void SOUND_PrintTones(FILE *out);
