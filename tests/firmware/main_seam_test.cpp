// The start-up order and the event loop's cadence. The modules that main calls are replaced here
// by recording stand-ins (weak, so that a module once built replaces its stand-in; its entries then
// leave the trace and the expectations below must follow).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator/headless/headless.h"
#include "firmware/battery.h"
#include "firmware/config/display.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/main.h"
#include "firmware/mixer.h"
#include "firmware/music.h"
#include "firmware/target.h"
#include "firmware/timer.h"

namespace {
FILE *trace_file;
int mixer_passes;
uint8_t battery_bits;
uint8_t music_shutdown;

void trace(const char *what) {
    // Calls made before the child opens the file leave no entry.
    if (trace_file) {
        fprintf(trace_file, "%s %u\n", what, CLOCK_getms());
        // Flushing each entry keeps the trace complete up to the last call, however the child
        // ends.
        fflush(trace_file);
    }
}
} // namespace

// The entry's text is the function name itself, so expectations can quote it. The body runs after
// the trace and is empty for void functions; the others need a return statement there.
#define STAND_IN(ret, name, params, body)                                                                    \
    __attribute__((weak)) ret name params {                                                                  \
        trace(#name);                                                                                        \
        body                                                                                                 \
    }

volatile int32_t Channels[NUM_OUT_CHANNELS] __attribute__((weak));
TransmitterRecord Transmitter __attribute__((weak));
DisplaySettings Display __attribute__((weak));
// The telemetry store comes in with the headless runner; these keep the model and the protocol
// manager out of the link.
ModelRecord Model __attribute__((weak));
__attribute__((weak)) int PROTOCOL_GetTelemetryState() { return 0; }
__attribute__((weak)) void PROTOCOL_ResetTelemetry() {}
__attribute__((weak)) void PAGE_ShowTelemetryAlarm() {}

// Counted rather than traced; the count shows up in the PROTOCOL_InitModules entry, which proves
// how many passes came before it.
__attribute__((weak)) void MIXER_CalcChannels() { mixer_passes++; }
__attribute__((weak)) void BUTTON_Handler() { trace("BUTTON_Handler"); }
__attribute__((weak)) void INPUT_CheckChanges() {}
__attribute__((weak)) void SOUND_Init() {}
__attribute__((weak)) void SOUND_SetFrequency(unsigned, unsigned) {}
__attribute__((weak)) void SOUND_Start(unsigned, uint16_t (*)()) {}
__attribute__((weak)) void SOUND_StartWithoutVibrating(unsigned, uint16_t (*)()) {}
__attribute__((weak)) void SOUND_Stop() {}
__attribute__((weak)) const char *_tr(const char *text) { return text; }
__attribute__((weak)) uint8_t CONFIG_GetCurrentModel() { return Transmitter.current_model; }
__attribute__((weak)) void MUSIC_Play(Music m) {
    char text[32];
    snprintf(text, sizeof text, "MUSIC_Play(%d)", m);
    trace(text);
}
__attribute__((weak)) void PROTOCOL_InitModules() {
    char text[64];
    snprintf(text, sizeof text, "PROTOCOL_InitModules(after %d mixer passes)", mixer_passes);
    trace(text);
}
// The same bits are reported for the whole run, so a test picks one battery state per run.
__attribute__((weak)) uint8_t BATTERY_Check() { return battery_bits; }
// Carries the test's choice of shutdown music into the settings, at the point where the firmware
// expects them to be loaded.
__attribute__((weak)) void CONFIG_LoadTx() {
    trace("CONFIG_LoadTx");
    Transmitter.mode = MODE_2;
    Transmitter.music_shutdown = music_shutdown;
}
STAND_IN(void, MIXER_Init, (), )
STAND_IN(void, TIMER_Update, (), )
// The rest of the timer module, so that its object (and what it reads) stays out of this link.
__attribute__((weak)) void TIMER_Init() {}
__attribute__((weak)) void TIMER_Reset(unsigned) {}
__attribute__((weak)) void TIMER_StartStop(unsigned) {}
__attribute__((weak)) int32_t TIMER_GetValue(unsigned) { return 0; }
__attribute__((weak)) void TIMER_SetValue(unsigned, int32_t) {}
__attribute__((weak)) void TIMER_Power() {}
// The assignment yields the first character itself, so its address is the buffer: the caller gets
// back its own buffer holding an empty string.
__attribute__((weak)) const char *TIMER_SetString(char *buffer, int32_t) { return &(*buffer = '\0'); }
__attribute__((weak)) char *TIMER_Name(char *buffer, unsigned) { return &(*buffer = '\0'); }
STAND_IN(void, TELEMETRY_Alarm, (), )
STAND_IN(void, DATALOG_Init, (), )
STAND_IN(void, DATALOG_Update, (), )
STAND_IN(void, AUTODIMMER_Init, (), )
STAND_IN(void, AUTODIMMER_Update, (), )
STAND_IN(void, CONFIG_SaveTxIfNeeded, (), )
STAND_IN(int, CONFIG_ReadModel, (int), return 0;)
STAND_IN(void, CONFIG_SaveModelIfNeeded, (), )
STAND_IN(int, CONFIG_ReadDisplay, (), return 0;)
STAND_IN(void, CONFIG_ReadLang, (unsigned), )
STAND_IN(void, LCD_DrawUSBLogo, (int, int), )
STAND_IN(void, LCD_SetFont, (unsigned), )
STAND_IN(void, LCD_SetFontColor, (uint16_t), )
STAND_IN(void, GUI_HandleButtons, (int), )
STAND_IN(void, GUI_DrawScreen, (), )
STAND_IN(void, GUI_RefreshScreen, (), )
STAND_IN(void, PAGE_Init, (), )
STAND_IN(void, PAGE_Event, (), )
STAND_IN(void, PAGE_Test, (), )
STAND_IN(void, PROTOCOL_CheckDialogs, (), )

namespace {

struct Entry {
    std::string what;
    uint32_t ms;
};

// Gives each test its own working directory with a file tree in it, so scripts and traces of
// different tests cannot mix.
class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must be a writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/qv_startup_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(system(("mkdir -p " + dir + "/filesystem/voza7d-256").c_str()), 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override { (void)!system(("rm -rf " + dir).c_str()); }

    // Runs the firmware in a child process on the given script; returns the trace it left.
    std::vector<Entry> run(const std::string &script, bool mount = true) {
        const std::string path = dir + "/script";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the child opens it.
        std::ofstream(path) << script;
        const std::string trace_path = dir + "/trace";
        // Only the file tree goes; the script and the trace sit beside it and survive.
        if (!mount) (void)!system(("rm -rf " + dir + "/filesystem").c_str());
        // The child must end with exit code 0. Its exit handler is registered before the firmware
        // starts, so a normal exit adds an "exit" entry with the time at which it happened.
        EXPECT_EXIT(
            {
                trace_file = fopen(trace_path.c_str(), "w");
                atexit([] { trace("exit"); });
                HEADLESS_Install(fopen(path.c_str(), "r"), dir.c_str());
                firmware_main();
            },
            ::testing::ExitedWithCode(0), "");
        std::vector<Entry> entries;
        std::ifstream in(trace_path);
        std::string line;
        while (std::getline(in, line)) {
            // Splits at the last space because the text may contain spaces itself:
            // "PROTOCOL_InitModules(after 1 mixer passes) 100" gives the text up to the bracket
            // and 100 ms.
            const auto sp = line.rfind(' ');
            entries.push_back({line.substr(0, sp), static_cast<uint32_t>(std::stoul(line.substr(sp + 1)))});
        }
        return entries;
    }
    // First entry that begins with the given text, or -1. Prefix matching lets
    // "PROTOCOL_InitModules" find its entry without knowing the pass count.
    static int index_of(const std::vector<Entry> &t, const std::string &what) {
        for (size_t i = 0; i < t.size(); i++)
            if (t[i].what.rfind(what, 0) == 0) return static_cast<int>(i);
        return -1;
    }
    // Unlike index_of, this compares the whole text.
    static int count(const std::vector<Entry> &t, const std::string &what) {
        int n = 0;
        for (const auto &e : t)
            n += e.what == what;
        return n;
    }
    std::string dir;
};

TEST_F(Startup, StartsEverythingInOrderAndTheProtocolAfterTheFirstTick) {
    const auto t = run("");
    const char *order[] = {"CONFIG_LoadTx", "CONFIG_ReadDisplay", "CONFIG_ReadModel", "CONFIG_ReadLang",
                           "LCD_SetFont",   "LCD_SetFontColor",   "MUSIC_Play(0)",    "GUI_HandleButtons",
                           "MIXER_Init",    "PAGE_Init",          "DATALOG_Init",     "PROTOCOL_InitModules",
                           "GUI_DrawScreen"};
    // Starting at -1 makes a missing first name fail too, since index_of then returns -1, which is
    // not greater. Names that recur are judged by their first entry.
    int last = -1;
    for (const char *what : order) {
        const int i = index_of(t, what);
        EXPECT_GT(i, last) << what << " missing or out of order";
        last = i;
    }
    const auto &proto = t[index_of(t, "PROTOCOL_InitModules")];
    EXPECT_EQ(proto.ms, 100u); // the first 100 ms tick after the callbacks were armed
    EXPECT_EQ(proto.what, "PROTOCOL_InitModules(after 1 mixer passes)");
    EXPECT_EQ(index_of(t, "LCD_DrawUSBLogo"), -1);
}

TEST_F(Startup, WithoutTheFileTreeShowsTheUsbLogoAndWaitsForThePowerKey) {
    // After C++ escaping the script reads "wait 500" and then "key \", the backslash being the
    // power key.
    const auto t = run("wait 500\nkey \\\n", false);
    EXPECT_GE(index_of(t, "LCD_DrawUSBLogo"), 0);
    EXPECT_EQ(index_of(t, "CONFIG_LoadTx"), -1);
    EXPECT_EQ(t.back().what, "exit");
    EXPECT_EQ(t.back().ms, 500u); // the power key went down after 500 ms
}

TEST_F(Startup, PowerKeySavesAndExitsAtOnce) {
    const auto t = run("wait 1000\nkey \\\n");
    const int model = index_of(t, "CONFIG_SaveModelIfNeeded");
    const int tx = index_of(t, "CONFIG_SaveTxIfNeeded");
    ASSERT_GE(model, 0);
    // The model is saved before the transmitter settings.
    EXPECT_GT(tx, model);
    EXPECT_GT(model, index_of(t, "PAGE_Test"));
    EXPECT_EQ(index_of(t, "MUSIC_Play(1)"), -1);
    EXPECT_EQ(t.back().what, "exit");
    // Equal times show that nothing waits between the last save and the exit when shutdown music
    // is off.
    EXPECT_EQ(t.back().ms, t[tx].ms);
    // The key goes down at 1000 ms; the slack covers one 100 ms tick and one 5 ms pass.
    EXPECT_LE(t.back().ms, 1100u + 5);
}

TEST_F(Startup, PowerKeyWithShutdownMusicWaits700ms) {
    // Must be set before run(), as the child copies it in CONFIG_LoadTx.
    music_shutdown = 1;
    const auto t = run("wait 1000\nkey \\\n");
    const int tune = index_of(t, "MUSIC_Play(1)");
    ASSERT_GE(tune, 0);
    EXPECT_GT(tune, index_of(t, "CONFIG_SaveTxIfNeeded"));
    EXPECT_EQ(t.back().what, "exit");
    // Measured from the tune's own entry, so the result does not depend on when the key press was
    // noticed.
    EXPECT_EQ(t.back().ms, t[tune].ms + 700);
}

TEST_F(Startup, BatteryCriticalStateDoesNotSaveAgain) {
    battery_bits = BATTERY_CRITICAL;
    const auto t = run("wait 300\nkey \\\n");
    // No save may appear anywhere in the trace, not even on the power key, which does save in
    // PowerKeySavesAndExitsAtOnce.
    EXPECT_EQ(index_of(t, "CONFIG_SaveModelIfNeeded"), -1);
    EXPECT_EQ(index_of(t, "CONFIG_SaveTxIfNeeded"), -1);
    EXPECT_EQ(t.back().what, "exit");
}

TEST_F(Startup, ButtonsEveryPassAndPagesOnlyOnThe100msTick) {
    const auto t = run("wait 1000\n");
    const int buttons = count(t, "BUTTON_Handler");
    const int pages = count(t, "PAGE_Event");
    // Equal counts tie the screen refresh and the timers to the same tick as the page events.
    EXPECT_EQ(pages, count(t, "GUI_RefreshScreen"));
    EXPECT_EQ(pages, count(t, "TIMER_Update"));
    // Ticks at 100, 200, ... 1000 ms make 10; the upper bound allows one more at the edge of the
    // run.
    EXPECT_GE(pages, 10);
    EXPECT_LE(pages, 11);
    EXPECT_GE(buttons, 200); // one pass per 5 ms tick
    for (const auto &e : t)
        if (e.what == "PAGE_Event") EXPECT_EQ(e.ms % 100, 0u) << e.ms;
}

} // namespace
