// A host front end with only a clock and a sound back end, for the tests, fuzz targets and
// benchmarks of the sound path, and the notes the host's note recorder took, read back as records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "emulator/host.h"
#include "emulator/sound.h"

inline uint32_t zero_ms() { return 0; }

inline HostFrontEnd front_end_with(uint32_t (*now_ms)(), const HostSound *sound) {
    HostFrontEnd fe{};
    fe.now_ms = now_ms;
    fe.sound = sound;
    return fe;
}

// A front end with the given clock whose buzzer is the host's note recorder (as in the headless
// runner). Nothing ticks the recorder here, so only the first note of a tune is taken unless the
// test calls SOUND_RecordTick.
inline HostFrontEnd recorder_front_end(uint32_t (*now_ms)()) {
    return front_end_with(now_ms, &SOUND_Recorder);
}

// A note the recorder took: its tone, its length, and the emulated time at which it was collected.
struct RecordedTone {
    unsigned frequency, volume, msec;
    uint32_t start_ms;
};

inline std::vector<RecordedTone> recorded_tone_log;

// Moves the notes the recorder took since the previous call into the log, stamped with the front
// end's current time. Called after every emulated millisecond, the stamp is the time the note started.
inline void collect_recorded_tones() {
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    if (!out) abort();
    SOUND_PrintTones(out);
    if (fclose(out) != 0) abort();
    const uint32_t now = HOST().now_ms();
    for (const char *at = text; *at;) {
        RecordedTone t{0, 0, 0, now};
        int used = 0;
        if (sscanf(at, "tone %u %u %u\n%n", &t.frequency, &t.volume, &t.msec, &used) != 3 || used == 0)
            abort();
        recorded_tone_log.push_back(t);
        at += used;
    }
    free(text);
}

// The notes taken since the recorder was reset or the log cleared, in the order they started.
inline const std::vector<RecordedTone> &recorded_tones() {
    collect_recorded_tones();
    return recorded_tone_log;
}

// Forgets the notes taken so far; a tune that plays goes on being recorded.
inline void clear_recorded_tones() {
    collect_recorded_tones();
    recorded_tone_log.clear();
}

// A fresh recorder: no notes, nothing playing.
inline void reset_recorded_tones() {
    SOUND_RecordReset();
    recorded_tone_log.clear();
}
