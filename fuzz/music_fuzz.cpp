// Fuzzes the reader of the sound definitions: any media/sound.ini must give tunes of known notes,
// lengths of at most 2550 ms, at most 100 notes and a volume of at most 100 %, and never a fault.
#include <cstddef>
#include <fcntl.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "emulator/host.h"
#include "firmware/config/tx.h"
#include "firmware/music.h"
#include "firmware/target.h"
#include "tests/sound_front_end.h"

namespace {

unsigned tones; // notes of the tune being checked
uint16_t (*next_note)();
// The firmware reads media/sound.ini from the current directory: each input is run in a directory
// of its own, and the fuzzer's directory (corpus, crash files) is entered again afterwards.
int home_dir = -1;
char work_dir[] = "/tmp/music_fuzz_XXXXXX";

void check(bool ok) {
    if (!ok) {
        if (fchdir(home_dir) != 0) abort();
        __builtin_trap();
    }
}

void fake_init() {}
void fake_set_frequency(unsigned frequency, unsigned volume) {
    check(frequency == 0 || (frequency >= 220 && frequency <= 7902));
    check(volume <= 100);
    tones++;
}
void fake_start(unsigned msec, uint16_t (*next)()) {
    check(msec >= 10 && msec <= 2550 && msec % 10 == 0);
    next_note = next;
}
void fake_stop() {}

const HostSound fake_sound = {fake_init, fake_set_frequency, fake_start, fake_stop};
const HostFrontEnd front_end = front_end_with(zero_ms, &fake_sound);

void remove_work_dir() {
    const std::string dir = work_dir;
    unlink((dir + "/media/sound.ini").c_str());
    rmdir((dir + "/media").c_str());
    rmdir(work_dir);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    home_dir = open(".", O_RDONLY | O_DIRECTORY);
    if (home_dir < 0 || !mkdtemp(work_dir) || mkdir((std::string(work_dir) + "/media").c_str(), 0700) != 0)
        abort();
    atexit(remove_work_dir);
    HOST_Install(&front_end);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (chdir(work_dir) != 0) abort();
    FILE *f = fopen("media/sound.ini", "wb");
    if (!f) abort();
    // The first byte picks the buzzer volume (0..10 and a few beyond); the rest is the file.
    Transmitter.volume = size ? data[0] % 16 : 10;
    if (size > 1) fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    for (int e = 0; e < MUSIC_TOTAL; e++) {
        tones = 0;
        next_note = nullptr;
        MUSIC_Play(static_cast<Music>(e));
        if (!next_note) {
            check(tones == 0);
            continue;
        }
        check(next_note == next_note_cb);
        for (;;) {
            const uint16_t ms = next_note_cb();
            check(ms <= 2550 && ms % 10 == 0);
            check(tones <= 100);
            if (!ms) break;
        }
    }
    if (fchdir(home_dir) != 0) abort();
    return 0;
}
