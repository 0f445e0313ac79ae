// A robustness walk over every page: the whole firmware starts over a copy of the bundled tree with
// one of its models, opens a page and gets a long pseudo-random sequence of the six navigation keys
// (taps, presses, long presses, two keys at once, pauses) on the emulated clock, so that the page
// steps, the sub-screens, keyboards and dialogs all run. Whenever the walk has left for the main
// page the page is opened again. At the end Exit alone must lead back to the main page with no
// modal state left and a live key handler, and the model and transmitter files saved then must
// parse back into the records that were saved. The sanitizers of the test build catch overruns.
//
// The keys reach the firmware where the real ones do: in the clock's ticks, which every sleep and
// busy-wait of the firmware runs, so a page that waits for a key in a loop of its own sees them.
//
// QV_WALK_SEED (default 1) chooses the key sequence and QV_WALK_SECONDS (default 6) the emulated
// length of its random part; fuzz/page_walk.sh runs longer walks over many seeds (make fuzz).
// QV_WALK_TRACE prints the pages the walk goes through.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator/channels.h"
#include "emulator/host.h"
#include "emulator/sound.h"
#include "firmware/buttons.h"
#include "firmware/config/display.h"
#include "firmware/config/language.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/datalog.h"
#include "firmware/gui/gui.h"
#include "firmware/lcd/lcd.h"
#include "firmware/main.h"
#include "firmware/misc.h"
#include "firmware/mixer.h"
#include "firmware/music.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"
#include "firmware/target.h"

namespace {

constexpr uint32_t NAV_MASK = CHAN_ButtonMask(BUT_LEFT) | CHAN_ButtonMask(BUT_RIGHT) |
                              CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_DOWN) |
                              CHAN_ButtonMask(BUT_ENTER) | CHAN_ButtonMask(BUT_EXIT);
constexpr uint32_t FIRST_EXPIRY_MS = 100;
constexpr uint32_t SLEEP_MAX_MS = 100;
// How many Exit presses must bring any page back to the main page: a sub-screen in a page in a
// submenu is four levels deep, and a dialog or a keyboard may take one more each.
constexpr unsigned EXIT_PRESSES = 12;

// ---- the key timeline -----------------------------------------------------------------------------

// From `at` on, the navigation keys held are `keys`.
struct KeyChange {
    uint32_t at;
    uint32_t keys;
};

uint32_t mask_of(unsigned k) {
    static constexpr Button KEYS[] = {BUT_LEFT, BUT_RIGHT, BUT_UP, BUT_DOWN, BUT_ENTER, BUT_EXIT};
    return CHAN_ButtonMask(KEYS[k]);
}

// A pseudo-random walk of `ms` emulated milliseconds from `from` on. Exit is rarer than the other
// keys, so that the walk gets deep into the page before it leaves.
std::vector<KeyChange> random_keys(uint32_t seed, uint32_t from, uint32_t ms) {
    std::mt19937 rng(seed);
    auto between = [&](uint32_t lo, uint32_t hi) {
        return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
    };
    // Left, Right, Up, Down, Enter, Exit.
    std::discrete_distribution<unsigned> key({16, 16, 20, 20, 20, 8});
    std::vector<KeyChange> out;
    uint32_t t = from;
    while (t < from + ms) {
        const uint32_t k = mask_of(key(rng));
        const unsigned kind = between(0, 99);
        if (kind < 60) { // a press shorter than a long press
            out.push_back({t, k});
            t += between(8, 300);
            out.push_back({t, 0});
            t += between(5, 250);
        } else if (kind < 75) { // a long press, repeating while held
            out.push_back({t, k});
            t += between(520, 1600);
            out.push_back({t, 0});
            t += between(5, 300);
        } else if (kind < 82) { // a tap within one button scan
            out.push_back({t, k});
            out.push_back({t + between(1, 4), 0});
            t += between(10, 120);
        } else if (kind < 92) { // a second key pressed while the first is held, released in any order
            const uint32_t k2 = mask_of(key(rng));
            out.push_back({t, k});
            t += between(5, 400);
            out.push_back({t, k | k2});
            t += between(5, 700);
            out.push_back({t, between(0, 1) ? k : k2});
            t += between(5, 300);
            out.push_back({t, 0});
            t += between(5, 200);
        } else { // a pause: the page's steps run on their own
            t += between(300, 2500);
        }
    }
    return out;
}

// The keys of the end: Exit pressed again and again, then Enter and Exit on the main page (the
// menu opens and closes when the key handlers are alive).
std::vector<KeyChange> exit_keys(uint32_t from) {
    std::vector<KeyChange> out;
    uint32_t t = from + 1000; // every key of the walk is up by now
    for (unsigned i = 0; i < EXIT_PRESSES; i++, t += 500) {
        out.push_back({t, CHAN_ButtonMask(BUT_EXIT)});
        out.push_back({t + 80, 0});
    }
    return out;
}

// ---- a front end that plays the timeline ------------------------------------------------------------

struct Walk {
    std::vector<KeyChange> keys;
    size_t next = 0;
    uint32_t now = 0;
    bool timer_started = false;
    uint32_t timer_start = 0;
    uint32_t usec_left = 0;
    uint32_t end_from = UINT32_MAX; // the end: Exit alone from here on
    uint32_t give_up_at = 0;        // a walk still running then is stuck
    bool keys_changed = false;
    std::vector<std::string> save_failures;
} walk;

void tick() {
    walk.now++;
    while (walk.next < walk.keys.size() && walk.keys[walk.next].at <= walk.now) {
        gui.buttons = (gui.buttons & ~NAV_MASK) | walk.keys[walk.next++].keys;
        walk.keys_changed = true;
    }
    if (walk.now >= walk.give_up_at) {
        fprintf(stderr, "the walk is stuck at %u ms: page %u, modal %u, dialog %s\n", walk.now, PAGE_GetID(),
                PAGE_GetModal(), GUI_IsModal() ? "shown" : "none");
        abort();
    }
    // Time that passes inside the interrupt work (a protocol's _usleep) only moves the clock.
    static bool in_alarm;
    if (walk.timer_started && !in_alarm && walk.now - walk.timer_start >= FIRST_EXPIRY_MS) {
        in_alarm = true;
        ALARMhandler();
        in_alarm = false;
    }
}

const HostFrontEnd walk_front_end = {
    .now_ms = [] { return walk.now; },
    .start_timer =
        [] {
            walk.timer_started = true;
            walk.timer_start = walk.now;
            return true;
        },
    .timer_armed = nullptr,
    // The USB drive stays on until Enter (the firmware waits for it in a loop of its own): at the
    // end Enter turns it off, so that Exit can go on.
    .idle =
        [] {
            tick();
            if (walk.now >= walk.end_from && PAGE_GetID() == PAGEID_USB)
                gui.buttons = walk.now / 100 % 2 ? CHAN_ButtonMask(BUT_ENTER) : 0;
        },
    .usleep =
        [](uint32_t usec) {
            walk.usec_left += usec;
            for (; walk.usec_left >= 1000; walk.usec_left -= 1000)
                tick();
        },
    .sleep =
        [] {
            walk.keys_changed = false;
            for (uint32_t slept = 0; slept < SLEEP_MAX_MS && !priority_ready && !walk.keys_changed; slept++)
                tick();
        },
    .poll = [] {},
    .build_window = [] { gui.init_pending = 1; },
    .lcd_repaint = [] {},
    .exit =
        [](int status) {
            fprintf(stderr, "the firmware ended (status %d) during the walk\n", status);
            abort();
        },
    .sound = &SOUND_Recorder,
    .save_failed =
        [](const char *path, const char *reason) {
            walk.save_failures.push_back(std::string(path) + ": " + reason);
        },
};

// The firmware's start-up, with model `model_num` made the tree's current model first.
void start_up(unsigned model_num) {
    const char *tx = "filesystem/voza7d-256/tx.ini";
    std::ifstream in(tx, std::ios::binary);
    std::string text, line;
    while (std::getline(in, line))
        if (line.rfind("current_model=", 0) != 0) text += line + "\n";
    in.close();
    std::ofstream(tx, std::ios::binary) << "current_model=" << model_num << "\n" << text;
    FIRMWARE_StartUp();
    ASSERT_EQ(CONFIG_GetCurrentModel(), model_num);
}

// Puts a helicopter model on the standard mixer the ways the model setup page offers: its own
// rules when they have the standard mixer's shape, else the standard helicopter template.
void to_standard_mixer() {
    ASSERT_EQ(Model.type, MODELTYPE_HELI);
    if (STDMIXER_ValidateTraditionModel()) {
        Model.mixer_mode = MIXER_STANDARD;
        STDMIXER_SetChannelOrderByProtocol();
        STDMIXER_SaveSwitches();
    } else {
        ASSERT_TRUE(CONFIG_ReadTemplate("heli_std.ini"));
    }
    ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
}

// With QV_WALK_TRACE set, every change of the page or of the modal flag is printed.
void trace_page() {
    static const bool on = getenv("QV_WALK_TRACE") != nullptr;
    static unsigned page = UINT_MAX, modal = UINT_MAX;
    if (!on || (PAGE_GetID() == page && PAGE_GetModal() == modal)) return;
    page = PAGE_GetID();
    modal = PAGE_GetModal();
    fprintf(stderr, "%u ms: page %u, modal %u\n", walk.now, page, modal);
}

// The main loop until the timeline has been played.
void run_loop(unsigned page) {
    while (walk.next < walk.keys.size() || walk.now < walk.keys.back().at + 1000) {
        if (priority_ready) EventLoop();
        trace_page();
        // Back on the main page during the walk's random part: the page is opened again.
        if (page != PAGEID_MAIN && PAGE_GetID() == PAGEID_MAIN && walk.next < walk.keys.size() &&
            walk.keys.size() - walk.next > 2 * EXIT_PRESSES)
            PAGE_ChangeByID(page, page == PAGEID_MENU ? 0 : -1);
        PWR_Sleep();
    }
}

struct Case {
    unsigned page;
    unsigned model;
    MixerMode mode;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << "page " << c.page << ", model " << c.model
        << (c.mode == MIXER_STANDARD ? ", standard" : ", advanced");
}

std::string case_name(const ::testing::TestParamInfo<Case> &info) {
    return "page" + std::to_string(info.param.page) + "_model" + std::to_string(info.param.model) +
           (info.param.mode == MIXER_STANDARD ? "_standard" : "_advanced");
}

// Every bundled model with the advanced mixer, and the helicopters with the standard mixer too.
constexpr unsigned NUM_MODELS = 8;
constexpr unsigned STANDARD_MODELS[] = {2, 4};

// The pages a mixer mode reaches: the standard mixer's pages only with it, the mixer list only
// without it.
bool reachable(unsigned page, MixerMode mode) {
    if (page >= PAGEID_REVERSE && page <= PAGEID_SWITCHASSIGN) return mode == MIXER_STANDARD;
    return page != PAGEID_MIXER || mode == MIXER_ADVANCED;
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (unsigned page = 0; page < PAGE_COUNT; page++) {
        if (reachable(page, MIXER_ADVANCED))
            for (unsigned m = 1; m <= NUM_MODELS; m++)
                cases.push_back({page, m, MIXER_ADVANCED});
        if (reachable(page, MIXER_STANDARD))
            for (unsigned m : STANDARD_MODELS)
                cases.push_back({page, m, MIXER_STANDARD});
    }
    return cases;
}

class PageWalk : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        const char *src = getenv("QV_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        ASSERT_NE(mkdtemp(dir_), nullptr);
        ASSERT_EQ(system(("mkdir -p " + std::string(dir_) + "/filesystem && cp -r " + src +
                          "/filesystem/voza7d-256 " + dir_ + "/filesystem/")
                             .c_str()),
                  0);
        ASSERT_EQ(chdir(dir_), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir("/"), 0);
        EXPECT_EQ(system(("rm -rf " + std::string(dir_)).c_str()), 0);
    }
    char dir_[32] = "/tmp/qv_walk_XXXXXX";
};

std::string file_text(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned env_number(const char *name, unsigned fallback) {
    const char *v = getenv(name);
    return v && *v ? static_cast<unsigned>(strtoul(v, nullptr, 10)) : fallback;
}

// One walk of page `c.page` with `seed`, in a fresh start-up of the firmware.
void walk_once(const Case &c, uint32_t seed, uint32_t walk_ms) {
    walk = Walk{};
    CLOCK_Reset();
    CHAN_ClearState();
    HOST_ClearFailures();
    HOST_Install(&walk_front_end);
    walk.give_up_at = UINT32_MAX;
    ASSERT_NO_FATAL_FAILURE(start_up(c.model));
    if (c.mode == MIXER_STANDARD) ASSERT_NO_FATAL_FAILURE(to_standard_mixer());
    PAGE_ChangeByID(c.page, c.page == PAGEID_MENU ? 0 : -1);
    walk.keys = random_keys(seed * 1000003u + c.page * 131u + c.model * 7u + c.mode, walk.now + 50, walk_ms);
    const uint32_t end = walk.keys.empty() ? walk.now : walk.keys.back().at;
    walk.end_from = end;
    const std::vector<KeyChange> out = exit_keys(end);
    walk.keys.insert(walk.keys.end(), out.begin(), out.end());
    walk.give_up_at = walk.keys.back().at + 60000;
    run_loop(c.page);

    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN) << "Exit did not lead back to the main page";
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(GUI_IsModal(), nullptr);

    // Enter on the main page opens the main menu, Exit closes it: the key handlers are alive.
    const uint32_t t = walk.now + 10;
    walk.keys.insert(
        walk.keys.end(),
        {{t, CHAN_ButtonMask(BUT_ENTER)}, {t + 80, 0}, {t + 600, CHAN_ButtonMask(BUT_EXIT)}, {t + 680, 0}});
    while (walk.now < t + 400) {
        if (priority_ready) EventLoop();
        PWR_Sleep();
    }
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU) << "Enter on the main page did not open the menu";
    run_loop(PAGEID_MAIN);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);

    // Power off saves what changed. Every file of the models folder (the list chooser may have
    // written some) parses line by line, and what the current model and tx.ini read back as is
    // written again as the same text.
    PAGE_Test();
    CONFIG_SaveModelIfNeeded();
    CONFIG_SaveTxIfNeeded();
    EXPECT_TRUE(walk.save_failures.empty()) << walk.save_failures.front();
    char path[MODEL_PATH_LEN];
    for (unsigned n = 0; n <= 99; n++)
        if (fexists(get_model_file(path, n))) {
            clear_model(1);
            EXPECT_EQ(CONFIG_ParseModelFile(path), 0) << path << " has lines that do not parse";
        }
    const unsigned current = Transmitter.current_model;
    get_model_file(path, current);
    const std::string model_text = file_text(path);
    CONFIG_ReadModel(static_cast<int>(current));
    ASSERT_EQ(CONFIG_WriteModel(current), 1);
    EXPECT_EQ(file_text(path), model_text) << path << " reads back as another model";

    const std::string tx_text = file_text("tx.ini");
    EXPECT_EQ(CONFIG_ParseTx("tx.ini"), 0) << "tx.ini has lines that do not parse";
    memset(&Transmitter, 0, sizeof Transmitter);
    CONFIG_LoadTx();
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    EXPECT_EQ(file_text("tx.ini"), tx_text) << "tx.ini reads back as other settings";
}

TEST_P(PageWalk, KeysNeverBreakThePage) {
    walk_once(GetParam(), env_number("QV_WALK_SEED", 1), env_number("QV_WALK_SECONDS", 6) * 1000);
}

INSTANTIATE_TEST_SUITE_P(AllPages, PageWalk, ::testing::ValuesIn(all_cases()), case_name);

} // namespace
