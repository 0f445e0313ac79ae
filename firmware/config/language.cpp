// Language files: reading a translation into a fixed hash table and text buffer, the _tr lookup,
// switching translation off around file access, and the names for the language list.
#include "language.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "target.h"
#include "config/tx.h"

namespace {

struct Entry {
    uint16_t hash;   // fnv_16_str of the English text
    uint16_t offset; // of the translation in `strings`; LANG_NO_TEXT marks the end of the table
};

// The first entry's offset LANG_NO_TEXT means that no language is loaded (or translation is off).
Entry table[LANG_MAX_ENTRIES] = {{0, LANG_NO_TEXT}};
char strings[LANG_MAX_STRINGS];
static_assert(LANG_MAX_STRINGS <= LANG_NO_TEXT, "every offset must differ from the end mark");

// Translation off: how many Offs are pending, and the first offset they took away.
unsigned off_depth;
uint16_t saved_first = LANG_NO_TEXT;

constexpr char DIRECTORY[] = "language";
constexpr unsigned DIR_NAME_LEN = 12; // FS_ReadDir cuts names to 12 characters
using LanguagePath = char[sizeof DIRECTORY + DIR_NAME_LEN + 1];

bool is_language_file(const char *name) {
    constexpr char PREFIX[] = "lang";
    for (unsigned i = 0; i < sizeof PREFIX - 1; i++)
        if (tolower(static_cast<unsigned char>(name[i])) != PREFIX[i]) return false;
    return true;
}

// Lists the directory: returns the number of language files, and writes the path of language idx
// (from 1) to path when there is one.
unsigned list_languages(unsigned idx, LanguagePath *path) {
    unsigned count = 0;
    if (!FS_OpenDir(DIRECTORY)) return 0;
    char name[DIR_NAME_LEN + 1];
    while (FS_ReadDir(name)) {
        name[DIR_NAME_LEN] = '\0';
        if (!is_language_file(name)) continue;
        if (++count == idx && path) snprintf(*path, sizeof *path, "%s/%s", DIRECTORY, name);
    }
    FS_CloseDir();
    return count;
}

// Reads one line, at most `size - 1` characters of it, into line; the rest of a longer line is
// skipped, so that its tail is never taken for a line of its own. False at the end of the file.
bool read_line(FILE *file, char *line, int size) {
    int length = 0, c;
    while ((c = fgetc(file)) != EOF && c != '\n')
        if (length < size - 1) line[length++] = static_cast<char>(c);
    line[length] = '\0';
    return c != EOF || length > 0;
}

// Ends text at its first CR or LF and turns the sequences \n and \t into a newline and a tab.
void convert(char *text) {
    text[strcspn(text, "\r\n")] = '\0';
    char *out = text;
    for (const char *in = text; *in; in++) {
        if (in[0] == '\\' && (in[1] == 'n' || in[1] == 't')) {
            *out++ = in[1] == 'n' ? '\n' : '\t';
            in++;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

// Reads the pairs of an open language file into the table; returns the number of entries stored.
unsigned read_pairs(FILE *file) {
    char line[LANG_MAX_LINE + 1];
    unsigned count = 0;
    unsigned used = 0;
    while (read_line(file, line, sizeof line)) {
        if (line[0] != ':') continue;
        CLOCK_ResetWatchdog();
        convert(line + 1);
        if (count == LANG_MAX_ENTRIES - 1) break; // the last entry is kept for the end mark
        const uint16_t hash = fnv_16_str(line + 1);
        if (!read_line(file, line, sizeof line)) break;
        convert(line);
        const unsigned length = static_cast<unsigned>(strlen(line)) + 1;
        if (used + length > LANG_MAX_STRINGS) break;
        memcpy(strings + used, line, length);
        table[count++] = {hash, static_cast<uint16_t>(used)};
        used += length;
    }
    return count;
}

} // namespace

uint16_t fnv_16_str(const char *text) {
    uint32_t h = 0x811C9DC5u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
        h *= 16777619u;
        h ^= *p;
    }
    return static_cast<uint16_t>((h >> 16) ^ (h & 0xFFFF));
}

void CONFIG_ReadLang(unsigned idx) {
    table[0].offset = LANG_NO_TEXT;
    saved_first = LANG_NO_TEXT; // a pending On must not bring the old language back
    Transmitter.language = 0;
    if (idx == 0 || idx > UINT8_MAX) return;
    LanguagePath path;
    if (list_languages(idx, &path) < idx) return;
    FILE *file = fopen(path, "r");
    if (!file) return;
    const unsigned count = read_pairs(file);
    table[count].offset = LANG_NO_TEXT;
    const bool readable = !ferror(file);
    fclose(file);
    if (!readable) { // a directory or a failing file: English, as for a missing one
        table[0].offset = LANG_NO_TEXT;
        return;
    }
    Transmitter.language = static_cast<uint8_t>(idx);
    if (off_depth) { // loaded while translation is off: it starts when the last Off ends
        saved_first = table[0].offset;
        table[0].offset = LANG_NO_TEXT;
    }
}

const char *_tr(const char *text) {
    if (!text || table[0].offset == LANG_NO_TEXT) return text;
    const uint16_t hash = fnv_16_str(text);
    for (unsigned i = 0; i < LANG_MAX_ENTRIES && table[i].offset != LANG_NO_TEXT; i++)
        if (table[i].hash == hash) return strings + table[i].offset;
    return text;
}

void CONFIG_EnableLanguage(int on) {
    if (!on) {
        if (off_depth++ == 0) {
            saved_first = table[0].offset;
            table[0].offset = LANG_NO_TEXT;
        }
    } else if (off_depth && --off_depth == 0) {
        table[0].offset = saved_first;
        saved_first = LANG_NO_TEXT;
    }
}

unsigned CONFIG_LanguageCount() { return list_languages(0, nullptr); }

const char *CONFIG_LanguageName(unsigned idx, std::span<char> buffer) {
    if (buffer.empty()) return "";
    if (idx == 0) {
        snprintf(buffer.data(), buffer.size(), "%s", "English");
        return buffer.data();
    }
    LanguagePath path;
    char line[LANG_NAME_LEN + 1];
    FILE *file = nullptr;
    bool named = list_languages(idx, &path) >= idx && (file = fopen(path, "r")) != nullptr &&
                 fgets(line, sizeof line, file) != nullptr;
    if (file) fclose(file);
    if (named) {
        constexpr char BOM[] = "\xEF\xBB\xBF";
        const char *name = strncmp(line, BOM, 3) == 0 ? line + 3 : line;
        const size_t length = strcspn(name, "\r\n");
        named = length > 0 && name[0] != ':';
        if (named) snprintf(buffer.data(), buffer.size(), "%.*s", static_cast<int>(length), name);
    }
    if (!named) snprintf(buffer.data(), buffer.size(), "%s", _tr("Unknown"));
    return buffer.data();
}
