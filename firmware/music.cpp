// The tunes of the sound events: MUSIC_Play reads the event's notes from media/sound.ini and hands
// them one by one to the buzzer, the first from the firmware thread, the rest from next_note_cb on
// the audio thread.
#include "music.h"

#include <array>
#include <cstring>

#include "target.h"
#include "config/ini.h"
#include "config/tx.h"

namespace {

constexpr const char SOUND_FILE[] = "media/sound.ini";
constexpr unsigned MAX_NOTES = 100;
constexpr unsigned MAX_VOLUME = 100;
constexpr unsigned NUM_NOTES = 64;

// Section names of media/sound.ini, index = event.
constexpr std::array<const char *, MUSIC_TOTAL> sections = {
    "startup",      "shutdown",     "volume",       "alarm1",       "alarm2",
    "alarm3",       "alarm4",       "batt_alarm",   "done_binding", "timer_warning",
    "key_pressing", "saving",       "max_len",      "telem_alarm1", "telem_alarm2",
    "telem_alarm3", "telem_alarm4", "telem_alarm5", "telem_alarm6",
};

// Note names, index = note number: a pause, then the equal-tempered scale from 220 Hz.
constexpr std::array<const char *, NUM_NOTES> note_map = {
    "xx",  "a",   "ax",  "b",   "c0",  "cx0", "d0",  "dx0", "e0",  "f0",  "fx0", "g0",  "gx0",
    "a0",  "ax0", "b0",  "c1",  "cx1", "d1",  "dx1", "e1",  "f1",  "fx1", "g1",  "gx1", "a1",
    "ax1", "b1",  "c2",  "cx2", "d2",  "dx2", "e2",  "f2",  "fx2", "g2",  "gx2", "a2",  "ax2",
    "b2",  "c3",  "cx3", "d3",  "dx3", "e3",  "f3",  "fx3", "g3",  "gx3", "a3",  "ax3", "b3",
    "c4",  "cx4", "d4",  "dx4", "e4",  "f4",  "fx4", "g4",  "gx4", "a4",  "ax4", "b4",
};

// Frequency in Hz of each note: 220 x 2^((k-1)/12), rounded.
constexpr std::array<uint16_t, NUM_NOTES> note_freq = {
    0,    220,  233,  247,  262,  277,  294,  311,  330,  349,  370,  392,  415,  440,  466,  494,
    523,  554,  587,  622,  659,  698,  740,  784,  831,  880,  932,  988,  1047, 1109, 1175, 1245,
    1319, 1397, 1480, 1568, 1661, 1760, 1865, 1976, 2093, 2217, 2349, 2489, 2637, 2794, 2960, 3136,
    3322, 3520, 3729, 3951, 4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902,
};

struct NoteEntry {
    uint8_t note;     // index into note_map
    uint8_t duration; // units of 10 ms
};

// A tune as read from the file.
struct Tune {
    Music event;
    uint8_t volume;
    uint8_t num_notes;
    NoteEntry notes[MAX_NOTES];
};

// The tune that is playing, read by next_note_cb on the audio thread.
NoteEntry Notes[MAX_NOTES];
uint8_t num_notes;
uint8_t next_note;
uint8_t Volume;

// Compares two words without regard to case (ASCII).
bool same_word(const char *a, const char *b) {
    for (;; a++, b++) {
        const char ca = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        const char cb = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

// The transmitter's buzzer volume 0..10 scaled to percent.
unsigned transmitter_percent(unsigned file_percent) {
    const unsigned v = Transmitter.volume * file_percent / 10;
    return v < MAX_VOLUME ? v : MAX_VOLUME;
}

// The leading decimal digits of a value (after an optional '+'); a value that is not a number, or
// is negative, reads as 0, a number too large for 32 bits as the largest.
uint32_t parse_number(const char *s) {
    uint32_t v = 0;
    if (*s == '+') s++;
    for (; *s >= '0' && *s <= '9'; s++) {
        const uint32_t digit = static_cast<uint32_t>(*s - '0');
        if (v > (UINT32_MAX - digit) / 10) return UINT32_MAX;
        v = v * 10 + digit;
    }
    return v;
}

int ini_handler(void *user, const char *section, const char *name, const char *value) {
    Tune &t = *static_cast<Tune *>(user);
    if (!same_word(section, sections[t.event])) return 1;
    if (same_word(name, "volume")) {
        unsigned v = static_cast<uint8_t>(parse_number(value));
        if (v > MAX_VOLUME) v = MAX_VOLUME;
        t.volume = static_cast<uint8_t>(transmitter_percent(v));
        return 1;
    }
    for (unsigned i = 0; i < NUM_NOTES; i++) {
        if (!same_word(name, note_map[i])) continue;
        // Notes beyond the list's size are ignored.
        if (t.num_notes < MAX_NOTES)
            t.notes[t.num_notes++] = {static_cast<uint8_t>(i),
                                      static_cast<uint8_t>(parse_number(value) / 10)};
        break;
    }
    return 1;
}

} // namespace

void MUSIC_Play(Music music) {
    if (music >= MUSIC_TOTAL) return;
    // The file is read into a tune of our own, so that the tune that is playing (whose notes the
    // audio thread may be reading) stays untouched until its stream is stopped.
    Tune t;
    t.event = music;
    t.volume = static_cast<uint8_t>(transmitter_percent(MAX_VOLUME));
    t.num_notes = 0;
    if (CONFIG_IniParse(SOUND_FILE, ini_handler, &t) != 0 || t.num_notes == 0) return;
    // A first note shorter than 10 ms would end the tune at once: such a tune is empty.
    if (t.notes[0].duration == 0) return;
    SOUND_Stop();
    memcpy(Notes, t.notes, sizeof(NoteEntry) * t.num_notes);
    num_notes = t.num_notes;
    next_note = 1;
    Volume = t.volume;
    SOUND_SetFrequency(note_freq[Notes[0].note], Volume);
    SOUND_Start(Notes[0].duration * 10u, next_note_cb);
}

uint16_t next_note_cb() {
    if (next_note >= num_notes) return 0;
    const NoteEntry &n = Notes[next_note++];
    SOUND_SetFrequency(note_freq[n.note], Volume);
    return static_cast<uint16_t>(n.duration * 10);
}
