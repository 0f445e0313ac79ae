// The buzzer's costs: one buffer of the sample generator (the audio thread's work every 1.45 ms),
// building a wave table (each note), and MUSIC_Play reading the bundled sound.ini (each event).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "emulator/host.h"
#include "emulator/sound.h"
#include "firmware/config/tx.h"
#include "firmware/music.h"
#include "firmware/target.h"
#include "tests/sound_front_end.h"

namespace {

const HostFrontEnd recorder = recorder_front_end(zero_ms);

uint16_t endless() { return 1000; }

void BM_GeneratorBuffer(benchmark::State &state) {
    sound_wave = {};
    SOUND_SetTone(1047, 100);
    float out[2 * SOUND_FRAMES_PER_BUFFER];
    for (auto _ : state) {
        SOUND_BeginNote(1000);
        SOUND_Generate(out, SOUND_FRAMES_PER_BUFFER, endless);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_GeneratorBuffer);

void BM_WaveTable(benchmark::State &state) {
    sound_wave = {};
    for (auto _ : state) {
        SOUND_SetTone(220, 100); // the largest table of the note range, 200 samples
        benchmark::DoNotOptimize(sound_wave.wave[1]);
    }
}
BENCHMARK(BM_WaveTable);

void BM_MusicPlay(benchmark::State &state) {
    const char *root = getenv("QV_SOURCE_DIR");
    const std::string dir = std::string(root ? root : ".") + "/filesystem/voza7d-256";
    if (chdir(dir.c_str()) != 0) {
        state.SkipWithError("set QV_SOURCE_DIR to the source tree");
        return;
    }
    HOST_Install(&recorder);
    Transmitter.volume = 10;
    reset_recorded_tones();
    for (auto _ : state)
        MUSIC_Play(MUSIC_TELEMALARM6); // the last section: the whole file is read
    if (static_cast<benchmark::IterationCount>(recorded_tones().size()) != state.iterations())
        state.SkipWithError("the tune did not start");
}
BENCHMARK(BM_MusicPlay);

} // namespace
