// The recorder of the window's user actions as a headless script (see record.h).
#include "record.h"

#include <cerrno>
#include <cstring>

#include "emulator/host.h"

namespace {

constexpr uint32_t END_MARGIN_MS = 1000;

FILE *out;
std::string out_name;
// Until this is set, last_ms holds no usable start time.
bool begun;
uint32_t last_ms;
int32_t last_value[NUM_ANALOG_SLOTS];
// One bit per slot, set while last_value holds that slot's last written position; slot numbers
// must stay below 16 to fit.
uint16_t value_known;

// The keys recorded as down, by key code, with the name their release is recorded under.
struct Held {
    // 0 marks a free entry.
    int key;
    std::string name;
};
Held held[16];

void write_line(const std::string &line, uint32_t now) {
    if (!out) return;
    std::string text;
    // Without an earlier RECORD_Begin the first line sets the start time itself and so gets no
    // wait.
    if (!begun) {
        begun = true;
        last_ms = now;
    }
    if (now > last_ms) text = "wait " + std::to_string(now - last_ms) + "\n";
    // The time never steps back: with last_ms 1000, a line at 1250 writes "wait 250", while one at
    // 900 writes no wait and leaves 1000 in place.
    last_ms = now > last_ms ? now : last_ms;
    text += line + "\n";
    if (fputs(text.c_str(), out) < 0 || fflush(out) != 0) {
        HOST_ReportError(
            ("cannot write the recording '" + out_name + "': " + strerror(errno) + "; recording stopped")
                .c_str());
        // Clearing the pointer makes every later write return early, so the error is reported
        // once; the file is left open for its owner.
        out = nullptr;
    }
}

std::string named_char(int c, bool shift) {
    switch (c) {
    case '\r':
        return shift ? "Shift+Return" : "Return";
    case '\x1b':
        return shift ? "Shift+Escape" : "Escape";
    case '\b':
        return shift ? "Shift+BackSpace" : "BackSpace";
    default:
        break;
    }
    // Space and everything outside printable ASCII have no name here.
    if (c < 0x21 || c > 0x7e) return "";
    // The letter's case carries the shift: 'a' (0x61) becomes 'A' (0x41) with no "Shift+" prefix,
    // whereas '1' becomes "Shift+1".
    if (c >= 'a' && c <= 'z' && shift) return std::string(1, static_cast<char>(c - 0x20));
    if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c)); // typed with Shift
    return (shift ? "Shift+" : "") + std::string(1, static_cast<char>(c));
}

} // namespace

std::string RECORD_KeyName(const char *text, int key, bool shift) {
    struct Named {
        int code;
        const char *name;
    };
    static constexpr Named named[] = {
        {KEY_LEFT, "Left"},          {KEY_RIGHT, "Right"},   {KEY_UP, "Up"},
        {KEY_DOWN, "Down"},          {KEY_RETURN, "Return"}, {KEY_ESCAPE, "Escape"},
        {KEY_BACKSPACE, "BackSpace"}};
    for (const auto &n : named)
        if (n.code == key) return (shift ? "Shift+" : "") + std::string(n.name);
    if (key > 0 && key < 0x80) return named_char(key, shift);
    // Only a single byte counts as typed text, so a multi-byte UTF-8 character yields "".
    if (text && text[0] && !text[1]) return named_char(static_cast<unsigned char>(text[0]), shift);
    return "";
}

void RECORD_Start(FILE *file, const char *name) {
    out = file;
    out_name = name ? name : "";
    begun = false;
    last_ms = 0;
    value_known = 0;
    for (auto &h : held)
        h = {0, {}};
}

bool RECORD_Active() { return out != nullptr; }

void RECORD_Begin(uint32_t now) {
    if (begun) return;
    begun = true;
    last_ms = now;
}

void RECORD_KeyDown(const char *text, int key, bool shift, uint32_t now) {
    if (!out) return;
    const std::string name = RECORD_KeyName(text, key, shift);
    if (name.empty()) return;
    value_known = 0; // a step key may have moved a stick: the next move is written whatever it is
    // When all 16 entries are taken by other keys the press is still written, just not remembered.
    for (auto &h : held)
        if (h.key == key || h.key == 0) {
            h = {key, name};
            break;
        }
    write_line("down " + name, now);
}

void RECORD_KeyUp(int key, bool shift, uint32_t now) {
    if (!out) return;
    std::string name;
    // Runs through all entries without stopping: a repeated press can land in an earlier entry
    // freed meanwhile, leaving the key in two places.
    for (auto &h : held)
        if (h.key == key && h.key) {
            name = h.name;
            h = {0, {}};
        }
    // A key that was not remembered is named from its code alone, since a release brings no text.
    if (name.empty()) name = RECORD_KeyName(nullptr, key, shift);
    if (!name.empty()) write_line("up " + name, now);
}

void RECORD_ReleaseAll(uint32_t now) {
    for (auto &h : held)
        if (h.key) {
            // Copied first, because clearing the entry empties its name.
            const std::string name = h.name;
            h = {0, {}};
            write_line("up " + name, now);
        }
}

void RECORD_Stick(AnalogSlot slot, int32_t value, uint32_t now) {
    const AnalogInput *in = CHAN_AnalogOfSlot(slot);
    if (!out || !in) return;
    // Compares only when the slot's bit is set, so the first move after a start or a key press is
    // written even if the value is unchanged.
    if ((value_known & (1u << slot)) && last_value[slot] == value) return;
    value_known |= static_cast<uint16_t>(1u << slot);
    last_value[slot] = value;
    write_line(std::string("stick ") + in->source + " " + std::to_string(value), now);
}

void RECORD_Line(const std::string &line, uint32_t now) { write_line(line, now); }

void RECORD_End(uint32_t now) {
    if (!out) return;
    write_line("# the window ended here", now);
    // Uses the same time as the line before, so no second elapsed wait is put in front of it.
    write_line("wait " + std::to_string(END_MARGIN_MS), now);
    out = nullptr;
}

void RECORD_Stop() { out = nullptr; }
