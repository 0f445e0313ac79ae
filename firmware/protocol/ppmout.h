// The PPM output's frame builder, for the benchmark.
#pragma once
#include <cstdint>

// Writes the pulse widths (microseconds) of the channels the running output sends, ended by 0.
void PPMOUT_BuildFrame(volatile uint16_t *out);
