// The queued and scripted receptions of the emulated radio chips.
#include "receiver.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "chips.h"

namespace {

// Turns hex text into packets for the emulated chips' receive queues. A packet goes in at once, or
// it is read from a script into a schedule that a periodic tick later drains. Both routes use the
// same hex parser and per-chip length check. The schedule is kept in time order, and a cursor,
// reset with each load, marks the first entry not yet handed over.
constexpr const char *CHIP_NAMES[] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};
constexpr size_t MAX_BYTES = 64; // the longest receive FIFO
constexpr size_t MAX_LINE = 4096;

struct Scheduled {
    uint32_t ms;
    int chip;
    uint8_t length;
    uint8_t bytes[MAX_BYTES];
};
std::vector<Scheduled> schedule;
size_t next_due;

// Gives 0 to 15, or -1 for anything else. The cast to unsigned char matters because tolower is
// undefined for negative char values other than EOF.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// `out` needs room for MAX_BYTES. `*length` is set only on success, though a bad digit late in the
// text leaves the earlier bytes already written to `out`.
bool parse_hex(const std::string &hex, uint8_t *out, size_t *length, std::string *error) {
    if (hex.empty() || hex.size() % 2) {
        *error = "a packet is an even number of hex digits";
        return false;
    }
    if (hex.size() / 2 > MAX_BYTES) {
        *error = "a packet holds at most 64 bytes";
        return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            *error = "a packet is an even number of hex digits";
            return false;
        }
        // "9d" gives 9 << 4 | 13, which is 0x9d.
        out[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
    }
    *length = hex.size() / 2;
    return true;
}

// `chip` indexes CHIP_NAMES directly, so it must already be 0 to 3.
bool fits(int chip, size_t length, std::string *error) {
    const size_t max = CHIPS_MaxReceived(chip);
    if (length > max) {
        *error =
            std::string("the ") + CHIP_NAMES[chip] + " receives at most " + std::to_string(max) + " bytes";
        return false;
    }
    return true;
}

} // namespace

int RECEIVER_ChipByName(const std::string &name) {
    for (int i = 0; i < 4; i++)
        if (strcasecmp(name.c_str(), CHIP_NAMES[i]) == 0) return i;
    return -1;
}

bool RECEIVER_Queue(int chip, const std::string &hex, std::string *error) {
    uint8_t bytes[MAX_BYTES];
    size_t length = 0;
    if (!parse_hex(hex, bytes, &length, error) || !fits(chip, length, error)) return false;
    if (!CHIPS_QueueReceived(chip, bytes, length)) {
        *error = std::string("the ") + CHIP_NAMES[chip] + " queue is full (" +
                 std::to_string(CHIPS_QUEUE_DEPTH) + " packets)";
        return false;
    }
    return true;
}

bool RECEIVER_LoadScript(FILE *file, std::string *error) {
    schedule.clear();
    next_due = 0;
    std::string line;
    unsigned line_no = 0;
    int c = 0;
    // `c` keeps the character that ended the inner loop, so a last line without a newline is still
    // parsed before the loop stops.
    while (c != EOF) {
        line.clear();
        while ((c = fgetc(file)) != EOF && c != '\n') {
            // `line_no` is raised only after a whole line is read, hence the + 1 here.
            if (line.size() >= MAX_LINE || c == '\0') {
                *error = "line " + std::to_string(line_no + 1) + ": not a line of text";
                return false;
            }
            line += static_cast<char>(c);
        }
        line_no++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::vector<std::string> words;
        for (size_t i = start; i < line.size();) {
            const size_t end = line.find_first_of(" \t", i);
            words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
            if (end == std::string::npos) break;
            i = line.find_first_not_of(" \t", end);
            if (i == std::string::npos) break;
        }
        const std::string where = "line " + std::to_string(line_no) + ": ";
        if (words.size() != 3) {
            *error = where + "expected 'MS CHIP HEX'";
            return false;
        }
        char *stop = nullptr;
        const unsigned long long ms = strtoull(words[0].c_str(), &stop, 10);
        // strtoull would accept a sign and wrap "-1" to a huge value, so the first character must
        // be a digit. `*stop` refuses trailing text such as "12x", and an overflow saturates above
        // UINT32_MAX.
        if (words[0].empty() || !isdigit(static_cast<unsigned char>(words[0][0])) || *stop ||
            ms > UINT32_MAX) {
            *error = where + "the time is a number of milliseconds";
            return false;
        }
        // Equal times pass and keep their file order. RECEIVER_Tick stops at the first entry that
        // is not due, so it relies on this order.
        if (!schedule.empty() && ms < schedule.back().ms) {
            *error = where + "the times must not decrease";
            return false;
        }
        Scheduled s{};
        s.ms = static_cast<uint32_t>(ms);
        s.chip = RECEIVER_ChipByName(words[1]);
        if (s.chip < 0) {
            *error = where + "the chip is CYRF6936, A7105, CC2500 or NRF24L01";
            return false;
        }
        size_t length = 0;
        std::string why;
        if (!parse_hex(words[2], s.bytes, &length, &why) || !fits(s.chip, length, &why)) {
            *error = where + why;
            return false;
        }
        s.length = static_cast<uint8_t>(length);
        schedule.push_back(s);
    }
    // fgetc returns EOF for a read error as well as for the end of the file.
    if (ferror(file)) {
        *error = "cannot read it";
        return false;
    }
    return true;
}

// The signed difference keeps working when the millisecond counter wraps: now 5 against 0xFFFFFFFE
// gives 7, so the packet is due. The loop also catches up on entries whose milliseconds were
// skipped.
void RECEIVER_Tick(uint32_t now_ms) {
    // A packet that finds the queue full is dropped, as a receiver's packet is that nobody takes.
    while (next_due < schedule.size() && static_cast<int32_t>(now_ms - schedule[next_due].ms) >= 0) {
        const Scheduled &s = schedule[next_due++];
        CHIPS_QueueReceived(s.chip, s.bytes, s.length);
    }
}

bool RECEIVER_NextDue(uint32_t *ms) {
    if (next_due >= schedule.size()) return false;
    *ms = schedule[next_due].ms;
    return true;
}

void RECEIVER_Reset() {
    schedule.clear();
    next_due = 0;
}
