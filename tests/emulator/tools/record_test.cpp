// Recording the window's actions as a script: the script names of the keys the window reports,
// the wait lines on the emulated clock, releases of held keys, stick moves, and a recording that
// cannot be written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "emulator/host.h"
#include "emulator/tools/record.h"

namespace {

TEST(Record, KeyNamesAsTheScriptTakesThem) {
    struct Case {
        const char *text;
        int key;
        bool shift;
        const char *name;
    };
    const Case cases[] = {
        {"q", 'q', false, "q"},
        {"Q", 'q', true, "Q"},
        {";", ';', false, ";"},
        {":", ';', true, "Shift+;"},
        {"\\", '\\', false, "\\"},
        {"", KEY_LEFT, false, "Left"},
        {"", KEY_UP, true, "Shift+Up"},
        {"\r", KEY_RETURN, false, "Return"},
        {"\x1b", KEY_ESCAPE, false, "Escape"},
        {"\r", 0xff8d, false, "Return"}, // the keypad's Enter types a carriage return
        {"", 0xffbe, false, ""},         // F1 types nothing: no script name
        {" ", ' ', false, ""},           // nor has the space bar
    };
    for (const auto &c : cases)
        EXPECT_EQ(RECORD_KeyName(c.text, c.key, c.shift), c.name) << c.key;
}

class Recording : public ::testing::Test {
  protected:
    void SetUp() override {
        HOST_ClearFailures();
        file = tmpfile();
        ASSERT_NE(file, nullptr);
        RECORD_Start(file, "test.script");
    }
    void TearDown() override {
        RECORD_Stop();
        fclose(file);
    }
    std::string text() {
        fflush(file);
        rewind(file);
        std::string s;
        for (int c; (c = getc(file)) != EOF;)
            s += static_cast<char>(c);
        return s;
    }
    FILE *file = nullptr;
};

TEST_F(Recording, WaitsCountFromTheFirstIdleOnTheEmulatedClock) {
    RECORD_Begin(123);
    RECORD_Begin(500); // only the first counts
    RECORD_KeyDown("Q", 'q', true, 400);
    RECORD_KeyUp('q', false, 430); // Shift let go first: released under the name it was pressed with
    RECORD_Stick(SLOT_LEFT_V, 2500, 430);
    RECORD_Stick(SLOT_LEFT_V, 2500, 440); // no move
    RECORD_Stick(SLOT_RIGHT_H, -10000, 450);
    RECORD_Stick(SLOT_SPARE1, 100, 460); // feeds no input
    RECORD_KeyDown("", KEY_DOWN, false, 460);
    RECORD_KeyDown("z", 'z', false, 470);
    RECORD_ReleaseAll(480); // the window lost the keyboard: both keys go up
    RECORD_ReleaseAll(490);
    RECORD_KeyUp('z', false, 495);        // its release after all comes to nothing new
    RECORD_Stick(SLOT_LEFT_V, 2500, 500); // a key was pressed since: written again
    EXPECT_EQ(text(), "wait 277\ndown Q\nwait 30\nup Q\nstick ELE 2500\nwait 20\nstick AIL -10000\nwait 10\n"
                      "down Down\nwait 10\ndown z\nwait 10\nup Down\nup z\nwait 15\nup z\nwait 5\n"
                      "stick ELE 2500\n");
}

// The window's end: the time up to it, and a second more so that the replay's firmware can finish
// switching off; nothing is written after it.
TEST_F(Recording, TheEndLeavesTheReplayTimeToFinish) {
    RECORD_Begin(100);
    RECORD_KeyDown("\\", '\\', false, 150);
    RECORD_End(900);
    RECORD_KeyUp('\\', false, 950);
    EXPECT_EQ(text(), "wait 50\ndown \\\nwait 750\n# the window ended here\nwait 1000\n");
    EXPECT_FALSE(RECORD_Active());
}

TEST_F(Recording, EventsBeforeTheFirstIdleStartAtOnce) {
    RECORD_KeyDown("x", 'x', false, 50);
    RECORD_Begin(100);
    RECORD_KeyUp('x', false, 120);
    EXPECT_EQ(text(), "down x\nwait 70\nup x\n");
}

TEST(RecordFailure, AWriteErrorStopsTheRecordingWithOneMessage) {
    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    HOST_ClearFailures();
    RECORD_Start(full, "rec.script");
    testing::internal::CaptureStderr();
    RECORD_KeyDown("q", 'q', false, 10);
    RECORD_KeyUp('q', false, 20);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "emu_voza7d: cannot write the recording 'rec.script': No space left on device; recording "
                   "stopped\n");
    EXPECT_FALSE(RECORD_Active());
    EXPECT_TRUE(HOST_Failed());
    fclose(full);
}

} // namespace
