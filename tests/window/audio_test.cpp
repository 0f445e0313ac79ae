// The window's sound back end through the real PortAudio path: the start-up tune with ALSA's default
// device a file sink, its captured samples analysed note by note (the sink runs faster than real
// time; nothing here depends on how long the playing takes), and a machine without a device.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "emulator/host.h"
#include "emulator/sound.h"
#include "emulator/window/audio.h"
#include "firmware/config/tx.h"
#include "firmware/music.h"
#include "firmware/target.h"
#include "tests/sound_front_end.h"

namespace {

const HostFrontEnd front_end = front_end_with(zero_ms, &SOUND_PortAudio);

struct Note {
    unsigned hz; // 0: a rest
    unsigned msec;
};

// The upward zero crossings of a note are its period starts: the mean distance between them is
// the period the listener hears.
double measured_hz(const std::vector<float> &left, size_t from, size_t to) {
    std::vector<size_t> ups;
    for (size_t i = from + 1; i < to; i++)
        if (left[i - 1] < 0 && left[i] >= 0) ups.push_back(i);
    if (ups.size() < 2) return 0;
    return 44100.0 * (ups.size() - 1) / static_cast<double>(ups.back() - ups.front());
}

TEST(Audio, TheStartUpTuneReachesTheOutputDevice) {
    const std::string dir = testing::TempDir() + "/music_stream_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    struct RemoveAtEnd {
        std::string dir;
        ~RemoveAtEnd() { std::filesystem::remove_all(dir); }
    } remove_at_end{dir};
    const std::string capture = dir + "/cap.raw", conf = dir + "/asound.conf";
    std::ofstream(conf) << "pcm.nullsink { type null }\n"
                           "pcm.!default { type file; slave.pcm \"nullsink\"; file \""
                        << capture << "\"; format \"raw\" }\n";
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    const char *root = getenv("QV_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(chdir((std::string(root) + "/filesystem/voza7d-256").c_str()), 0);

    HOST_Install(&front_end);
    Transmitter.volume = 10;
    SOUND_Init();
    ASSERT_EQ(paData.enabled, 1);
    MUSIC_Play(MUSIC_STARTUP);
    ASSERT_NE(paData.stream, nullptr);
    // Only a safety net: the sink takes the whole tune in well under a second.
    for (int i = 0; i < 3000 && Pa_IsStreamActive(paData.stream) == 1; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Pa_IsStreamActive(paData.stream), 0) << "the stream did not complete";
    SOUND_Stop(); // closes the device, which writes out the capture file

    std::vector<float> raw;
    {
        std::ifstream f(capture, std::ios::binary);
        f.seekg(0, std::ios::end);
        raw.resize(static_cast<size_t>(f.tellg()) / sizeof(float));
        f.seekg(0);
        f.read(reinterpret_cast<char *>(raw.data()),
               static_cast<std::streamsize>(raw.size() * sizeof(float)));
    }
    ASSERT_GT(raw.size(), 0u);
    std::vector<float> left;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        ASSERT_EQ(raw[i], raw[i + 1]) << "left and right differ at frame " << i / 2;
        left.push_back(raw[i]);
    }

    // The bundled start-up tune: c1, e1, g1, then c2 held.
    const std::vector<Note> tune = {{523, 100}, {659, 100}, {784, 100}, {1047, 250}};
    size_t first = 0;
    while (first < left.size() && left[first] == 0)
        first++;
    ASSERT_LT(first, left.size()) << "nothing but silence was captured";
    size_t at = first - 1; // a note starts at the zero of its first period
    for (const Note &n : tune) {
        SCOPED_TRACE(testing::Message() << n.hz << " Hz for " << n.msec << " ms");
        const size_t len = static_cast<size_t>(n.msec) * 441 / 10;
        ASSERT_LE(at + len, left.size());
        EXPECT_EQ(left[at], 0.0f);
        EXPECT_GT(left[at + 1], 0.0f);
        const double heard = 44100.0 / (44100 / n.hz); // the period is a whole number of samples
        EXPECT_NEAR(measured_hz(left, at, at + len), heard, heard * 0.001);
        EXPECT_NEAR(heard, n.hz, n.hz * 0.02); // integer periods: up to 1.4 % sharp here
        float peak = 0;
        for (size_t i = at; i < at + len; i++)
            peak = std::max(peak, std::fabs(left[i]));
        EXPECT_NEAR(peak, 1.0f, 0.01); // volume 100 %
        at += len;
    }
    // After the last note nothing but silence.
    for (size_t i = at; i < left.size(); i++)
        ASSERT_EQ(left[i], 0.0f) << "frame " << i << " of " << left.size();
    EXPECT_NE(left[at - 2], 0.0f);
}

// With no output device sound stays off, nothing is written to the console and a start is
// ignored. The ALSA configuration is replaced by one whose default device does not exist.
uint16_t next_note() {
    ADD_FAILURE() << "a note was asked for without a device";
    return 0;
}

TEST(Audio, WithoutAnOutputDeviceEverythingIsSilent) {
    HOST_Install(&front_end);
    paData = {};
    const std::string conf = testing::TempDir() + "/sound_no_device.conf";
    std::ofstream(conf) << "pcm.!default { type hw; card 99 }\n";
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    SOUND_Init();
    SOUND_SetFrequency(440, 100);
    SOUND_Start(100, next_note);
    SOUND_StartWithoutVibrating(100, next_note);
    SOUND_Stop();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(paData.enabled, 0);
    EXPECT_EQ(paData.stream, nullptr);
    std::remove(conf.c_str());
}

} // namespace
