// The headless front end: a virtual clock and a script runner. Emulated time passes only while the
// firmware idles (PWR_Sleep, busy-waits, _usleep), one millisecond at a time, each step running the
// same timer expiry as the window's real-time clock, so two runs of a script are identical.
#include "headless.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "emulator/channels.h"
#include "firmware/mixer.h"
#include "firmware/target.h"
#include "emulator/host.h"
#include "emulator/lcd.h"
#include "png.h"
#include "emulator/radio.h"
#include "emulator/sound.h"

namespace {

constexpr uint32_t FIRST_EXPIRY_MS = 100;
constexpr uint32_t SLEEP_MAX_MS = 100;
constexpr uint32_t KEY_HOLD_MS = 30;
constexpr long MAX_COUNT = 1000000;
constexpr long MAX_WAIT_MS = 1000000000;

uint32_t now_ms;
bool timer_started;
uint32_t timer_start_ms;
uint32_t usec_remainder;

FILE *script;
std::string base_dir;
unsigned line_no;

// A key as the window's key handler would receive it.
struct Key {
    char text[2] = {};
    int code = 0;
    bool shift = false;
};

Key make_key(char text, int code, bool shift) {
    Key k;
    k.text[0] = text;
    k.code = code;
    k.shift = shift;
    return k;
}

struct Action {
    enum Kind { DOWN, UP, WAIT, PRESS } kind = WAIT;
    Key key;
    uint32_t ms = 0; // WAIT: milliseconds; PRESS: presses left
};
std::deque<Action> actions;
uint32_t wait_left;
bool script_started;

[[noreturn]] void finish(int status) {
    fflush(stdout);
    fflush(stderr);
    std::exit(HOST_ExitStatus(status));
}

[[noreturn]] void script_error(const std::string &what) {
    fflush(stdout);
    fprintf(stderr, "script line %u: %s\n", line_no, what.c_str());
    finish(2);
}

bool parse_key(const std::string &word, Key *key) {
    std::string name = word;
    bool shift = false;
    if (name.size() > 6 && name.compare(0, 6, "Shift+") == 0) {
        shift = true;
        name = name.substr(6);
    }
    struct Named {
        const char *name;
        char text;
        int code;
    };
    static const Named named[] = {
        {"Left", 0, KEY_LEFT},           {"Right", 0, KEY_RIGHT},     {"Up", 0, KEY_UP},
        {"Down", 0, KEY_DOWN},           {"Return", '\r', KEY_RETURN}, {"Escape", '\x1b', KEY_ESCAPE},
        {"BackSpace", '\b', KEY_BACKSPACE},
    };
    for (const auto &n : named)
        if (name == n.name) {
            *key = make_key(n.text, n.code, shift);
            return true;
        }
    if (name.size() != 1 || name[0] < 0x21 || name[0] > 0x7e)
        return false;
    char c = name[0];
    if (c >= 'A' && c <= 'Z')
        *key = make_key(c, c + 0x20, true);
    else if (shift && c >= 'a' && c <= 'z')
        *key = make_key(static_cast<char>(c - 0x20), c, true);
    else
        *key = make_key(c, c, shift);
    return true;
}

long parse_number(const std::string &word, long lo, long hi, const char *what) {
    char *end = nullptr;
    errno = 0;
    const long v = strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || errno || word[0] == '+' || word[0] == '-' || v < lo || v > hi)
        script_error(std::string("bad ") + what + " '" + word + "'");
    return v;
}

std::string resolve(const std::string &path) {
    if (path.empty() || path[0] == '/' || base_dir.empty())
        return path;
    return base_dir + "/" + path;
}

void print_lcd() {
    std::string row(LCD_FRAME_W + 1, '\n');
    for (unsigned y = 0; y < LCD_FRAME_H; y++) {
        for (unsigned x = 0; x < LCD_FRAME_W; x++)
            row[x] = LCD_PixelLit(x, y) ? '#' : '.';
        fwrite(row.data(), 1, row.size(), stdout);
    }
}

// A line read ahead by an event poll that may only run at the next sleep.
char peeked[4096];
bool have_peeked;

bool takes_time(const std::string &cmd) { return cmd == "key" || cmd == "down" || cmd == "up" || cmd == "wait"; }

enum class Next { QUEUED, DEFERRED, END };

// Reads and runs script lines until one of them needs emulated time or a key event (QUEUED), or
// the script ends (END). From an event poll (`poll`), only key and wait commands are taken: any
// other command is kept for the next sleep (DEFERRED), where the firmware is idle.
Next next_command(bool poll) {
    char buf[sizeof peeked];
    for (;;) {
        if (have_peeked) {
            memcpy(buf, peeked, sizeof buf);
            have_peeked = false;
        } else {
            if (!script || !fgets(buf, sizeof buf, script))
                break;
            line_no++;
            const size_t len = strlen(buf);
            if (len == sizeof buf - 1 && buf[len - 1] != '\n')
                script_error("line too long");
        }
        char line[sizeof buf];
        memcpy(line, buf, sizeof line);
        std::vector<std::string> w;
        for (char *tok = strtok(buf, " \t\r\n"); tok; tok = strtok(nullptr, " \t\r\n"))
            w.emplace_back(tok);
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string &cmd = w[0];
        if (poll && !takes_time(cmd)) {
            memcpy(peeked, line, sizeof peeked);
            have_peeked = true;
            return Next::DEFERRED;
        }
        auto want_args = [&](size_t lo, size_t hi) {
            if (w.size() - 1 < lo || w.size() - 1 > hi)
                script_error("'" + cmd + "' takes " +
                             (lo == hi ? std::to_string(lo) : std::to_string(lo) + " or " + std::to_string(hi)) +
                             " argument" + (hi == 1 ? "" : "s"));
        };
        auto want_key = [&](const std::string &word) {
            Key k;
            if (!parse_key(word, &k))
                script_error("unknown key '" + word + "'");
            return k;
        };
        if (cmd == "key") {
            want_args(1, 2);
            const Key k = want_key(w[1]);
            const long n = w.size() > 2 ? parse_number(w[2], 1, MAX_COUNT, "count") : 1;
            actions.push_back({Action::PRESS, k, static_cast<uint32_t>(n)});
            return Next::QUEUED;
        } else if (cmd == "down" || cmd == "up") {
            want_args(1, 1);
            actions.push_back({cmd == "down" ? Action::DOWN : Action::UP, want_key(w[1]), 0});
            return Next::QUEUED;
        } else if (cmd == "wait") {
            want_args(1, 1);
            actions.push_back({Action::WAIT, {}, static_cast<uint32_t>(parse_number(w[1], 0, MAX_WAIT_MS, "time"))});
            return Next::QUEUED;
        } else if (cmd == "inputs") {
            want_args(0, 0);
            printf("inputs:");
            for (int i = 1; i <= NUM_INPUTS; i++)
                printf(" %d", CHAN_ReadInput(i));
            printf("\n");
        } else if (cmd == "channels") {
            want_args(0, 0);
            printf("channels:");
            for (int i = 0; i < NUM_OUT_CHANNELS; i++)
                printf(" %d", Channels[i]);
            printf("\n");
        } else if (cmd == "lcd") {
            want_args(0, 0);
            print_lcd();
        } else if (cmd == "png") {
            want_args(1, 1);
            const std::string path = resolve(w[1]);
            if (!PNG_WriteRGB(path.c_str(), LCD_ScaleFrame(), LCD_FRAME_W * 2, LCD_FRAME_H * 2))
                script_error("cannot write '" + w[1] + "': " + strerror(errno));
        } else if (cmd == "close") {
            want_args(1, 1);
            if (w[1] != "save" && w[1] != "exit")
                script_error("'close' takes 'save' or 'exit', not '" + w[1] + "'");
            fflush(stdout);
            EMU_Close(w[1] == "save");
        } else if (cmd == "time") {
            want_args(0, 0);
            printf("time: %u\n", CLOCK_getms());
        } else if (cmd == "rf") {
            want_args(0, 0);
            RADIO_PrintEvents(stdout);
        } else if (cmd == "tones") {
            want_args(0, 0);
            SOUND_PrintTones(stdout);
        } else {
            script_error("unknown command '" + cmd + "'");
        }
    }
    if (script && ferror(script))
        script_error(std::string("cannot read the script: ") + strerror(errno));
    return Next::END;
}

uint32_t hl_now() { return now_ms; }

bool hl_start_timer() {
    timer_started = true;
    timer_start_ms = now_ms;
    return true;
}

void hl_idle() { HEADLESS_Tick(); }

void hl_usleep(uint32_t usec) {
    usec_remainder += usec % 1000;
    uint32_t ms = usec / 1000 + usec_remainder / 1000;
    usec_remainder %= 1000;
    while (ms--)
        HEADLESS_Tick();
}

// Takes the next script action that is due. Key events are delivered (true: one was); a wait
// starts counting down (emulated time passes in HEADLESS_Tick, whoever lets it pass).
bool take_action() {
    const Action a = actions.front();
    actions.pop_front();
    switch (a.kind) {
    case Action::WAIT:
        wait_left = a.ms;
        return false;
    case Action::PRESS:
        // One press: down, 30 ms, up, 30 ms; then the presses left.
        if (a.ms > 1)
            actions.push_front({Action::PRESS, a.key, a.ms - 1});
        actions.push_front({Action::WAIT, {}, KEY_HOLD_MS});
        actions.push_front({Action::UP, a.key, 0});
        actions.push_front({Action::WAIT, {}, KEY_HOLD_MS});
        actions.push_front({Action::DOWN, a.key, 0});
        return false;
    case Action::DOWN:
        KEYS_Down(a.key.text, a.key.code, a.key.shift);
        return true;
    case Action::UP:
        KEYS_Up(a.key.code, a.key.shift);
        return true;
    }
    return false;
}

// Handles script input like the window toolkit's event wait: returns after a key event, when an
// interrupt raised a priority flag, or after at most 100 ms of emulated time. The script starts
// at the firmware's first sleep.
void hl_sleep() {
    script_started = true;
    uint32_t slept = 0;
    for (;;) {
        if (wait_left) {
            HEADLESS_Tick();
            slept++;
            if (priority_ready || slept >= SLEEP_MAX_MS)
                return;
            continue;
        }
        if (!actions.empty()) {
            if (take_action())
                return;
            continue;
        }
        if (next_command(false) == Next::END)
            finish(0);
    }
}

// Handles the key events that are due without letting time pass, like the toolkit's check for
// pending events: a firmware loop that busy-waits for a key sees the script's keys.
// At the end of the script the run ends here too, so that a loop waiting for a key that never
// comes does not run for ever.
void hl_poll() {
    if (!script_started)
        return;
    while (!wait_left) {
        if (!actions.empty()) {
            take_action();
            continue;
        }
        const Next next = next_command(true);
        if (next == Next::END)
            finish(0);
        if (next == Next::DEFERRED)
            return;
    }
}

void hl_build_window() { gui.init_pending = 1; }
void hl_lcd_repaint() {}
[[noreturn]] void hl_exit(int status) { finish(status); }

const HostFrontEnd headless_front_end = {
    .now_ms = hl_now,
    .start_timer = hl_start_timer,
    .timer_armed = nullptr,
    .idle = hl_idle,
    .usleep = hl_usleep,
    .sleep = hl_sleep,
    .poll = hl_poll,
    .build_window = hl_build_window,
    .lcd_repaint = hl_lcd_repaint,
    .exit = hl_exit,
    .sound = &SOUND_Recorder,
    .save_failed = nullptr,
};

} // namespace

void HEADLESS_Install(FILE *script_file, const char *dir) {
    script = script_file;
    base_dir = dir ? dir : "";
    line_no = 0;
    now_ms = 0;
    timer_started = false;
    usec_remainder = 0;
    actions.clear();
    wait_left = 0;
    script_started = false;
    have_peeked = false;
    SOUND_RecordReset();
    HOST_Install(&headless_front_end);
}

void HEADLESS_Tick() {
    now_ms++;
    if (wait_left)
        wait_left--; // the script's waits count emulated time, also while the firmware busy-waits
    SOUND_RecordTick(now_ms);
    // Time that passes inside the interrupt work (a protocol callback's _usleep) only moves the
    // clock: the interrupt does not interrupt itself, and the deadlines catch up afterwards.
    static bool in_alarm;
    if (timer_started && !in_alarm && now_ms - timer_start_ms >= FIRST_EXPIRY_MS) {
        in_alarm = true;
        ALARMhandler();
        in_alarm = false;
    }
}

uint32_t HEADLESS_Now() { return now_ms; }
