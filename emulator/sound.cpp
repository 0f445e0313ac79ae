// The emulated buzzer: the firmware's SOUND_* functions, the PortAudio back end of the window (a
// sine wave from a one-period table, note after note on the audio thread) and the note recorder of
// the headless runner.
#include "sound.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <vector>

#include "firmware/target.h"

SoundData paData;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr unsigned MAX_VOLUME = 100;

// True while this thread runs the sample generator (PortAudio's audio thread).
thread_local bool in_generator;

// Without a sound card the audio libraries below PortAudio write pages of diagnostics to stderr
// while the devices are probed. The emulator then simply runs silent, so their message handlers
// are replaced with quiet ones (looked up at run time: a PortAudio without them needs nothing).
extern "C" {
typedef void (*alsa_error_handler)(const char *file, int line, const char *function, int err, const char *fmt,
                                   ...);
typedef void (*jack_message_handler)(const char *msg);
}
void quiet_alsa(const char *, int, const char *, int, const char *, ...) {}
void quiet_jack(const char *) {}

void quiet_audio_libraries() {
    using SetAlsa = int (*)(alsa_error_handler);
    using SetJack = void (*)(jack_message_handler);
    if (auto set = reinterpret_cast<SetAlsa>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler")))
        set(quiet_alsa);
    for (const char *name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto set = reinterpret_cast<SetJack>(dlsym(RTLD_DEFAULT, name))) set(quiet_jack);
    setenv("JACK_NO_START_SERVER", "1", 0);
}

// Blocks the real-time signals on this thread for its lifetime. PortAudio's calls run with them
// blocked: the window's clock halts the firmware thread with one of them, which would interrupt
// the device calls, and every thread the audio libraries start inherits the mask, so the audio
// thread never takes that signal. The clock's interrupt waits for the few milliseconds meanwhile.
class SignalsBlocked {
  public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++)
            sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;

  private:
    sigset_t old_;
};

// Stops the stream at once (no draining of queued buffers) and closes it.
void close_stream() {
    if (!paData.stream) return;
    SignalsBlocked blocked;
    Pa_AbortStream(paData.stream);
    Pa_CloseStream(paData.stream);
    paData.stream = nullptr;
}

void disable() {
    paData.enabled = 0;
    Pa_Terminate();
}

void shut_down_at_exit() {
    if (!paData.enabled) return;
    close_stream();
    disable();
}

void pa_init() {
    paData = {};
    quiet_audio_libraries();
    SignalsBlocked blocked;
    if (Pa_Initialize() != paNoError) {
        Pa_Terminate();
        return;
    }
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo *info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info) {
        Pa_Terminate();
        return;
    }
    paData.output.device = device;
    paData.output.channelCount = 2;
    paData.output.sampleFormat = paFloat32;
    paData.output.suggestedLatency = info->defaultLowOutputLatency;
    paData.output.hostApiSpecificStreamInfo = nullptr;
    paData.enabled = 1;
    // Closing the stream at exit lets the device play out (and a capture file get) the last buffer.
    static bool registered;
    if (!registered && atexit(shut_down_at_exit) == 0) registered = true;
}

void pa_set_frequency(unsigned frequency, unsigned volume) {
    // Between notes the audio thread itself rebuilds the table. From any other thread the table is
    // only rebuilt with no stream reading it: a new sound stops the one that is playing anyway.
    if (!in_generator) close_stream();
    volume = std::min(volume, MAX_VOLUME);
    int32_t size = SOUND_TABLE_MAX;
    if (frequency == 0)
        volume = 0;
    else
        size = static_cast<int32_t>(std::clamp(SOUND_SAMPLE_RATE / frequency, 1u, unsigned{SOUND_TABLE_MAX}));
    for (int32_t i = 0; i < size; i++)
        paData.wave[i] = static_cast<float>(std::sin(2 * PI * i / size) * volume / 100.0);
    paData.table_size = size;
}

void pa_start(unsigned msec, uint16_t (*next_note)()) {
    if (!paData.enabled) return;
    close_stream();
    paData.remaining = SOUND_Frames(msec);
    paData.phase = 0;
    SignalsBlocked blocked;
    PaStream *stream = nullptr;
    if (Pa_OpenStream(&stream, nullptr, &paData.output, SOUND_SAMPLE_RATE, SOUND_FRAMES_PER_BUFFER, paClipOff,
                      paCallback, reinterpret_cast<void *>(next_note)) != paNoError) {
        disable();
        return;
    }
    paData.stream = stream;
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        paData.stream = nullptr;
        disable();
    }
}

void pa_stop() { close_stream(); }

// ---- the headless recorder ----------------------------------------------------------------------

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
    // As with PortAudio: only the next-note function may change the tone of a sound that plays.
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

const HostSound SOUND_PortAudio = {pa_init, pa_set_frequency, pa_start, pa_stop};
const HostSound SOUND_Recorder = {rec_init, rec_set_frequency, rec_start, rec_stop};

int32_t SOUND_Frames(unsigned msec) {
    return static_cast<int32_t>(std::min<uint64_t>(uint64_t{msec} * SOUND_SAMPLE_RATE / 1000, INT32_MAX));
}

int paCallback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
               PaStreamCallbackFlags, void *user) {
    auto *out = static_cast<float *>(output);
    auto next_note = reinterpret_cast<uint16_t (*)()>(user);
    in_generator = true;
    for (unsigned long i = 0; i < frames; i++) {
        out[2 * i] = out[2 * i + 1] = paData.wave[paData.phase];
        paData.phase++;
        // A note counted down from 0 (a start of 0 ms) ends after its first frame.
        if (--paData.remaining <= 0) {
            const uint16_t msec = next_note ? next_note() : 0;
            if (msec == 0) {
                std::fill(out + 2 * (i + 1), out + 2 * frames, 0.0f);
                in_generator = false;
                return paComplete;
            }
            paData.remaining = SOUND_Frames(msec);
            paData.phase = 0;
        }
        // The phase steps by one from 0, so wrapping to 0 is subtracting one period.
        if (paData.phase >= paData.table_size) paData.phase = 0;
    }
    in_generator = false;
    return paContinue;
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
