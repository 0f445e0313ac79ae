// The INI parser's line rules, as a table of inputs with the pairs handed to the handler and the
// reported error line; the crash-safe writer: planted temporary names, and failed saves reported
// once with their reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "emulator/host.h"
#include "firmware/config/file_tree.h"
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

// ---- the crash-safe writer ------------------------------------------------------------------

namespace {

struct Report {
    std::string path, reason;
};
std::vector<Report> reports;
void record_report(const char *path, const char *reason) { reports.push_back({path, reason}); }

// A tree entered as the current directory, with a front end that records every failed save.
class IniWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reports.clear();
        HOST_ClearFailures();
        front_end_.save_failed = record_report;
        HOST_Install(&front_end_);
    }
    void TearDown() override { HOST_ClearFailures(); }
    // Writes `text` to `path` through the writer; the writer's result.
    static int save(const char *path, const std::string &text) {
        IniWriter w;
        FILE *f = CONFIG_BeginWrite(&w, path);
        if (f) fputs(text.c_str(), f);
        return CONFIG_EndWrite(&w);
    }
    FileTree tree_;
    HostFrontEnd front_end_{};
};

} // namespace

TEST_F(IniWriterTest, SavesWithoutReportAndLeavesNoTemporaryFile) {
    FileTree::write("models/model1.ini", "old\n");
    EXPECT_EQ(save("models/model1.ini", "name=new\n"), 1);
    EXPECT_EQ(FileTree::read("models/model1.ini"), "name=new\n");
    EXPECT_FALSE(FileTree::exists("models/model1.tmp"));
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(HOST_Failed());
}

// Whatever already has the temporary file's name is replaced, never written through: a leftover
// file, a link to a file outside (which keeps its text), a link to a name that does not exist
// (which stays missing).
TEST_F(IniWriterTest, NeverWritesThroughWhatHasTheTemporaryName) {
    FileTree::write("outside.txt", "precious\n");
    const struct {
        const char *what;
        std::function<void()> plant;
    } cases[] = {
        {"leftover file", [] { FileTree::write("models/model1.tmp", "half a file"); }},
        {"link to a file", [] { ASSERT_EQ(symlink("../outside.txt", "models/model1.tmp"), 0); }},
        {"dangling link", [] { ASSERT_EQ(symlink("../created.txt", "models/model1.tmp"), 0); }},
    };
    for (const auto &c : cases) {
        FileTree::write("models/model1.ini", "old\n");
        c.plant();
        EXPECT_EQ(save("models/model1.ini", "name=new\n"), 1) << c.what;
        EXPECT_EQ(FileTree::read("models/model1.ini"), "name=new\n") << c.what;
        EXPECT_EQ(FileTree::read("outside.txt"), "precious\n") << c.what;
        EXPECT_FALSE(FileTree::exists("created.txt")) << c.what;
        struct stat st;
        EXPECT_NE(lstat("models/model1.tmp", &st), 0) << c.what;
        EXPECT_TRUE(reports.empty()) << c.what;
    }
}

// Each failing step is reported once, with the target's path and the reason of that step; the old
// file stays and no temporary file is left.
TEST_F(IniWriterTest, FailedSaveIsReportedOnceWithItsReason) {
    const std::string long_name = "models/" + std::string(60, 'x') + ".ini";
    const struct {
        const char *what;
        std::string path;
        int error;
        std::function<void()> prepare;
    } cases[] = {
        {"missing directory", "nodir/model1.ini", ENOENT, [] {}},
        {"target is a directory (rename fails)", "models/model2.ini", EISDIR,
         [] { ASSERT_EQ(mkdir("models/model2.ini", 0755), 0); }},
        {"path too long", long_name, ENAMETOOLONG, [] {}},
    };
    for (const auto &c : cases) {
        reports.clear();
        HOST_ClearFailures();
        c.prepare();
        EXPECT_EQ(save(c.path.c_str(), "name=new\n"), 0) << c.what;
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports[0].path, c.path) << c.what;
        EXPECT_EQ(reports[0].reason, strerror(c.error)) << c.what;
        EXPECT_TRUE(HOST_Failed()) << c.what;
    }
    EXPECT_FALSE(FileTree::exists("nodir"));
    EXPECT_FALSE(FileTree::exists("models/model2.tmp"));
}

// A write that fails part-way (the file-size limit stands in for a full disk): reported with the
// write's reason, the old file intact, no temporary file.
TEST_F(IniWriterTest, WriteErrorKeepsTheOldFile) {
    FileTree::write("models/model1.ini", "old\n");
    const std::string big(20000, 'x');
    const int status = FileTree::run_limited(
        [&] {
            const int ok = save("models/model1.ini", big);
            const bool reported = reports.size() == 1 && reports[0].path == "models/model1.ini" &&
                                  reports[0].reason == strerror(EFBIG);
            return ok == 0 && reported ? 0 : 1;
        },
        4096, false);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FileTree::read("models/model1.ini"), "old\n");
    EXPECT_FALSE(FileTree::exists("models/model1.tmp"));
}

// A full file system: a small tmpfs mounted over the models folder (needs the right to mount).
TEST_F(IniWriterTest, FullDiskIsReportedAsNoSpace) {
    if (mount("tmpfs", "models", "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno)
                     << "); the full-disk case needs root";
    FileTree::write("models/model1.ini", "old\n");
    const int ok = save("models/model1.ini", std::string(200000, 'x'));
    const std::string after = FileTree::read("models/model1.ini");
    const bool tmp_left = FileTree::exists("models/model1.tmp");
    EXPECT_EQ(umount("models"), 0);
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].path, "models/model1.ini");
    EXPECT_EQ(reports[0].reason, strerror(ENOSPC));
    EXPECT_EQ(after, "old\n");
    EXPECT_FALSE(tmp_left);
}
