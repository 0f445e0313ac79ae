// The headless runner's timeline: script waits count every emulated millisecond, a firmware loop
// that busy-waits for a key sees the script's keys through the event poll, and the interrupt work
// never interrupts itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "emulator/channels.h"
#include "emulator/headless/headless.h"
#include "firmware/misc.h"
#include "firmware/target.h"

namespace {

FILE *script_of(const char *text) { return fmemopen(const_cast<char *>(text), strlen(text), "r"); }

TEST(Headless, BusyWaitingForEnterSeesTheScriptsKeys) {
    static const char text[] = "wait 150\nkey Return\n";
    FILE *f = script_of(text);
    HEADLESS_Install(f, nullptr);
    CLOCK_Init();
    PWR_Sleep(); // the script starts; the sleep ends after 100 ms with 50 ms of the wait left
    EXPECT_EQ(CLOCK_getms(), 100u);
    wait_press(); // the key goes down at 150; the loop sees it after its next 1 ms step
    EXPECT_EQ(CLOCK_getms(), 151u);
    EXPECT_NE(ScanButtons() & (1u << 12), 0u);
    wait_release();
    EXPECT_EQ(CLOCK_getms(), 181u);
    fclose(f);
}

// Commands that print never run in the middle of drawing (the firmware polls for input there
// too), but do run in a busy-wait, where the screen is finished: the firmware may busy-wait for
// Enter for as long as the script likes.
TEST(Headless, OutputCommandsRunInBusyWaitsButNotAtOtherPolls) {
    static const char text[] = "wait 120\ntime\nchannels\nwait 10\ntime\n";
    FILE *f = script_of(text);
    HEADLESS_Install(f, nullptr);
    CLOCK_Init();
    testing::internal::CaptureStdout();
    PWR_Sleep(); // 100 ms of the wait pass here
    for (int i = 0; i < 20; i++)
        CLOCK_Idle(); // the other 20
    for (int i = 0; i < 5; i++)
        PWR_CheckPowerSwitch(); // polls while drawing: "time" must not run here
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    const uint32_t until = CLOCK_getms() + 50;
    while (CLOCK_getms() < until) { // a busy-wait: both commands run at its first step
        PWR_CheckPowerSwitch();
        CLOCK_Idle();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "time: 120\nchannels: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\ntime: 130\n");
    fclose(f);
}

int depth, max_depth, calls;
uint16_t sleepy_callback() {
    depth++;
    calls++;
    if (depth > max_depth) max_depth = depth;
    _usleep(3000); // longer than the timer period
    depth--;
    return 1;
}

TEST(Headless, InterruptWorkDoesNotNest) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    CLOCK_StartTimer(100, sleepy_callback);
    for (int i = 0; i < 200; i++)
        HEADLESS_Tick();
    EXPECT_EQ(max_depth, 1);
    EXPECT_GT(calls, 10);
}

} // namespace

namespace {

TEST(Headless, TheEndOfTheScriptEndsALoopWaitingForAKey) {
    static const char text[] = "wait 150\n";
    EXPECT_EXIT(
        {
            HEADLESS_Install(fmemopen(const_cast<char *>(text), strlen(text), "r"), nullptr);
            CLOCK_Init();
            PWR_Sleep();
            wait_press(); // no key comes: the run ends when the script does
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

// Script lines: a NUL byte or a line past the limit is an error whatever the bytes are, comments
// of any length are skipped, and an error message quotes at most 60 characters, escaped.
namespace {

struct BadScript {
    const char *name;
    std::string text;
    std::string message; // the whole standard error, as a regular expression
};

std::string repeat(char c, size_t n) { return std::string(n, c); }
// A string literal with its NUL bytes.
template <size_t N> std::string bytes(const char (&text)[N]) { return std::string(text, N - 1); }

void run_script(const std::string &text) {
    HEADLESS_Install(fmemopen(const_cast<char *>(text.data()), text.size(), "r"), nullptr);
    CLOCK_Init();
    PWR_Sleep();
}

TEST(HeadlessScript, MalformedLinesEndTheRunWithStatus2) {
    // Binary bytes without a line end or a NUL: the message shows 60 of them, each escaped.
    std::string garbage;
    for (size_t i = 0; i < 10000; i++)
        garbage += static_cast<char>(0x80 + (i * 37) % 128);
    const BadScript cases[] = {
        {"nul", bytes("wait 1\0garbage\ntime\n"),
         "script line 1: NUL byte in the line 'wait 1\\\\x00garbage'\n"},
        {"nul on line 2", bytes("# a\nwait 1\0\n"), "script line 2: NUL byte in the line 'wait 1\\\\x00'\n"},
        {"too long", "wait 1\n" + repeat('a', 5000) + "\n",
         "script line 2: line too long \\(more than 4095 characters\\): '" + repeat('a', 60) +
             "'\\.\\.\\.\n"},
        {"binary", garbage,
         "script line 1: line too long \\(more than 4095 characters\\): "
         "'(\\\\x[89a-f][0-9a-f]){60}'\\.\\.\\.\n"},
        {"escaped word", "\x01\x7f\\x\n", "script line 1: unknown command '\\\\x01\\\\x7f\\\\\\\\x'\n"},
        {"long word", "key " + repeat('k', 300) + "\n",
         "script line 1: unknown key '" + repeat('k', 60) + "'\\.\\.\\.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(run_script(c.text), ::testing::ExitedWithCode(2), std::string("^") + c.message + "$");
    }
}

TEST(HeadlessScript, AStreamOfZerosEndsAtTheLineLimit) {
    EXPECT_EXIT(
        {
            HEADLESS_Install(fopen("/dev/zero", "r"), nullptr);
            CLOCK_Init();
            PWR_Sleep();
        },
        ::testing::ExitedWithCode(2), "^script line 1: NUL byte in the line '(\\\\x00){60}'\\.\\.\\.\n$");
}

TEST(HeadlessScript, CommentsOfAnyLengthAreSkipped) {
    const std::string text = "#" + repeat('x', 10000) + "\n  # " + bytes("\0\xff") + repeat('y', 5000) +
                             "\n\n \t\ntime\nwait 200\njump\n";
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    HEADLESS_Install(f, nullptr);
    CLOCK_Init();
    testing::internal::CaptureStdout();
    PWR_Sleep();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "time: 0\n");
    // The comment lines count: the bad command, after the wait, is on line 7.
    EXPECT_EXIT(PWR_Sleep();
                PWR_Sleep(), ::testing::ExitedWithCode(2), "^script line 7: unknown command 'jump'\n$");
    fclose(f);
}

} // namespace

// The README's command table of the headless runner names exactly the commands of the runner's
// table: the first word of every `code` span in a row's first column.
TEST(HeadlessCommands, TheReadmeListsExactlyTheCommandsOfTheTable) {
    const char *source = getenv("QV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream readme(std::string(source) + "/README.md");
    ASSERT_TRUE(readme.is_open());
    std::set<std::string> listed;
    bool in_section = false, in_table = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("#", 0) == 0) {
            in_section = line == "### The headless runner";
            in_table = false;
        } else if (in_section && line.rfind("| Command | Effect |", 0) == 0) {
            in_table = true;
        } else if (in_table && line.rfind("|", 0) != 0) {
            in_table = false;
        } else if (in_table && line.rfind("|---", 0) != 0) {
            const std::string cell = line.substr(1, line.find('|', 1) - 1);
            for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
                const size_t close = cell.find('`', open + 1);
                ASSERT_NE(close, std::string::npos) << line;
                const std::string code = cell.substr(open + 1, close - open - 1);
                listed.insert(code.substr(0, code.find(' ')));
                open = close;
            }
        }
    }
    std::set<std::string> table;
    for (const auto &c : HEADLESS_Commands())
        EXPECT_TRUE(table.insert(c.name).second) << "twice in the table: " << c.name;
    EXPECT_EQ(listed, table);
}
