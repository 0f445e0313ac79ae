// Language files and the translation of texts.
//
// A language is a text file in the directory "language" whose name begins with "lang" (any case).
// Its first line is the language's display name; then pairs of lines: a line starting with ':'
// holds an English text after the colon, the next line its translation. Other lines are ignored.
// In both texts the first CR or LF ends the text and the two-character sequences \n and \t stand
// for a newline and a tab. Languages are numbered 1, 2, ... in directory order; 0 is English.
#pragma once
#include <cstdint>
#include <span>

enum {
    LANG_MAX_ENTRIES = 430,  // table entries, the end mark included
    LANG_MAX_STRINGS = 8192, // bytes of translated text, terminators included
    LANG_MAX_LINE = 299,     // characters of a line that are read; the rest of a line is skipped
    LANG_NO_TEXT = 0xFFFF,   // offset of the end mark; as the first offset: no language loaded
    LANG_NAME_LEN = 400,     // characters of the name line read for the language list
};

// Loads language idx (0: English, no file). Transmitter.language becomes idx on success and 0
// when there is no such language or its file cannot be read; English is then in force.
void CONFIG_ReadLang(unsigned idx);
// The translation of text in the loaded language, or text itself.
const char *_tr(const char *text);
// Off (0): switches translation off, so _tr returns its input. On (1): switches it back on.
// Calls nest: translation returns only when every Off has been matched by an On; an On without a
// pending Off does nothing. Used around every file read and write, so that files keep English.
void CONFIG_EnableLanguage(int on);
// Marks an English text that is translated later, where it is shown (a name in a table): it
// returns its argument, and the translation check collects its texts like those of _tr.
constexpr const char *_tr_noop(const char *text) { return text; }
// The 16-bit hash by which English texts are looked up (32-bit FNV-1, folded to 16 bits).
uint16_t fnv_16_str(const char *text);

// For the language list: the number of language files (languages 1..count; 0 is English), and
// the display name of language idx written to buffer ("English" for 0; the translation of
// "Unknown" when the file is missing, its first line is empty or starts with ':', or idx is
// beyond the count). Returns the text to show; the name is cut to fit the buffer.
unsigned CONFIG_LanguageCount();
const char *CONFIG_LanguageName(unsigned idx, std::span<char> buffer);
