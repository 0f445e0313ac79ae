// The window's sound back end: the shared sine generator played through PortAudio, one
// callback-driven output stream per sound, opened by each start and closed by a stop.
#include "audio.h"

#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>
#include <pthread.h>

#include "emulator/sound.h"

SoundData paData;

namespace {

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
    if (!SOUND_InGenerator()) close_stream();
    SOUND_SetTone(frequency, volume);
}

void pa_start(unsigned msec, uint16_t (*next_note)()) {
    if (!paData.enabled) return;
    close_stream();
    SOUND_BeginNote(msec);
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

} // namespace

const HostSound SOUND_PortAudio = {
    .init = pa_init, .set_frequency = pa_set_frequency, .start = pa_start, .stop = pa_stop};

int paCallback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
               PaStreamCallbackFlags, void *user) {
    return SOUND_Generate(static_cast<float *>(output), frames, reinterpret_cast<uint16_t (*)()>(user))
               ? paContinue
               : paComplete;
}
