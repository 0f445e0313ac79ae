// The buzzer's wave table and sample generator, called directly, and the note recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "emulator/sound.h"
#include "firmware/target.h"

namespace {

// A tune for the generator: each step sets a tone and returns its length, as the firmware does.
struct Step {
    unsigned frequency, volume, msec;
};
std::vector<Step> steps;
size_t next_step;
int next_note_calls;
// How the tune sets each tone: straight into the generator, or through the front end's back end.
void (*set_tone)(unsigned frequency, unsigned volume);

uint16_t next_note() {
    next_note_calls++;
    if (next_step >= steps.size()) return 0;
    const Step &s = steps[next_step++];
    set_tone(s.frequency, s.volume);
    return static_cast<uint16_t>(s.msec);
}

class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        sound_wave = {};
        set_tone = SOUND_SetTone;
        steps.clear();
        next_step = 0;
        next_note_calls = 0;
    }
    // Starts the first step the way SOUND_Start does, then runs the generator buffer by buffer
    // until it completes; returns the left channel (checking that the right one is the same).
    static std::vector<float> run(uint16_t (*next)(), unsigned buffer = SOUND_FRAMES_PER_BUFFER) {
        SOUND_SetTone(steps[0].frequency, steps[0].volume);
        next_step = 1;
        SOUND_BeginNote(steps[0].msec);
        std::vector<float> left;
        std::vector<float> out(2 * buffer);
        for (int guard = 0; guard < 100000; guard++) {
            const bool more = SOUND_Generate(out.data(), buffer, next);
            for (unsigned i = 0; i < buffer; i++) {
                EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << left.size();
                left.push_back(out[2 * i]);
            }
            if (!more) return left;
        }
        ADD_FAILURE() << "the generator never completed";
        return left;
    }
};

double expected_sample(unsigned frequency, unsigned volume, size_t i) {
    const unsigned size = 44100 / frequency;
    return std::sin(2 * M_PI * static_cast<double>(i % size) / size) * volume / 100.0;
}

TEST_F(Sound, WaveTableHoldsOnePeriodSizedByIntegerDivision) {
    struct Case {
        unsigned frequency, volume;
        int32_t size;
        float peak; // largest sample of the table
    } cases[] = {
        {440, 100, 100, 1.0f},  // 44100 / 440 = 100 samples, so the tone sounds at 441 Hz
        {1047, 50, 42, 0.5f},   // c2 at half volume
        {7902, 100, 5, 0.951f}, // the highest note: 5 samples
        {220, 100, 200, 1.0f},  // the lowest note
        {1000, 0, 44, 0.0f},    // volume 0 is silence
        {440, 250, 100, 1.0f},  // more than 100 percent is full scale, never beyond
        {0, 100, 250, 0.0f},    // frequency 0: one silent period of 250 samples
        {100, 100, 250, 1.0f},  // below 177 Hz the period is cut to the table's 250 samples
        {30000, 100, 1, 0.0f},  // above half the sample rate nothing but zeros
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz at " << c.volume << "%");
        sound_wave = {};
        SOUND_SetTone(c.frequency, c.volume);
        ASSERT_EQ(sound_wave.table_size, c.size);
        float peak = 0;
        for (int32_t i = 0; i < c.size; i++)
            peak = std::max(peak, sound_wave.wave[i]);
        EXPECT_NEAR(peak, c.peak, 0.005); // the table need not hold the crest itself
        EXPECT_EQ(sound_wave.wave[0], 0.0f);
        if (c.frequency == 440 && c.volume == 100) {
            for (int32_t i = 0; i < c.size; i++)
                EXPECT_FLOAT_EQ(sound_wave.wave[i], static_cast<float>(std::sin(2 * M_PI * i / 100))) << i;
        }
    }
}

TEST_F(Sound, NoteLengthsAreCountedInFrames) {
    EXPECT_EQ(SOUND_Frames(10), 441);
    EXPECT_EQ(SOUND_Frames(1), 44);
    EXPECT_EQ(SOUND_Frames(2550), 112455);
    EXPECT_EQ(SOUND_Frames(4000000000u), INT32_MAX); // no overflow for absurd lengths
}

TEST_F(Sound, GeneratorPlaysNoteAfterNoteAndEndsTheTune) {
    steps = {{440, 100, 10}, {0, 100, 20}, {1000, 50, 5}};
    const std::vector<float> left = run(next_note);
    // 441 + 882 + 220 frames, then the rest of the last buffer is silence.
    const size_t rest_at = 441, third_at = 441 + 882, end = 441 + 882 + 220;
    ASSERT_EQ(left.size(), (end / 64 + 1) * 64u);
    for (size_t i = 0; i < rest_at; i++)
        ASSERT_NEAR(left[i], expected_sample(440, 100, i), 1e-6) << i;
    for (size_t i = rest_at; i < third_at; i++)
        ASSERT_EQ(left[i], 0.0f) << i;
    // Each note starts at the beginning of its period.
    for (size_t i = third_at; i < end; i++)
        ASSERT_NEAR(left[i], expected_sample(1000, 50, i - third_at), 1e-6) << i;
    for (size_t i = end; i < left.size(); i++)
        ASSERT_EQ(left[i], 0.0f) << i;
    EXPECT_EQ(next_note_calls, 3); // the third call ended the tune
}

TEST_F(Sound, GeneratorEndsAfterTheFirstNoteWithoutANextNoteFunction) {
    steps = {{440, 100, 10}};
    const std::vector<float> left = run(nullptr, 1000);
    ASSERT_EQ(left.size(), 1000u);
    EXPECT_NE(left[440], 0.0f);
    for (size_t i = 441; i < left.size(); i++)
        ASSERT_EQ(left[i], 0.0f) << i;
}

TEST_F(Sound, AStartOfZeroMillisecondsMovesOnAtOnce) {
    steps = {{440, 100, 0}, {880, 100, 10}};
    const std::vector<float> left = run(next_note, 1000);
    EXPECT_EQ(next_note_calls, 2);
    // One frame of the first note (its sample 0, silent), then 441 frames of 880 Hz.
    for (size_t i = 1; i < 442; i++)
        ASSERT_NEAR(left[i], expected_sample(880, 100, i - 1), 1e-6) << i;
    for (size_t i = 442; i < left.size(); i++)
        ASSERT_EQ(left[i], 0.0f) << i;
}

// The headless recorder takes each note when emulated time reaches it.
class Recorder : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr);
        set_tone = SOUND_SetFrequency;
        steps.clear();
        next_step = 0;
        next_note_calls = 0;
    }
    static std::string tones() {
        char *text = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&text, &len);
        SOUND_PrintTones(f);
        fclose(f);
        std::string s(text, len);
        free(text);
        return s;
    }
    static void start_tune() {
        SOUND_SetFrequency(steps[0].frequency, steps[0].volume);
        next_step = 1;
        SOUND_Start(steps[0].msec, next_note);
    }
    static void run_ms(unsigned ms) {
        while (ms--)
            HEADLESS_Tick();
    }
};

TEST_F(Recorder, NotesAppearAsTheirStartTimeIsReached) {
    steps = {{1047, 80, 100}, {0, 80, 50}, {1047, 80, 100}};
    start_tune();
    EXPECT_EQ(tones(), "tone 1047 80 100\n");
    run_ms(99);
    EXPECT_EQ(tones(), "");
    run_ms(1);
    EXPECT_EQ(tones(), "tone 0 0 50\n"); // a rest is silent whatever the volume
    run_ms(50);
    EXPECT_EQ(tones(), "tone 1047 80 100\n");
    run_ms(100);
    EXPECT_EQ(next_note_calls, 3);
    run_ms(1000);
    EXPECT_EQ(tones(), "");
    EXPECT_EQ(next_note_calls, 3); // the tune ended once
}

TEST_F(Recorder, ANewSoundCutsTheTuneThatPlays) {
    steps = {{440, 100, 100}, {880, 100, 100}, {1760, 100, 100}};
    start_tune();
    run_ms(150);
    // A beep without a next-note function, as the trims give.
    SOUND_SetFrequency(3951, 150);
    SOUND_StartWithoutVibrating(100, nullptr);
    run_ms(1000);
    EXPECT_EQ(tones(), "tone 440 100 100\ntone 880 100 100\ntone 3951 100 100\n");
    EXPECT_EQ(next_note_calls, 1);
    steps = {{440, 100, 100}, {880, 100, 100}};
    start_tune();
    SOUND_Stop();
    run_ms(1000);
    EXPECT_EQ(tones(), "tone 440 100 100\n");
}

} // namespace
