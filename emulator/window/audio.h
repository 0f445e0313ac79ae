// The window's sound back end: the shared sine generator played through PortAudio on the default
// output device (2 channels of 32-bit float at 44100 Hz, 64 frames per buffer, clipping off).
#pragma once

#include <portaudio.h>

#include "emulator/host.h"

// The PortAudio back end's state: the stream of the current sound.
struct SoundData {
    PaStreamParameters output; // default output device, 2 channels, 32-bit float
    PaStream *stream;          // the stream opened by the last start, null when none is open
    int32_t enabled;           // 1 once an output device is known
};
extern SoundData paData;

// PortAudio's stream callback: runs the generator for each buffer of `frames` stereo frames; `user`
// is the next-note function given to the start (or null).
int paCallback(const void *input, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *time,
               PaStreamCallbackFlags flags, void *user);

extern const HostSound SOUND_PortAudio;
