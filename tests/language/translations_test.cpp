// Keeps the shipped translations complete. Collects every English text that firmware/ and
// emulator/ pass to _tr (or mark with _tr_noop) as a string literal, plus the texts listed in
// table_texts.txt for calls whose argument comes from a table, and checks that each shipped
// language file under filesystem/voza7d-256/language translates every one of them, that the file
// reader reads each translation back, and that a translation keeps the English text's
// conversions. A call of _tr with another argument fails the check until table_texts.txt
// acknowledges it (and lists its texts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "firmware/config/language.h"
#include "firmware/config/tx.h"

namespace fs = std::filesystem;

namespace {

// For a call, text is also the key looked up in TableTexts::calls. It leaves out the line number,
// so an acknowledgement stays valid when the code moves within its file.
struct Use {
    std::string text;  // the English text, or for a call site "FILE: EXPRESSION"
    std::string where; // FILE:LINE
};

// A call that mixes literals with other code adds to both lists: each literal goes to texts and
// the whole expression to calls.
struct Scan {
    std::vector<Use> texts; // literal texts to translate
    std::vector<Use> calls; // calls whose argument is not only string literals
    std::vector<std::string> errors;
};

// The cast matters because isalnum is undefined for a negative char, which a byte of a UTF-8 text
// can be.
bool ident_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A small C++ lexer: just enough to skip comments, character literals and strings, and to find
// the argument of each _tr( ... ) call with the string literals in it.
class Lexer {
  public:
    Lexer(std::string text, std::string file) : s_(std::move(text)), file_(std::move(file)) {}

    // Walks the source once from i_ to the end. Each branch moves i_ forward by at least one
    // character, so the loop ends on malformed input too.
    void run(Scan &scan) {
        while (i_ < s_.size()) {
            if (skip_comment()) continue;
            const char c = s_[i_];
            if (c == '"') {
                // The decoded text is dropped: outside a _tr call a string matters only because
                // its contents must not be taken for code.
                read_string();
            } else if (c == '\'') {
                // Skipped as a unit so that a quoted double quote does not open a string.
                skip_char_literal();
            } else if (ident_char(c) && !isdigit(static_cast<unsigned char>(c))) {
                const size_t start = i_;
                while (i_ < s_.size() && ident_char(s_[i_]))
                    i_++;
                // The whole identifier is taken before it is compared, so a longer name that
                // merely ends in _tr does not match.
                const std::string word = s_.substr(start, i_ - start);
                // A raw string has its R directly before the quote; the longest prefix is u8R,
                // hence the limit of three characters.
                if (i_ < s_.size() && s_[i_] == '"' && word.back() == 'R' && word.size() <= 3) {
                    skip_raw_string();
                } else if ((word == "_tr" || word == "_tr_noop") && !is_declaration(start)) {
                    call(scan, start);
                }
            } else if (isdigit(static_cast<unsigned char>(c))) {
                // Without this branch the separator in 1'000 would start a character literal and
                // hide the code after it on that line.
                while (i_ < s_.size() && (ident_char(s_[i_]) || s_[i_] == '\'' || s_[i_] == '.'))
                    i_++; // a number, digit separators included
            } else {
                i_++;
            }
        }
    }

  private:
    // Counts the newlines before pos, so the first line is 1. It rescans from the start of the
    // file, which is affordable because it runs once per call found.
    std::string where(size_t pos) const {
        return file_ + ":" + std::to_string(1 + std::count(s_.begin(), s_.begin() + pos, '\n'));
    }

    // Moves i_ past a comment and returns true, or leaves it alone and returns false. The caller
    // must check i_ against the size first: an unterminated literal can leave i_ beyond the end,
    // where compare throws.
    bool skip_comment() {
        if (s_.compare(i_, 2, "//") == 0) {
            while (i_ < s_.size() && s_[i_] != '\n')
                i_++;
            return true;
        }
        if (s_.compare(i_, 2, "/*") == 0) {
            const size_t end = s_.find("*/", i_ + 2);
            // An unterminated block comment takes the rest of the file.
            i_ = end == std::string::npos ? s_.size() : end + 2;
            return true;
        }
        return false;
    }

    void skip_char_literal() {
        // The character after a backslash is stepped over, so an escaped apostrophe does not end
        // the literal. A newline ends it, which limits a stray apostrophe to its own line.
        for (i_++; i_ < s_.size() && s_[i_] != '\'' && s_[i_] != '\n'; i_++)
            if (s_[i_] == '\\') i_++;
        i_++;
    }

    void skip_raw_string() {
        // On entry i_ is at the opening quote; whatever lies between it and the parenthesis is the
        // delimiter.
        const size_t open = s_.find('(', i_);
        if (open == std::string::npos) {
            i_ = s_.size();
            return;
        }
        // For a raw string opened with the delimiter src, the search is for a closing parenthesis,
        // src and a quote, so plain quotes and parentheses inside do not end it.
        const std::string close = ")" + s_.substr(i_ + 1, open - i_ - 1) + "\"";
        const size_t end = s_.find(close, open);
        i_ = end == std::string::npos ? s_.size() : end + close.size();
    }

    // Reads a string literal at i_ and returns its decoded bytes.
    std::string read_string() {
        std::string out;
        // On entry i_ is at the opening quote; on return it is after the closing one. A newline
        // also ends the string, so a missing quote does not swallow the following lines.
        for (i_++; i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\n'; i_++) {
            if (s_[i_] != '\\') {
                out += s_[i_];
                continue;
            }
            const char e = s_[++i_];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case 'x': {
                unsigned v = 0;
                // Takes as many hex digits as follow, as C++ does. In \x41\102 the second
                // backslash ends the number, which gives 0x41, an A.
                while (i_ + 1 < s_.size() && isxdigit(static_cast<unsigned char>(s_[i_ + 1])))
                    v = v * 16 + std::stoul(std::string(1, s_[++i_]), nullptr, 16);
                out += static_cast<char>(v);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned v = e - '0';
                    // An octal escape has at most three digits, and e is the first. \102 gives 1,
                    // then 8, then 66, a B. No bounds check is needed, since reading a std::string
                    // at its size gives a null character, which is no octal digit.
                    for (int k = 0; k < 2 && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '7'; k++)
                        v = v * 8 + (s_[++i_] - '0');
                    out += static_cast<char>(v);
                } else {
                    out += e; // \\ \" \' \?
                }
            }
        }
        i_++;
        return out;
    }

    // The declaration or definition of _tr itself ("const char *_tr(const char *text)").
    bool is_declaration(size_t start) const {
        // The last character before the name that is not white space decides: a * or & there
        // belongs to a return type. In an ordinary use, such as an argument of another call, a
        // parenthesis, comma or other sign stands there.
        size_t k = start;
        while (k > 0 && isspace(static_cast<unsigned char>(s_[k - 1])))
            k--;
        return k > 0 && (s_[k - 1] == '*' || s_[k - 1] == '&');
    }

    // On entry i_ is just after the name and start is where the name began. The argument is read
    // up to its matching parenthesis, building two results side by side: the decoded literals and
    // a one-line spelling of the expression.
    void call(Scan &scan, size_t start) {
        // skip_comment has already moved i_ when it returns true, so the body steps on only for
        // white space.
        while (i_ < s_.size() && (isspace(static_cast<unsigned char>(s_[i_])) || skip_comment()))
            if (isspace(static_cast<unsigned char>(s_[i_]))) i_++;
        if (i_ >= s_.size() || s_[i_] != '(') return; // a name, not a call
        i_++;
        const std::string at = where(start);
        std::string literal, expression;
        // space remembers a gap until another token follows. Runs of blanks, line breaks and
        // comments thus become one space, and none is kept at either end, so reformatting a call
        // to other line breaks keeps its key.
        bool only_literals = true, any_literal = false, space = false;
        std::vector<std::string> literals;
        for (int depth = 1; i_ < s_.size();) {
            if (skip_comment()) {
                space = true;
                continue;
            }
            const char c = s_[i_];
            if (isspace(static_cast<unsigned char>(c))) {
                space = true;
                i_++;
                continue;
            }
            // An inner closing parenthesis lowers depth here as well, but then falls through and
            // joins the expression; only the one that brings depth to 0 ends the call.
            if (c == ')' && --depth == 0) {
                i_++;
                break;
            }
            if (c == '(') depth++;
            if (space && !expression.empty()) expression += ' ';
            space = false;
            if (c == '"') {
                const size_t from = i_;
                const std::string text = read_string();
                // The expression keeps the literal as spelled in the source, quotes and escapes
                // included, while literal gets the decoded text.
                expression += s_.substr(from, i_ - from);
                // Adjacent literals are joined as the compiler joins them: "Two " "parts" is the
                // one text "Two parts".
                literal += text;
                literals.push_back(text);
                any_literal = true;
                // Skips the line below the branches that clears only_literals.
                continue;
            }
            if (c == '\'') {
                const size_t from = i_;
                skip_char_literal();
                expression += s_.substr(from, i_ - from);
            } else {
                expression += c;
                i_++;
            }
            only_literals = false;
        }
        // An empty argument has no literal, so any_literal sends it to calls instead of adding an
        // empty text.
        if (only_literals && any_literal) {
            scan.texts.push_back({literal, at});
            return;
        }
        // In i > 2 ? NAMES[i] : "Fallback" the literal can be translated by itself, so it is
        // collected, while the call still needs an acknowledgement for what NAMES holds.
        for (const std::string &text : literals)
            scan.texts.push_back({text, at});
        scan.calls.push_back({file_ + ": " + expression, at});
    }

    std::string s_, file_;
    size_t i_ = 0;
};

Scan scan_sources(const fs::path &root) {
    Scan scan;
    for (const char *dir : {"firmware", "emulator"}) {
        std::vector<fs::path> files;
        for (const auto &e : fs::recursive_directory_iterator(root / dir)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".cc" || ext == ".hpp"))
                files.push_back(e.path());
        }
        // Directory iteration has no fixed order. Sorting makes the reports repeatable and settles
        // which use of a text counts as its first.
        std::sort(files.begin(), files.end());
        for (const fs::path &p : files) {
            std::ifstream in(p, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // The path is relative to the root and uses forward slashes, so the keys in
            // table_texts.txt do not depend on where the tree lies.
            Lexer(text.str(), fs::relative(p, root).generic_string()).run(scan);
        }
    }
    return scan;
}

// A language file's own text conversions: the first CR or LF ends a text, \n and \t.
std::string convert(std::string text) {
    // Without a CR or LF, find_first_of gives npos and substr keeps the whole text.
    text = text.substr(0, text.find_first_of("\r\n"));
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        // A backslash before any other character, or at the very end, is copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out += text[++i] == 'n' ? '\n' : '\t';
        } else {
            out += text[i];
        }
    }
    return out;
}

// table_texts.txt: "#" comments, "@ FILE: EXPRESSION" acknowledges a call, any other line is a
// text (with \n and \t as in the language files).
struct TableTexts {
    // Compared whole with the text of each entry in Scan::calls, so the spelling must match
    // exactly.
    std::set<std::string> calls;
    std::vector<Use> texts;
};

TableTexts read_table_texts(const fs::path &path) {
    TableTexts t;
    std::ifstream in(path);
    std::string line;
    // n counts comments and blank lines too, so that it is the line number an editor shows.
    for (int n = 1; std::getline(in, line); n++) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (line.rfind("@ ", 0) == 0)
            t.calls.insert(line.substr(2));
        else
            t.texts.push_back({convert(line), "tests/language/table_texts.txt:" + std::to_string(n)});
    }
    return t;
}

struct LanguageFile {
    std::string name;                         // the first line
    std::map<std::string, std::string> pairs; // English -> translation, the first pair of each
    std::vector<std::string> problems;
};

// Reads the file independently of the firmware's reader, so that the two results can be compared.
// Broken limits are gathered in problems instead of stopping the reading, and the test reports
// them all.
LanguageFile read_language_file(const fs::path &path) {
    LanguageFile f;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    size_t entries = 0, bytes = 0;
    for (size_t k = 0; k < lines.size(); k++) {
        // A CR at the end of the line is still there and counts towards the length; convert
        // removes it later.
        if (lines[k].size() > LANG_MAX_LINE)
            f.problems.push_back("line " + std::to_string(k + 1) + " is longer than " +
                                 std::to_string(LANG_MAX_LINE) + " characters");
        // A pair is a line starting with a colon, which holds the English, and the line after it,
        // which holds the translation. Other lines are passed over here.
        if (lines[k].empty() || lines[k][0] != ':') continue;
        if (k + 1 == lines.size()) {
            f.problems.push_back("line " + std::to_string(k + 1) + " has no translation line after it");
            break;
        }
        const std::string english = convert(lines[k].substr(1)), translation = convert(lines[k + 1]);
        // emplace leaves an existing key alone, so the first of two pairs with the same English
        // wins. Repeated pairs still count towards entries and bytes.
        f.pairs.emplace(english, translation);
        entries++;
        // Each translation is counted with one byte more than its text, as a terminating null
        // needs.
        bytes += translation.size() + 1;
        // Steps over the translation, so one that itself begins with a colon is not taken for the
        // next English text.
        k++;
    }
    if (entries > LANG_MAX_ENTRIES - 1)
        f.problems.push_back(std::to_string(entries) + " pairs: the table holds " +
                             std::to_string(LANG_MAX_ENTRIES - 1));
    if (bytes > LANG_MAX_STRINGS)
        f.problems.push_back(std::to_string(bytes) + " bytes of translations: the buffer holds " +
                             std::to_string(LANG_MAX_STRINGS));
    return f;
}

// The conversions of the firmware's formatter in a text, in order ("%d", "%s", "%02d" ...).
std::vector<std::string> conversions(const std::string &text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%') continue;
        size_t j = i + 1;
        // For %02d, j passes 0 and 2 and stops at d, and the four characters from the percent sign
        // are taken. A percent sign at the end of the text gives just itself, since substr stops
        // at the end.
        while (j < text.size() && (isdigit(static_cast<unsigned char>(text[j])) || text[j] == 'l'))
            j++;
        out.push_back(text.substr(i, j + 1 - i));
        // Continues after the conversion, so %% is one entry and its second sign does not start
        // another.
        i = j;
    }
    return out;
}

// A text as written in a language file (newline and tab as \n and \t).
std::string escaped(const std::string &text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
    return out;
}
// For failure messages: the quotes make blanks at either end visible.
std::string shown(const std::string &text) { return "\"" + escaped(text) + "\""; }

// Every text to translate, once, with the first place that uses it.
std::vector<Use> needed_texts(const Scan &scan, const TableTexts &table) {
    // The scanned texts come before those of the table, so a text found in both is reported at its
    // place in the source.
    std::vector<Use> all = scan.texts;
    all.insert(all.end(), table.texts.begin(), table.texts.end());
    std::vector<Use> unique;
    std::set<std::string> seen;
    for (const Use &u : all)
        if (seen.insert(u.text).second) unique.push_back(u);
    return unique;
}

// googletest builds a new fixture for each test, so every test here scans the tree again and none
// depends on another's results.
class Translations : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *dir = std::getenv("QV_SOURCE_DIR");
        // A fatal failure in SetUp keeps the test body from running, so no check sees a tree that
        // was never scanned.
        ASSERT_NE(dir, nullptr) << "QV_SOURCE_DIR names the source tree";
        root_ = dir;
        scan_ = scan_sources(root_);
        table_ = read_table_texts(root_ / "tests/language/table_texts.txt");
        texts_ = needed_texts(scan_, table_);
    }
    fs::path root_;
    Scan scan_;
    TableTexts table_;
    std::vector<Use> texts_;
};

} // namespace

TEST(TranslationScan, FindsTheTextsOfCalls) {
    const std::string source = R"src(
const char *_tr(const char *text);            // the declaration is no call
// _tr("in a comment") /* _tr("nor") */
const char *s = "_tr(\"in a string\")";
int n = 1'000 + 'x';
void f(int i) {
    show(_tr("Plain"));
    show(_tr ( "Two " "parts" ));
    show(_tr("Tab\tand\nnewline \"quoted\" \x41\102"));
    show(_tr(NAMES[i]));
    show(_tr(i > 2 ? NAMES[i] : "Fallback"));
    constexpr const char *table[] = {_tr_noop("Marked")};
}
)src";
    Scan scan;
    Lexer(source, "x.cpp").run(scan);
    std::vector<std::string> texts, calls;
    for (const Use &u : scan.texts)
        texts.push_back(u.text + " @" + u.where);
    for (const Use &c : scan.calls)
        calls.push_back(c.text + " @" + c.where);
    EXPECT_EQ(texts, (std::vector<std::string>{"Plain @x.cpp:7", "Two parts @x.cpp:8",
                                               "Tab\tand\nnewline \"quoted\" AB @x.cpp:9",
                                               "Fallback @x.cpp:11", "Marked @x.cpp:12"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"x.cpp: NAMES[i] @x.cpp:10",
                                               "x.cpp: i > 2 ? NAMES[i] : \"Fallback\" @x.cpp:11"}));
}

TEST_F(Translations, TheTreeHasTexts) {
    // An empty scan would let every other check pass: the tree has texts to translate.
    EXPECT_FALSE(scan_.texts.empty());
    EXPECT_FALSE(texts_.empty());
}

// The comparison goes one way: an entry in the table whose call no longer exists does not fail. In
// the message, the part from the @ on is the line to add to the table.
TEST_F(Translations, EveryNonLiteralCallIsAcknowledged) {
    std::string unknown;
    for (const Use &c : scan_.calls)
        if (!table_.calls.count(c.text)) unknown += "\n  " + c.where + "  @ " + c.text;
    EXPECT_TRUE(unknown.empty())
        << "_tr calls whose argument is not a string literal; list every text they can pass in "
           "tests/language/table_texts.txt and add these lines there:"
        << unknown;
}

TEST_F(Translations, NoTwoTextsShareAHash) {
    std::map<uint16_t, std::string> by_hash;
    std::string clashes;
    for (const Use &u : texts_) {
        // texts_ holds no text twice, so a hash that is already present means two different texts.
        // The map keeps the first of them for the message.
        const auto [it, fresh] = by_hash.emplace(fnv_16_str(u.text.c_str()), u.text);
        if (!fresh) clashes += "\n  " + shown(it->second) + " and " + shown(u.text) + " (" + u.where + ")";
    }
    EXPECT_TRUE(clashes.empty()) << "texts with the same hash share one translation; reword one of:"
                                 << clashes;
}

TEST_F(Translations, EveryShippedLanguageIsComplete) {
    const fs::path tree = root_ / "filesystem/voza7d-256";
    std::vector<std::string> files; // in directory order, as the firmware numbers them
    if (DIR *d = opendir((tree / "language").c_str())) {
        // The prefix is matched without regard to case; this also leaves out the . and .. entries.
        while (const dirent *e = readdir(d))
            if (strncasecmp(e->d_name, "lang", 4) == 0) files.push_back(e->d_name);
        closedir(d);
    }
    ASSERT_GE(files.size(), 2u) << "at least two languages are shipped";

    const fs::path home = fs::current_path();
    // The CONFIG calls below are given no path, so the current directory is what leads them to
    // this tree.
    fs::current_path(tree);
    ASSERT_EQ(CONFIG_LanguageCount(), files.size());
    // Languages count from 1 and files from 0; number 0 is used after the loop to leave the last
    // language.
    for (unsigned n = 1; n <= files.size(); n++) {
        const std::string &file = files[n - 1];
        SCOPED_TRACE("language/" + file);
        EXPECT_LE(file.size(), 12u) << "listings cut names to 12 characters: use an 8.3 name";
        const LanguageFile lang = read_language_file(tree / "language" / file);
        for (const std::string &p : lang.problems)
            ADD_FAILURE() << p;

        // Must come before the _tr calls below, which answer from the language loaded last.
        CONFIG_ReadLang(n);
        EXPECT_EQ(Transmitter.language, n);
        char name[LANG_NAME_LEN + 1];
        EXPECT_STRNE(CONFIG_LanguageName(n, name), _tr("Unknown")) << "the first line names the language";

        // Gathered over all texts and checked after the loop, so one run shows everything that is
        // wrong with a language.
        std::string lacking, unread, formats;
        for (const Use &u : texts_) {
            const auto pair = lang.pairs.find(u.text);
            if (pair == lang.pairs.end()) {
                lacking += "\n  :" + escaped(u.text) + "   (" + u.where + ")";
                continue;
            }
            // Compares what the firmware's reader gives with what read_language_file found in the
            // same file.
            if (_tr(u.text.c_str()) != pair->second) unread += "\n  " + shown(u.text);
            // The order counts as well, since a formatter takes its arguments by position: "%d of
            // %s" against "%s of %d" is reported.
            if (conversions(u.text) != conversions(pair->second))
                formats += "\n  " + shown(u.text) + " -> " + shown(pair->second);
        }
        EXPECT_TRUE(lacking.empty()) << "English texts this language lacks:" << lacking;
        EXPECT_TRUE(unread.empty()) << "translations the reader does not give back:" << unread;
        EXPECT_TRUE(formats.empty()) << "translations whose % conversions differ from the English:"
                                     << formats;
    }
    // The chosen language outlives this test, so it is set back for tests that run later in the
    // same process.
    CONFIG_ReadLang(0);
    fs::current_path(home);
}
