// The INI parser's line rules, as a table of inputs with the pairs handed to the handler and the
// reported error line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "firmware/config/ini.h"

namespace {

// Records "section|name|value"; rejects the name "bad" (0) and stops at the name "stop" (-1).
int record(void *user, const char *section, const char *name, const char *value) {
    auto *calls = static_cast<std::vector<std::string> *>(user);
    calls->push_back(std::string(section) + "|" + name + "|" + value);
    if (std::string(name) == "bad") return 0;
    if (std::string(name) == "stop") return -1;
    return 1;
}

struct Parsed {
    int result;
    std::vector<std::string> calls;
};

Parsed parse(const std::string &text) {
    Parsed p;
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    EXPECT_NE(f, nullptr);
    p.result = ini_parse_file(f, record, &p.calls);
    fclose(f);
    return p;
}

using Calls = std::vector<std::string>;

} // namespace

TEST(Ini, LineRules) {
    struct Case {
        const char *what;
        std::string text;
        int result;
        Calls calls;
    } cases[] = {
        {"plain pairs and sections", "a=1\n[s]\nb = 2\n", 0, {"|a|1", "s|b|2"}},
        {"comments and blank lines", "; c\n# c\n\n   \n  ;x=1\nk=v\n", 0, {"|k|v"}},
        {"inline comment after white space", "key = value ; comment\n", 0, {"|key|value"}},
        {"semicolon inside a value", "key=a;b\n", 0, {"|key|a;b"}},
        {"semicolon right after the separator", "key=;x\n", 0, {"|key|;x"}},
        {"tab before the comment", "key=v\t;c\n", 0, {"|key|v"}},
        {"colon separator", "a : b\n", 0, {"|a|b"}},
        {"equals sign is looked for first", "a:b=c\n", 0, {"|a:b|c"}},
        {"empty value", "k=\n", 0, {"|k|"}},
        {"value keeps inner spaces", "k =  two  words  \n", 0, {"|k|two  words"}},
        {"CRLF endings", "[s]\r\nk=v\r\n", 0, {"s|k|v"}},
        {"section name keeps its spaces", "[ my section ]\nk=v\n", 0, {" my section |k|v"}},
        {"section name cut to 49",
         "[" + std::string(60, 's') + "]\nk=v\n",
         0,
         {std::string(49, 's') + "|k|v"}},
        {"unclosed section is an error", "[s\nk=v\n", 1, {"|k|v"}},
        {"comment inside a section header", "[s ;x]\nk=v\n", 1, {"|k|v"}},
        {"line without separator", "a=1\njunk\nb=2\n", 2, {"|a|1", "|b|2"}},
        {"byte-order mark on line 1", "\xEF\xBB\xBF[s]\nk=v\n", 0, {"s|k|v"}},
        {"byte-order mark later is text", "k=v\n\xEF\xBB\xBFx=1\n", 0, {"|k|v", "|\xEF\xBB\xBFx|1"}},
        {"first error wins, parsing goes on",
         "a=1\nb=2\nbad=3\nbad=4\nc=5\n",
         3,
         {"|a|1", "|b|2", "|bad|3", "|bad|4", "|c|5"}},
        {"stop ends the parse", "a=1\nstop=2\nc=3\n", 2, {"|a|1", "|stop|2"}},
        {"no final newline", "a=1", 0, {"|a|1"}},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.result, c.result) << c.what;
        EXPECT_EQ(p.calls, c.calls) << c.what;
    }
}

TEST(Ini, LongLineIsReadInPieces) {
    // 250 characters: the first 199 are line 3, the rest line 4 (no separator there: an error).
    const std::string text = "a=1\nb=2\nk=" + std::string(248, 'x') + "\nz=9\n";
    const Parsed p = parse(text);
    ASSERT_EQ(p.calls.size(), 4u);
    EXPECT_EQ(p.calls[2], "|k|" + std::string(197, 'x'));
    EXPECT_EQ(p.calls[3], "|z|9");
    EXPECT_EQ(p.result, 4);

    // A second piece that holds a separator becomes a pair of its own on the next line number.
    const std::string text2 = "k=" + std::string(197, 'x') + "q=1\nbad=2\n";
    const Parsed p2 = parse(text2);
    ASSERT_EQ(p2.calls.size(), 3u);
    EXPECT_EQ(p2.calls[1], "|q|1");
    EXPECT_EQ(p2.result, 3); // "bad" is on line 3: the long line counted twice
}

TEST(Ini, FileEntryPoints) {
    char dir[] = "/tmp/qv_ini_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/t.ini";
    std::vector<std::string> calls;
    EXPECT_EQ(ini_parse(path.c_str(), record, &calls), -1); // missing file
    EXPECT_EQ(CONFIG_IniParse(path.c_str(), record, &calls), -1);
    EXPECT_TRUE(calls.empty());
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("[radio]\nprotocol=None\nbad=1\n", f);
    fclose(f);
    EXPECT_EQ(CONFIG_IniParse(path.c_str(), record, &calls), 3);
    EXPECT_EQ(calls, (Calls{"radio|protocol|None", "radio|bad|1"}));
    unlink(path.c_str());
    rmdir(dir);
}
