// Tunes of the sound events, read from media/sound.ini.
#pragma once
#include <cstdint>

enum Music : uint8_t {
    MUSIC_STARTUP = 0,
    MUSIC_SHUTDOWN,
    MUSIC_VOLUME,
    MUSIC_ALARM1,
    MUSIC_ALARM2,
    MUSIC_ALARM3,
    MUSIC_ALARM4,
    MUSIC_BATT_ALARM,
    MUSIC_DONE_BINDING,
    MUSIC_TIMER_WARNING,
    MUSIC_KEY_PRESSING,
    MUSIC_SAVING,
    MUSIC_MAXLEN,
    MUSIC_TELEMALARM1,
    MUSIC_TELEMALARM2,
    MUSIC_TELEMALARM3,
    MUSIC_TELEMALARM4,
    MUSIC_TELEMALARM5,
    MUSIC_TELEMALARM6,
    MUSIC_TOTAL
};

// Plays the event's tune from media/sound.ini (read anew on each call); a missing or malformed
// file, or an event without notes, plays nothing and leaves a tune that is playing untouched.
void MUSIC_Play(Music music);
// The buzzer's next-note function for a tune started by MUSIC_Play: sets the next note's tone and
// returns its length in milliseconds, or 0 at the end of the tune.
uint16_t next_note_cb();
