// The emulated buzzer. SOUND_* (firmware/target.h) go to the front end's sound back end: the window
// plays the tones as a sine wave through its audio output, the headless runner records them as
// notes. The sine generator and the note recorder are shared here; neither needs an audio library.
#pragma once

#include <cstdint>
#include <cstdio>

#include "host.h"

enum : int32_t {
    SOUND_SAMPLE_RATE = 44100,
    SOUND_FRAMES_PER_BUFFER = 64,
    SOUND_TABLE_MAX = 250, // one period of the lowest tone, 44100 / 250 = 176.4 Hz
};

// The sine generator's state: one period of the current tone and the position in the note.
struct SoundWave {
    float wave[SOUND_TABLE_MAX];
    int32_t table_size; // samples in one period
    int32_t phase;      // index of the next sample
    int32_t remaining;  // frames left in the current note
};
extern SoundWave sound_wave;

// Rebuilds the wave table for a tone (frequency 0: silence; volume in percent, at most 100).
void SOUND_SetTone(unsigned frequency, unsigned volume);
// Starts a note of `msec` milliseconds from the first sample of the table.
void SOUND_BeginNote(unsigned msec);
// Fills `frames` stereo frames (interleaved floats) note after note, asking `next_note` for the
// length of each following note (it has set that note's tone); false once the tune has ended (the
// rest of the buffer is silent then).
bool SOUND_Generate(float *out, unsigned long frames, uint16_t (*next_note)());
// True while this thread runs SOUND_Generate (the audio thread, between notes).
bool SOUND_InGenerator();
// Frames a note of `msec` milliseconds lasts.
int32_t SOUND_Frames(unsigned msec);

// The note recorder, the headless runner's back end for HostFrontEnd::sound, also used by the tests:
// notes are taken as emulated time reaches them, the way the audio thread would ask for them.
// SOUND_RecordReset forgets everything (a fresh run); SOUND_RecordTick is called once per emulated
// millisecond with the new time; SOUND_PrintTones writes the notes started since the previous call
// as "tone FREQ VOLUME MS" lines.
extern const HostSound SOUND_Recorder;
void SOUND_RecordReset();
void SOUND_RecordTick(uint32_t now_ms);
// When SOUND_RecordTick next has work (the playing note's end); false while nothing plays.
bool SOUND_RecordNextDue(uint32_t *ms);
void SOUND_PrintTones(FILE *out);
