// The headless front end: a virtual clock and a script runner. Emulated time passes only while the
// firmware idles (PWR_Sleep, busy-waits, _usleep), one millisecond at a time, each step running the
// same timer expiry as the window's real-time clock, so two runs of a script are identical. While
// the firmware sleeps, milliseconds in which nothing would happen are passed in one step.
#include "headless.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "emulator/channels.h"
#include "firmware/mixer.h"
#include "firmware/config/model.h"
#include "firmware/timer.h"
#include "firmware/target.h"
#include "emulator/host.h"
#include "emulator/lcd.h"
#include "png.h"
#include "emulator/chips.h"
#include "emulator/radio.h"
#include "emulator/receiver.h"
#include "emulator/rfnoise.h"
#include "emulator/sound.h"
#include "emulator/telem_input.h"
#include "emulator/trace.h"

namespace {

constexpr uint32_t FIRST_EXPIRY_MS = 100;
constexpr uint32_t SLEEP_MAX_MS = 100;
constexpr uint32_t KEY_HOLD_MS = 30;
constexpr long MAX_COUNT = 1000000;
constexpr long MAX_WAIT_MS = 1000000000;
// The longest line a script may hold, without its line end; comment lines may be longer.
constexpr size_t LINE_LIMIT = 4095;
// How much of a line or word an error message quotes.
constexpr size_t QUOTE_LIMIT = 60;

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
    enum Kind { DOWN, UP, WAIT, PRESS, STICK } kind = WAIT;
    Key key;
    uint32_t ms = 0;   // WAIT: milliseconds; PRESS: presses left
    int32_t value = 0; // STICK: the position; key.code is the analog slot
};
std::deque<Action> actions;
uint32_t wait_left;
bool script_started;

[[noreturn]] void finish(int status) {
    RADIO_CaptureStop(); // the RF log's last write; a failure turns status 0 into 1
    TRACE_Stop();        // likewise the trace's
    fflush(stdout);
    fflush(stderr);
    std::exit(HOST_ExitStatus(status));
}

// A part of a script line as an error message shows it: quoted, at most QUOTE_LIMIT characters
// of it, a backslash and every byte that is not printable ASCII escaped (`\\`, `\x00`).
std::string quote(const std::string &text);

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
        {"Left", 0, KEY_LEFT},
        {"Right", 0, KEY_RIGHT},
        {"Up", 0, KEY_UP},
        {"Down", 0, KEY_DOWN},
        {"Return", '\r', KEY_RETURN},
        {"Escape", '\x1b', KEY_ESCAPE},
        {"BackSpace", '\b', KEY_BACKSPACE},
    };
    for (const auto &n : named)
        if (name == n.name) {
            *key = make_key(n.text, n.code, shift);
            return true;
        }
    if (name.size() != 1 || name[0] < 0x21 || name[0] > 0x7e) return false;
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
        script_error(std::string("bad ") + what + " " + quote(word));
    return v;
}

std::string resolve(const std::string &path) {
    if (path.empty() || path[0] == '/' || base_dir.empty()) return path;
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

std::string quote(const std::string &text) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "'";
    for (size_t i = 0; i < text.size() && i < QUOTE_LIMIT; i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c > 0x7e) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\'';
    if (text.size() > QUOTE_LIMIT) out += "...";
    return out;
}

// ---- script lines -----------------------------------------------------------------------------

bool blank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

// Reads the next line that is neither blank nor a comment and splits it into words; false at the
// end of the script. A comment (a line whose first non-blank character is '#') is skipped to its
// end unread. Any other line stops the run once it passes LINE_LIMIT, so that a script without
// line ends (a device of zero bytes) ends at once; a NUL byte makes the line malformed.
bool read_words(std::vector<std::string> &words) {
    std::string line;
    for (;;) {
        if (!script) return false;
        line.clear();
        bool comment = false, leading = true, any = false;
        int c;
        while ((c = getc(script)) != EOF) {
            if (!any) {
                any = true;
                line_no++;
            }
            if (c == '\n') break;
            if (comment) continue;
            if (leading && c == '#') {
                comment = true;
                continue;
            }
            leading = leading && blank(c);
            if (line.size() == LINE_LIMIT) {
                if (line.find('\0') != std::string::npos) script_error("NUL byte in the line " + quote(line));
                script_error("line too long (more than " + std::to_string(LINE_LIMIT) +
                             " characters): " + quote(line));
            }
            line.push_back(static_cast<char>(c));
        }
        if (!any) return false;
        if (comment) continue;
        if (line.find('\0') != std::string::npos) script_error("NUL byte in the line " + quote(line));
        words.clear();
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && blank(line[i]))
                i++;
            const size_t from = i;
            while (i < line.size() && !blank(line[i]))
                i++;
            if (i > from) words.emplace_back(line, from, i - from);
        }
        if (!words.empty()) return true;
    }
}

// ---- the commands -----------------------------------------------------------------------------

using Words = std::vector<std::string>;

Key want_key(const std::string &word) {
    Key k;
    if (!parse_key(word, &k)) script_error("unknown key " + quote(word));
    return k;
}

void run_key(const Words &w) {
    const Key k = want_key(w[1]);
    const long n = w.size() > 2 ? parse_number(w[2], 1, MAX_COUNT, "count") : 1;
    actions.push_back({Action::PRESS, k, static_cast<uint32_t>(n)});
}
void run_down(const Words &w) { actions.push_back({Action::DOWN, want_key(w[1]), 0}); }
void run_up(const Words &w) { actions.push_back({Action::UP, want_key(w[1]), 0}); }
void run_wait(const Words &w) {
    actions.push_back({Action::WAIT, {}, static_cast<uint32_t>(parse_number(w[1], 0, MAX_WAIT_MS, "time"))});
}

// `stick INPUT VALUE`: a stick or knob moves to any position, as a mouse gimbal or a joystick
// moves it in the window.
void run_stick(const Words &w) {
    const AnalogInput *in = CHAN_FindAnalog(w[1]);
    if (!in)
        script_error("unknown input " + quote(w[1]) +
                     " (AIL, ELE, THR, RUD, AUX4, AUX5 or RIGHT_H, LEFT_V, RIGHT_V, LEFT_H)");
    const std::string &v = w[2];
    char *end = nullptr;
    errno = 0;
    const long value = strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || errno || v[0] == '+' || isspace(static_cast<unsigned char>(v[0])) ||
        value < -10000 || value > 10000)
        script_error("bad stick value " + quote(v) + " (-10000 to 10000)");
    Action a{Action::STICK, {}, 0, static_cast<int32_t>(value)};
    a.key.code = in->slot;
    actions.push_back(a);
}

void run_inputs(const Words &) {
    printf("inputs:");
    for (int i = 1; i <= NUM_INPUTS; i++)
        printf(" %d", CHAN_ReadInput(i));
    printf("\n");
}

void run_channels(const Words &) {
    printf("channels:");
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        printf(" %d", Channels[i]);
    printf("\n");
}

void run_lcd(const Words &) { print_lcd(); }

void run_png(const Words &w) {
    const std::string path = resolve(w[1]);
    if (!PNG_WriteRGB(path.c_str(), LCD_ScaleFrame(), LCD_FRAME_W * 2, LCD_FRAME_H * 2))
        script_error("cannot write " + quote(w[1]) + ": " + strerror(errno));
}

void run_close(const Words &w) {
    if (w[1] != "save" && w[1] != "exit") script_error("'close' takes 'save' or 'exit', not " + quote(w[1]));
    fflush(stdout);
    EMU_Close(w[1] == "save");
}

void run_time(const Words &) { printf("time: %u\n", CLOCK_getms()); }
void run_rf(const Words &) { RADIO_PrintEvents(stdout); }
void run_tones(const Words &) { SOUND_PrintTones(stdout); }

void run_timers(const Words &) {
    printf("timers:");
    for (unsigned i = 0; i < NUM_TIMERS; i++)
        printf(" %d", TIMER_GetValue(i));
    printf("\n");
}

void run_rxq(const Words &w) {
    const int chip = RECEIVER_ChipByName(w[1]);
    if (chip < 0) script_error("unknown chip " + quote(w[1]) + " (CYRF6936, A7105, CC2500, NRF24L01)");
    if (w[2] == "clear") {
        CHIPS_ClearQueue(chip);
        return;
    }
    std::string why;
    if (!RECEIVER_Queue(chip, w[2], &why)) script_error("cannot queue " + quote(w[2]) + ": " + why);
}

// `rfnoise CH LEVEL`: the noise the CYRF6936 hears on channel CH; `rfnoise clear`: a quiet band.
void run_rfnoise(const Words &w) {
    if (w.size() == 2) {
        if (w[1] != "clear") script_error("'rfnoise' takes 'CH LEVEL' or 'clear', not " + quote(w[1]));
        RFNOISE_Clear();
        return;
    }
    std::string why;
    if (!RFNOISE_Set(w[1], w[2], &why)) script_error("bad rfnoise: " + why);
}

// `telem`: lists the values of the current layout; `telem NAME VALUE`: stores VALUE under NAME.
void run_telem(const Words &w) {
    if (w.size() == 1) {
        printf("telem:");
        for (unsigned id : TELEMINPUT_Ids())
            printf(" %s=%d", TELEMINPUT_Name(id).c_str(), static_cast<int>(TELEMINPUT_Stored(id)));
        printf("\n");
        return;
    }
    if (w.size() != 3) script_error("'telem' takes 0 or 2 arguments");
    const unsigned id = TELEMINPUT_Find(w[1]);
    if (!id) script_error("unknown telemetry value " + quote(w[1]));
    int32_t lo, hi;
    TELEMINPUT_Range(id, &lo, &hi);
    char *end = nullptr;
    errno = 0;
    const long long v = strtoll(w[2].c_str(), &end, 10);
    if (w[2].empty() || *end || errno || w[2][0] == '+' || v < lo || v > hi)
        script_error("bad value " + quote(w[2]) + " for " + TELEMINPUT_Name(id) + " (" + std::to_string(lo) +
                     " to " + std::to_string(hi) + ")");
    TELEMINPUT_Store(id, static_cast<int32_t>(v));
}

// `trace FILE [CH...]`: a CSV row of the channels (1..16 or Ch1..Ch16; none: all) after every
// mixer pass from now on; `trace off` stops it.
void run_trace(const Words &w) {
    if (w[1] == "off") {
        if (w.size() > 2) script_error("'trace off' takes no channels");
        TRACE_Stop();
        return;
    }
    std::vector<uint8_t> channels;
    for (size_t i = 2; i < w.size(); i++) {
        const std::string n = w[i].size() > 2 && w[i].compare(0, 2, "Ch") == 0 ? w[i].substr(2) : w[i];
        channels.push_back(static_cast<uint8_t>(parse_number(n, 1, NUM_OUT_CHANNELS, "channel") - 1));
    }
    const std::string path = resolve(w[1]);
    std::string why;
    if (!TRACE_Start(path.c_str(), channels, false, &why))
        script_error("cannot write " + quote(w[1]) + ": " + why);
}

// Every script command. A command that takes time queues its actions on the emulated timeline
// (they run at the firmware's sleeps and input polls); any other runs only where the firmware is
// not drawing: at its sleep or in a busy-wait (see hl_idle).
const HeadlessCommand commands[] = {
    {"key", "key K [N]", "press and release key K, N times (30 ms down, 30 ms up)", 1, 2, true, run_key},
    {"down", "down K", "press key K and keep it down", 1, 1, true, run_down},
    {"up", "up K", "release key K", 1, 1, true, run_up},
    {"wait", "wait MS", "let MS milliseconds of emulated time pass", 1, 1, true, run_wait},
    {"stick", "stick INPUT VALUE",
     "move a stick or knob to VALUE (-10000..10000); INPUT is AIL, ELE, THR, RUD,\n"
     "AUX4, AUX5 or a readout name (RIGHT_H, LEFT_V, RIGHT_V, LEFT_H)",
     2, 2, true, run_stick},
    {"inputs", "inputs", "print the 30 input values", 0, 0, false, run_inputs},
    {"channels", "channels", "print the 16 channel outputs", 0, 0, false, run_channels},
    {"lcd", "lcd", "print the LCD as 64 lines of '#' (lit) and '.'", 0, 0, false, run_lcd},
    {"png", "png FILE", "write the LCD as the window shows it (256x128 PNG)", 1, 1, false, run_png},
    {"close", "close save|exit", "the close box, answered \"Save & Exit\" or \"Exit\"", 1, 1, false,
     run_close},
    {"time", "time", "print the emulated clock in milliseconds", 0, 0, false, run_time},
    {"rf", "rf",
     "print the radio events since the last 'rf', one line each:\n"
     "MS CHIP tx HEX | channel N | power N | mode off|tx|rx | strobe CC |\n"
     "reg RR VV  (MS emulated ms; CHIP CYRF6936, A7105, CC2500, NRF24L01)",
     0, 0, false, run_rf},
    {"tones", "tones",
     "print the notes started since the last 'tones', one line each:\n"
     "tone FREQ VOLUME MS (Hz, percent, milliseconds; FREQ 0 is a rest)",
     0, 0, false, run_tones},
    {"timers", "timers", "print the four timer values in milliseconds (negative below zero)", 0, 0, false,
     run_timers},
    {"rxq", "rxq CHIP HEX|clear",
     "queue a packet the chip receives at its next reception (CYRF6936, A7105,\n"
     "CC2500, NRF24L01), or empty the chip's queue",
     2, 2, false, run_rxq},
    {"telem", "telem [NAME VALUE]",
     "store VALUE (an integer in the value's stored units) under the telemetry value\n"
     "whose short name is NAME and mark it updated; without arguments print\n"
     "telem: NAME=VALUE ... for every value of the current layout",
     0, 2, false, run_telem},
    {"rfnoise", "rfnoise CH LEVEL|clear",
     "set the noise level the CYRF6936 reads on channel CH (0..79) to LEVEL (0..31),\n"
     "or put every channel back to the quiet floor",
     1, 2, false, run_rfnoise},
    {"trace", "trace FILE [CH...]|off",
     "write a CSV row 'ms,Ch1,...' per mixer pass to FILE:\n"
     "the channels CH (1 to 16; none: all) as 'channels' prints\n"
     "them; 'trace off' stops",
     1, 1 + NUM_OUT_CHANNELS, false, run_trace},
};

const HeadlessCommand *find_command(const std::string &name) {
    for (const auto &c : commands)
        if (name == c.name) return &c;
    return nullptr;
}

// A line read ahead by an event poll that may only run where the firmware is not drawing.
Words peeked;
bool have_peeked;

enum class Next { QUEUED, DEFERRED, END };

// Reads and runs script lines until one of them needs emulated time or a key event (QUEUED), or
// the script ends (END). From an event poll (`poll`), only commands that take time are run: any
// other is kept (DEFERRED) for the firmware's next sleep or busy-wait step.
Next next_command(bool poll) {
    Words w;
    for (;;) {
        if (have_peeked) {
            w.swap(peeked);
            have_peeked = false;
        } else if (!read_words(w)) {
            break;
        }
        const HeadlessCommand *c = find_command(w[0]);
        if (poll && !(c && c->takes_time)) {
            peeked.swap(w);
            have_peeked = true;
            return Next::DEFERRED;
        }
        if (!c) script_error("unknown command " + quote(w[0]));
        const size_t n = w.size() - 1;
        if (n < c->min_args || n > c->max_args)
            script_error("'" + w[0] + "' takes " +
                         (c->min_args == c->max_args
                              ? std::to_string(c->min_args)
                              : std::to_string(c->min_args) + " or " + std::to_string(c->max_args)) +
                         " argument" + (c->max_args == 1 ? "" : "s"));
        c->run(w);
        if (c->takes_time) return Next::QUEUED;
    }
    if (script && ferror(script)) script_error(std::string("cannot read the script: ") + strerror(errno));
    return Next::END;
}

uint32_t hl_now() { return now_ms; }

bool hl_start_timer() {
    timer_started = true;
    timer_start_ms = now_ms;
    return true;
}

// One step of a busy-wait (a firmware loop that waits for Enter with the USB drive on, say). The
// firmware is not drawing here and its screen is finished: a command that an input poll had to
// keep runs now, so that no command waits for a sleep that may never come.
void hl_idle() {
    if (have_peeked && !wait_left && actions.empty() && next_command(false) == Next::END) finish(0);
    HEADLESS_Tick();
}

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
        if (a.ms > 1) actions.push_front({Action::PRESS, a.key, a.ms - 1});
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
    case Action::STICK:
        CHAN_SetAnalog(static_cast<AnalogSlot>(a.key.code), a.value);
        return true;
    }
    return false;
}

// How many of the coming milliseconds would pass with nothing happening in them: no note ending,
// and no interrupt work (before the first expiry; or no deadline and no scripted packet due).
uint32_t quiet_ticks() {
    uint32_t quiet = UINT32_MAX;
    auto until = [&](uint32_t due) { // something happens at `due`: the ticks before it are quiet
        const int32_t ahead = static_cast<int32_t>(due - now_ms) - 1;
        const uint32_t q = ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
        if (q < quiet) quiet = q;
    };
    uint32_t due;
    if (SOUND_RecordNextDue(&due)) until(due);
    if (timer_started) {
        if (now_ms + 1 - timer_start_ms < FIRST_EXPIRY_MS) {
            until(timer_start_ms + FIRST_EXPIRY_MS);
        } else {
            if (CLOCK_NextDeadline(&due)) until(due);
            if (RECEIVER_NextDue(&due)) until(due);
        }
    }
    return quiet;
}

// Handles script input like the window toolkit's event wait: returns after a key event, when an
// interrupt raised a priority flag, or after at most 100 ms of emulated time. The script starts
// at the firmware's first sleep. Milliseconds in which nothing would happen are passed in one
// step: the clock goes straight to the next one that has work (a deadline, a note's end, a
// scripted packet), to the end of the script's wait, or to the end of the 100 ms, whichever
// comes first, so the timeline is the one of single steps.
void hl_sleep() {
    script_started = true;
    uint32_t slept = 0;
    for (;;) {
        if (wait_left) {
            if (!priority_ready) {
                uint32_t skip = quiet_ticks();
                if (skip > wait_left - 1) skip = wait_left - 1;
                if (skip > SLEEP_MAX_MS - 1 - slept) skip = SLEEP_MAX_MS - 1 - slept;
                now_ms += skip;
                wait_left -= skip;
                slept += skip;
            }
            HEADLESS_Tick();
            slept++;
            if (priority_ready || slept >= SLEEP_MAX_MS) return;
            continue;
        }
        if (!actions.empty()) {
            if (take_action()) return;
            continue;
        }
        if (next_command(false) == Next::END) finish(0);
    }
}

// Handles the key events that are due without letting time pass, like the toolkit's check for
// pending events: a firmware loop that busy-waits for a key sees the script's keys.
// At the end of the script the run ends here too, so that a loop waiting for a key that never
// comes does not run for ever.
void hl_poll() {
    if (!script_started) return;
    while (!wait_left) {
        if (!actions.empty()) {
            take_action();
            continue;
        }
        const Next next = next_command(true);
        if (next == Next::END) finish(0);
        if (next == Next::DEFERRED) return;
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
    peeked.clear();
    SOUND_RecordReset();
    HOST_Install(&headless_front_end);
}

void HEADLESS_Tick() {
    now_ms++;
    if (wait_left) wait_left--; // the script's waits count emulated time, also while the firmware busy-waits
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

std::span<const HeadlessCommand> HEADLESS_Commands() { return commands; }

std::string HEADLESS_CommandHelp() {
    constexpr size_t HELP_COLUMN = 18;
    std::string out;
    for (const auto &c : commands) {
        std::string line = std::string("  ") + c.usage;
        line.append(line.size() < HELP_COLUMN ? HELP_COLUMN - line.size() : 1, ' ');
        for (const char *h = c.help; *h; h++) {
            if (*h == '\n') {
                out += line + "\n";
                line.assign(HELP_COLUMN, ' ');
            } else {
                line += *h;
            }
        }
        out += line + "\n";
    }
    return out;
}
