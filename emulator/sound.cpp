// The emulated buzzer: the firmware's SOUND_* functions, the sine generator the window's audio
// output plays (one period in a table, note after note), and the note recorder of the headless
// runner and the tests.
#include "sound.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "firmware/target.h"

SoundWave sound_wave;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr unsigned MAX_VOLUME = 100;

// True while this thread runs the sample generator (the audio thread).
thread_local bool in_generator;

struct Tone {
    unsigned frequency, volume, msec;
};
std::vector<Tone> tones;
bool rec_playing;
uint16_t (*rec_next_note)();
uint32_t rec_note_end;
unsigned rec_frequency, rec_volume;
bool rec_in_tick;

void rec_init() {}

void rec_set_frequency(unsigned frequency, unsigned volume) {
    // As with a played sound: only the next-note function may change the tone of a sound that plays.
    if (!rec_in_tick) rec_playing = false;
    rec_frequency = frequency;
    rec_volume = frequency ? std::min(volume, MAX_VOLUME) : 0;
}

void rec_start(unsigned msec, uint16_t (*next_note)()) {
    tones.push_back({rec_frequency, rec_volume, msec});
    rec_playing = true;
    rec_next_note = next_note;
    rec_note_end = HOST().now_ms() + msec;
}

void rec_stop() { rec_playing = false; }

} // namespace

const HostSound SOUND_Recorder = {
    .init = rec_init, .set_frequency = rec_set_frequency, .start = rec_start, .stop = rec_stop};

int32_t SOUND_Frames(unsigned msec) {
    return static_cast<int32_t>(std::min<uint64_t>(uint64_t{msec} * SOUND_SAMPLE_RATE / 1000, INT32_MAX));
}

void SOUND_SetTone(unsigned frequency, unsigned volume) {
    volume = std::min(volume, MAX_VOLUME);
    int32_t size = SOUND_TABLE_MAX;
    if (frequency == 0)
        volume = 0;
    else
        size = static_cast<int32_t>(std::clamp(SOUND_SAMPLE_RATE / frequency, 1u, unsigned{SOUND_TABLE_MAX}));
    for (int32_t i = 0; i < size; i++)
        sound_wave.wave[i] = static_cast<float>(std::sin(2 * PI * i / size) * volume / 100.0);
    sound_wave.table_size = size;
}

void SOUND_BeginNote(unsigned msec) {
    sound_wave.remaining = SOUND_Frames(msec);
    sound_wave.phase = 0;
}

bool SOUND_InGenerator() { return in_generator; }

bool SOUND_Generate(float *out, unsigned long frames, uint16_t (*next_note)()) {
    // The position is kept in locals while the buffer fills (the next-note function may rebuild
    // the table, never the position).
    SoundWave &w = sound_wave;
    int32_t phase = w.phase, remaining = w.remaining;
    in_generator = true;
    for (unsigned long i = 0; i < frames; i++) {
        out[2 * i] = out[2 * i + 1] = w.wave[phase];
        phase++;
        // A note counted down from 0 (a start of 0 ms) ends after its first frame.
        if (--remaining <= 0) {
            const uint16_t msec = next_note ? next_note() : 0;
            if (msec == 0) {
                std::fill(out + 2 * (i + 1), out + 2 * frames, 0.0f);
                w.phase = phase;
                w.remaining = remaining;
                in_generator = false;
                return false;
            }
            remaining = SOUND_Frames(msec);
            phase = 0;
        }
        // The phase steps by one from 0, so wrapping to 0 is subtracting one period.
        if (phase >= w.table_size) phase = 0;
    }
    w.phase = phase;
    w.remaining = remaining;
    in_generator = false;
    return true;
}

void SOUND_RecordReset() {
    tones.clear();
    rec_playing = false;
    rec_next_note = nullptr;
    rec_frequency = rec_volume = 0;
}

void SOUND_RecordTick(uint32_t now_ms) {
    while (rec_playing && static_cast<int32_t>(now_ms - rec_note_end) >= 0) {
        rec_in_tick = true;
        const uint16_t msec = rec_next_note ? rec_next_note() : 0;
        rec_in_tick = false;
        if (msec == 0) {
            rec_playing = false;
            break;
        }
        tones.push_back({rec_frequency, rec_volume, msec});
        rec_note_end += msec;
    }
}

bool SOUND_RecordNextDue(uint32_t *ms) {
    if (!rec_playing) return false;
    *ms = rec_note_end;
    return true;
}

void SOUND_PrintTones(FILE *out) {
    for (const Tone &t : tones)
        fprintf(out, "tone %u %u %u\n", t.frequency, t.volume, t.msec);
    tones.clear();
}

// ---- the firmware's interface -------------------------------------------------------------------

void SOUND_Init() {
    if (const HostSound *s = HOST().sound) s->init();
}

void SOUND_SetFrequency(unsigned frequency, unsigned volume) {
    if (const HostSound *s = HOST().sound) s->set_frequency(frequency, volume);
}

void SOUND_Start(unsigned msec, uint16_t (*next_note)()) {
    if (const HostSound *s = HOST().sound) s->start(msec, next_note);
}

// There is no vibration motor.
void SOUND_StartWithoutVibrating(unsigned msec, uint16_t (*next_note)()) { SOUND_Start(msec, next_note); }

void SOUND_Stop() {
    if (const HostSound *s = HOST().sound) s->stop();
}
