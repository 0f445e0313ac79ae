// The tunes of the sound events against sound.ini files: section lookup, note names, lengths and
// volume, and the files that give silence. The buzzer is a recording stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator/host.h"
#include "firmware/config/tx.h"
#include "firmware/music.h"
#include "firmware/target.h"
#include "tests/sound_front_end.h"

namespace {

std::vector<std::string> calls; // what the firmware asked of the buzzer, in order
uint16_t (*started_next_note)();

void fake_init() {}
void fake_set_frequency(unsigned frequency, unsigned volume) {
    calls.push_back("freq " + std::to_string(frequency) + " " + std::to_string(volume));
}
void fake_start(unsigned msec, uint16_t (*next_note)()) {
    calls.push_back("start " + std::to_string(msec));
    started_next_note = next_note;
}
void fake_stop() { calls.push_back("stop"); }

const HostSound fake_sound = {fake_init, fake_set_frequency, fake_start, fake_stop};
const HostFrontEnd front_end = front_end_with(zero_ms, &fake_sound);

class Music : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override {
        HOST_Install(&front_end);
        calls.clear();
        started_next_note = nullptr;
        Transmitter.volume = 10;
        dir = testing::TempDir() + "/music_test_" + std::to_string(getpid());
        std::filesystem::create_directories(dir + "/media");
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static void write(const std::string &text) { std::ofstream("media/sound.ini") << text; }
    // Plays the event and runs its tune to the end: one "FREQ VOLUME MS" entry per note.
    static std::vector<std::string> play(::Music event) {
        calls.clear();
        MUSIC_Play(event);
        std::vector<std::string> tones;
        if (calls.empty()) return tones;
        EXPECT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0], "stop"); // the tune that played is stopped before the new tone is set
        EXPECT_EQ(calls[1].rfind("freq ", 0), 0u);
        EXPECT_EQ(calls[2].rfind("start ", 0), 0u);
        EXPECT_EQ(started_next_note, next_note_cb);
        tones.push_back(calls[1].substr(5) + " " + calls[2].substr(6));
        for (int guard = 0; guard < 1000; guard++) {
            calls.clear();
            const uint16_t ms = next_note_cb();
            if (!ms) {
                EXPECT_LE(calls.size(), 1u);
                return tones;
            }
            EXPECT_EQ(calls.size(), 1u);
            tones.push_back(calls[0].substr(5) + " " + std::to_string(ms));
        }
        ADD_FAILURE() << "the tune never ended";
        return tones;
    }
};

using Tones = std::vector<std::string>;

TEST_F(Music, PlaysOnlyTheEventsSectionInFileOrder) {
    write("; tunes\n"
          "[startup]\n"
          "c1=100\n"
          "[ALARM2]\n"
          "C2 = 100\n"
          "xx: 50\n"
          "tempo=3\n"
          "c2=100 ; the same note again\n"
          "[alarm3]\n"
          "a4=500\n");
    EXPECT_EQ(play(MUSIC_ALARM2), (Tones{"1047 100 100", "0 100 50", "1047 100 100"}));
    EXPECT_EQ(play(MUSIC_STARTUP), (Tones{"523 100 100"}));
    EXPECT_EQ(play(MUSIC_ALARM1), Tones{}); // no section: silent
    EXPECT_EQ(play(MUSIC_TOTAL), Tones{});  // not an event
}

TEST_F(Music, EveryNoteNameHasItsEqualTemperedFrequency) {
    const char *names[] = {"xx",  "a",   "ax",  "b",   "c0",  "cx0", "d0",  "dx0", "e0",  "f0",  "fx0",
                           "g0",  "gx0", "a0",  "ax0", "b0",  "c1",  "cx1", "d1",  "dx1", "e1",  "f1",
                           "fx1", "g1",  "gx1", "a1",  "ax1", "b1",  "c2",  "cx2", "d2",  "dx2", "e2",
                           "f2",  "fx2", "g2",  "gx2", "a2",  "ax2", "b2",  "c3",  "cx3", "d3",  "dx3",
                           "e3",  "f3",  "fx3", "g3",  "gx3", "a3",  "ax3", "b3",  "c4",  "cx4", "d4",
                           "dx4", "e4",  "f4",  "fx4", "g4",  "gx4", "a4",  "ax4", "b4"};
    std::string ini = "[shutdown]\n";
    for (const char *n : names)
        ini += std::string(n) + "=20\n";
    write(ini);
    Tones expected;
    for (int k = 0; k < 64; k++) {
        const long hz = k ? std::lround(220 * std::pow(2.0, (k - 1) / 12.0)) : 0;
        expected.push_back(std::to_string(hz) + " 100 20");
    }
    EXPECT_EQ(play(MUSIC_SHUTDOWN), expected);
    EXPECT_EQ(expected[13], "440 100 20");
    EXPECT_EQ(expected[63], "7902 100 20");
}

TEST_F(Music, VolumeComesFromTheTransmitterAndTheSection) {
    struct Case {
        uint8_t tx_volume;
        const char *lines;
        unsigned volume;
    } cases[] = {
        {10, "", 100},
        {5, "", 50},
        {0, "", 0}, // silent, but the tune still runs its course
        {10, "volume=40\n", 40},
        {5, "volume=40\n", 20},
        {3, "volume=45\n", 13},
        {10, "volume=200\n", 100},
        {10, "volume=30\nvolume=70\n", 70},
        {10, "volume=abc\n", 0},
        {20, "", 100}, // a buzzer volume beyond 10 is full volume, never more
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        Transmitter.volume = c.tx_volume;
        write(std::string("[saving]\n") + c.lines + "g1=80\nc2=150\n");
        const std::string v = std::to_string(c.volume);
        EXPECT_EQ(play(MUSIC_SAVING), (Tones{"784 " + v + " 80", "1047 " + v + " 150"}));
    }
    // The last volume line wins wherever it stands.
    Transmitter.volume = 10;
    write("[saving]\nvolume=10\ng1=80\nvolume=90\n");
    EXPECT_EQ(play(MUSIC_SAVING), Tones{"784 90 80"});
}

TEST_F(Music, LengthsAreKeptInTenMillisecondSteps) {
    write("[alarm1]\nc3=2550\nc3=2599\nc3=2560\nc3=100\n" // lengths wrap at 2560 ms: 2560 ends the tune
          "[alarm2]\nd3=105\nd3=9\nd3=100\n"              // under 10 ms ends the tune
          "[alarm3]\ne3=5\ne3=100\n"                      // a first note under 10 ms: no tune
          "[alarm4]\ng3=+120\ng3=-50\ng3=100\n");         // a negative length reads as 0
    EXPECT_EQ(play(MUSIC_ALARM1), (Tones{"2093 100 2550", "2093 100 30"}));
    EXPECT_EQ(play(MUSIC_ALARM2), (Tones{"2349 100 100"}));
    EXPECT_EQ(play(MUSIC_ALARM3), Tones{});
    EXPECT_EQ(play(MUSIC_ALARM4), (Tones{"3136 100 120"}));
}

TEST_F(Music, ATuneHoldsAtMostAHundredNotes) {
    std::string ini = "[timer_warning]\n";
    for (int i = 0; i < 150; i++)
        ini += i < 100 ? "b2=10\n" : "c4=10\n";
    write(ini);
    EXPECT_EQ(play(MUSIC_TIMER_WARNING), Tones(100, "1976 100 10"));
}

TEST_F(Music, AnUnreadableOrMalformedFileIsSilentAndLeavesTheTunePlaying) {
    const char *files[] = {
        nullptr,                                   // no file
        "[startup]\n",                             // no notes
        "[startup]\nc1=100\njust words\n",         // a line with neither '=' nor ':'
        "[startup\nc1=100\n",                      // a header without ']'
        "[volume]\na1=80\n[startup]\nc1=100\nx\n", // a malformed line in another section
    };
    for (const char *f : files) {
        SCOPED_TRACE(f ? f : "(no file)");
        std::filesystem::remove("media/sound.ini");
        if (f) write(f);
        calls.clear();
        MUSIC_Play(MUSIC_STARTUP);
        EXPECT_TRUE(calls.empty()); // not even a stop
    }
}

TEST_F(Music, TheFileIsReadAnewOnEveryCall) {
    write("[volume]\na1=80\n");
    EXPECT_EQ(play(MUSIC_VOLUME), Tones{"880 100 80"});
    write("[volume]\nvolume=50\nb1=60\nc2=60\n");
    EXPECT_EQ(play(MUSIC_VOLUME), (Tones{"988 50 60", "1047 50 60"}));
    std::filesystem::remove("media/sound.ini");
    EXPECT_EQ(play(MUSIC_VOLUME), Tones{});
}

// A new tune replaces the one that plays: its notes take over only once the old stream is stopped.
TEST_F(Music, ANewTuneReplacesThePlayingOne) {
    write("[startup]\nc1=100\ne1=100\ng1=100\n[key_pressing]\nc4=20\nd4=30\n");
    MUSIC_Play(MUSIC_STARTUP);
    EXPECT_EQ(next_note_cb(), 100); // e1
    calls.clear();
    MUSIC_Play(MUSIC_KEY_PRESSING);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop", "freq 4186 100", "start 20"}));
    MUSIC_Play(MUSIC_ALARM1); // no such tune: the key tune plays on
    calls.clear();
    EXPECT_EQ(next_note_cb(), 30);
    EXPECT_EQ(calls, std::vector<std::string>{"freq 4699 100"});
    EXPECT_EQ(next_note_cb(), 0); // and ends there, not in the start-up tune
}

// Every event the firmware plays has a short tune in the bundled file, and no two are the same.
TEST_F(Music, TheBundledFileHasADistinctShortTuneForEveryEvent) {
    const char *root = getenv("QV_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(chdir((std::string(root) + "/filesystem/voza7d-256").c_str()), 0);
    std::vector<Tones> seen;
    for (int e = 0; e < MUSIC_TOTAL; e++) {
        SCOPED_TRACE(e);
        const Tones t = play(static_cast<::Music>(e));
        ASSERT_FALSE(t.empty());
        unsigned total = 0;
        for (const std::string &tone : t)
            total += std::stoul(tone.substr(tone.rfind(' ') + 1));
        EXPECT_LE(total, 1500u);
        for (const Tones &other : seen)
            EXPECT_NE(t, other);
        seen.push_back(t);
    }
    // The shut-down tune ends within the 700 ms the firmware waits for it.
    unsigned shutdown = 0;
    for (const std::string &tone : seen[MUSIC_SHUTDOWN])
        shutdown += std::stoul(tone.substr(tone.rfind(' ') + 1));
    EXPECT_LE(shutdown, 700u);
}

} // namespace
