// A host front end with only a clock and a sound back end, for the tests, fuzz targets and
// benchmarks of the sound path.
#pragma once

#include <cstdint>

#include "emulator/host.h"

inline uint32_t zero_ms() { return 0; }

inline HostFrontEnd front_end_with(uint32_t (*now_ms)(), const HostSound *sound) {
    HostFrontEnd fe{};
    fe.now_ms = now_ms;
    fe.sound = sound;
    return fe;
}
