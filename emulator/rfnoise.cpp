// The RF environment of the CYRF6936: parsing the `rfnoise` values and the noise profile file.
#include "rfnoise.h"

#include <cctype>
#include <vector>

#include "chips.h"

namespace {

// Longest profile line accepted, newline excluded: 256 characters pass and the 257th fails, so a
// file without newlines cannot grow the buffer without limit.
constexpr size_t MAX_LINE = 256;

// A decimal number lo..hi without a sign.
bool parse_value(const std::string &text, unsigned hi, unsigned *out) {
    // Three digits at most keep the sum below from overflowing; "007" passes as 7, while "0005" is
    // refused for its length.
    if (text.empty() || text.size() > 3) return false;
    unsigned v = 0;
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > hi) return false;
    *out = v;
    return true;
}

// Runs of blanks count as one separator and no word is ever empty, so the caller may read the
// first character of a word.
std::vector<std::string> split(const std::string &line) {
    std::vector<std::string> words;
    size_t i = line.find_first_not_of(" \t");
    while (i != std::string::npos) {
        const size_t end = line.find_first_of(" \t", i);
        words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
    }
    return words;
}

} // namespace

bool RFNOISE_Set(const std::string &channel, const std::string &level, std::string *error) {
    unsigned ch = 0, lv = 0;
    // Both texts are parsed before the chip is touched, so a bad level leaves the channel as it
    // was.
    if (!parse_value(channel, RFNOISE_CHANNELS - 1, &ch)) {
        *error =
            "the channel '" + channel.substr(0, 20) + "' is not 0 to " + std::to_string(RFNOISE_CHANNELS - 1);
        return false;
    }
    if (!parse_value(level, RFNOISE_MAX_LEVEL, &lv)) {
        *error = "the level '" + level.substr(0, 20) + "' is not 0 to " + std::to_string(RFNOISE_MAX_LEVEL);
        return false;
    }
    CHIPS_SetCyrfNoise(ch, static_cast<uint8_t>(lv));
    return true;
}

void RFNOISE_Clear() { CHIPS_ClearCyrfNoise(); }

bool RFNOISE_LoadProfile(FILE *file, std::string *error) {
    RFNOISE_Clear();
    std::string line;
    unsigned line_no = 0;
    int c = 0;
    auto fail = [&](const std::string &what) {
        *error = what;
        // Drops the pairs that earlier lines already applied.
        RFNOISE_Clear();
        return false;
    };
    // EOF is tested only after a line is handled, so a last line without a newline still counts.
    while (c != EOF) {
        line.clear();
        while ((c = fgetc(file)) != EOF && c != '\n') {
            if (line.size() >= MAX_LINE || c == '\0')
                return fail("line " + std::to_string(line_no + 1) + ": not a line of text");
            line += static_cast<char>(c);
        }
        line_no++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> words = split(line);
        // A '#' counts only at the start of the first word: "5 10 # x" has four words and fails.
        if (words.empty() || words[0][0] == '#') continue;
        const std::string where = "line " + std::to_string(line_no) + ": ";
        if (words.size() != 2) return fail(where + "expected 'CH LEVEL'");
        std::string why;
        if (!RFNOISE_Set(words[0], words[1], &why)) return fail(where + why);
    }
    // fgetc returns EOF for a read error too; only ferror tells it from the end of the file.
    if (ferror(file)) return fail("cannot read it");
    return true;
}
