// Fuzzes the reader of the sound definitions: any media/sound.ini must give tunes of known notes,
// lengths of at most 2550 ms, at most 100 notes and a volume of at most 100 %, and never a fault.
#include <cstddef>
#include <cstdint>

#include "emulator/host.h"
#include "firmware/config/tx.h"
#include "firmware/music.h"
#include "firmware/target.h"
#include "fuzz_tree.h"
#include "tests/sound_front_end.h"

namespace {

unsigned tones; // notes of the tune being checked
uint16_t (*next_note)();
// The buzzer checks what the firmware hands it, before the host would limit the volume.
void fake_init() {}
void fake_set_frequency(unsigned frequency, unsigned volume) {
    fuzz_check(frequency == 0 || (frequency >= 220 && frequency <= 7902));
    fuzz_check(volume <= 100);
    tones++;
}
void fake_start(unsigned msec, uint16_t (*next)()) {
    fuzz_check(msec >= 10 && msec <= 2550 && msec % 10 == 0);
    next_note = next;
}
void fake_stop() {}

const HostSound fake_sound = {fake_init, fake_set_frequency, fake_start, fake_stop};
const HostFrontEnd front_end = front_end_with(zero_ms, &fake_sound);

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    HOST_Install(&front_end);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree; // the firmware reads media/sound.ini from the current directory
    // The first byte picks the buzzer volume (0..10 and a few beyond); the rest is the file.
    Transmitter.volume = size ? data[0] % 16 : 10;
    FuzzTree::store("media/sound.ini", size ? data + 1 : data, size ? size - 1 : 0);
    for (int e = 0; e < MUSIC_TOTAL; e++) {
        tones = 0;
        next_note = nullptr;
        MUSIC_Play(static_cast<Music>(e));
        if (!next_note) {
            fuzz_check(tones == 0);
            continue;
        }
        fuzz_check(next_note == next_note_cb);
        for (;;) {
            const uint16_t ms = next_note_cb();
            fuzz_check(ms <= 2550 && ms % 10 == 0);
            fuzz_check(tones <= 100);
            if (!ms) break;
        }
    }
    return 0;
}
