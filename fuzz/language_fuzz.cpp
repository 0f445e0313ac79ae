// Fuzzes the language file reader: any language/lang*.txt must load without a fault, give back the
// first pair's translation exactly, never hand out a text with a CR or longer than the buffer, and
// return its input with translation switched off.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_tree.h"
#include "firmware/config/language.h"
#include "firmware/config/tx.h"

namespace {

// The reader's view of a line: at most 299 characters, ended by a NUL byte; then the first CR
// ends the text, and \n and \t are converted.
std::string text_of(const std::string &line) {
    std::string t = line.substr(0, LANG_MAX_LINE);
    t = t.substr(0, t.find('\0'));
    t = t.substr(0, t.find('\r'));
    std::string out;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == 'n' || t[i + 1] == 't'))
            out += t[++i] == 'n' ? '\n' : '\t';
        else
            out += t[i];
    }
    return out;
}

void check_text(const char *text) {
    fuzz_check(text != nullptr);
    const size_t length = strnlen(text, LANG_MAX_STRINGS);
    fuzz_check(length < LANG_MAX_STRINGS);
    fuzz_check(!memchr(text, '\r', length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree; // the firmware opens language/ relative to the current directory
    FuzzTree::store("language/langfz.txt", data, size);

    CONFIG_ReadLang(1);
    fuzz_check(Transmitter.language == 1);

    // The first pair is always stored, so it must come back exactly.
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> lines;
    for (size_t at = 0; at < input.size();) {
        const size_t end = std::min(input.find('\n', at), input.size());
        lines.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> probes = {"Save", "Exit", "None", "Unknown", ""};
    for (size_t k = 0; k + 1 < lines.size(); k++) {
        if (lines[k].empty() || lines[k][0] != ':') continue;
        const std::string english = text_of(lines[k]).substr(1), translation = text_of(lines[k + 1]);
        fuzz_check(_tr(english.c_str()) == translation);
        probes.push_back(english);
        break;
    }

    for (const std::string &p : probes) {
        const char *t = _tr(p.c_str());
        check_text(t);
        CONFIG_EnableLanguage(0);
        fuzz_check(_tr(p.c_str()) == p.c_str());
        CONFIG_EnableLanguage(1);
        fuzz_check(_tr(p.c_str()) == t);
    }

    char name[LANG_NAME_LEN + 1];
    const char *shown = CONFIG_LanguageName(1, name);
    check_text(shown);
    fuzz_check(!strchr(shown, '\n'));

    CONFIG_ReadLang(0);
    fuzz_check(Transmitter.language == 0 && _tr(probes[0].c_str()) == probes[0].c_str());
    return 0;
}
