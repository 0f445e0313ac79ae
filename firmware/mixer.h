// The mixer: turns the inputs into the 16 channel outputs every 5 ms.
#pragma once
#include <cstdint>

enum { NUM_OUT_CHANNELS = 16 };

extern volatile int32_t Channels[NUM_OUT_CHANNELS];

void MIXER_Init();
void MIXER_CalcChannels();
