// Fuzzes the language file reader: any language/lang*.txt must load without a fault, give back the
// first pair's translation exactly, never hand out a text with a CR or longer than the buffer, and
// return its input with translation switched off.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "firmware/config/language.h"
#include "firmware/config/tx.h"

namespace {

// The firmware opens "language/..." relative to the current directory: each input is written to
// a directory of its own, and the fuzzer's directory (corpus, crash files) is entered again after.
int home_dir = -1;
char work_dir[] = "/tmp/language_fuzz_XXXXXX";
const std::string LANG_FILE = "language/langfz.txt";

void check(bool ok) {
    if (!ok) {
        if (fchdir(home_dir) != 0) abort();
        __builtin_trap();
    }
}

void remove_work_dir() {
    const std::string dir = work_dir;
    unlink((dir + "/" + LANG_FILE).c_str());
    rmdir((dir + "/language").c_str());
    rmdir(work_dir);
}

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
    check(text != nullptr);
    const size_t length = strnlen(text, LANG_MAX_STRINGS);
    check(length < LANG_MAX_STRINGS);
    check(!memchr(text, '\r', length));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    home_dir = open(".", O_RDONLY | O_DIRECTORY);
    if (home_dir < 0 || !mkdtemp(work_dir) || mkdir((std::string(work_dir) + "/language").c_str(), 0700) != 0)
        abort();
    atexit(remove_work_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (chdir(work_dir) != 0) abort();
    FILE *f = fopen(LANG_FILE.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);

    CONFIG_ReadLang(1);
    check(Transmitter.language == 1);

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
        check(_tr(english.c_str()) == translation);
        probes.push_back(english);
        break;
    }

    for (const std::string &p : probes) {
        const char *t = _tr(p.c_str());
        check_text(t);
        CONFIG_EnableLanguage(0);
        check(_tr(p.c_str()) == p.c_str());
        CONFIG_EnableLanguage(1);
        check(_tr(p.c_str()) == t);
    }

    char name[LANG_NAME_LEN + 1];
    const char *shown = CONFIG_LanguageName(1, name);
    check_text(shown);
    check(!strchr(shown, '\n'));

    CONFIG_ReadLang(0);
    check(Transmitter.language == 0 && _tr(probes[0].c_str()) == probes[0].c_str());
    if (fchdir(home_dir) != 0) abort();
    return 0;
}
