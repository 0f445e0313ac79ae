// Language files read from a real directory tree: line pairs and their conversions, the name line,
// the table and buffer limits, numbering by directory order, the fallback to English, switching
// translation off, and the hash.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "firmware/config/ini.h"
#include "firmware/config/language.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/inputs.h"
#include "firmware/mixer.h"

namespace fs = std::filesystem;

namespace {

// A fresh temporary tree with a "language" directory, entered for the test and removed after it.
class Language : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        char dir[] = "/tmp/language_test_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        fs::create_directory(root_ / "language");
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(home_);
        fs::remove_all(root_);
    }
    void write(const std::string &name, const std::string &text) {
        std::ofstream(root_ / "language" / name, std::ios::binary) << text;
    }
    // Writes the only language file and loads it as language 1.
    void load(const std::string &text) {
        write("langxx.txt", text);
        CONFIG_ReadLang(1);
        ASSERT_EQ(Transmitter.language, 1);
    }
    // The language files in the order the directory listing gives them: by name, byte-wise.
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        DIR *d = opendir("language");
        while (const dirent *e = d ? readdir(d) : nullptr)
            if (strncasecmp(e->d_name, "lang", 4) == 0) names.push_back(e->d_name);
        if (d) closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path home_, root_;
};

std::string tr(const std::string &text) { return _tr(text.c_str()); }

} // namespace

TEST(LanguageHash, MatchesHandComputedValues) {
    // 32-bit FNV-1 of "", "a", "foobar" is 811c9dc5, 050c5d7e, 31f0b262; the halves are XORed.
    EXPECT_EQ(fnv_16_str(""), 0x811C ^ 0x9DC5);
    EXPECT_EQ(fnv_16_str("a"), 0x050C ^ 0x5D7E);
    EXPECT_EQ(fnv_16_str("foobar"), 0x31F0 ^ 0xB262);
    EXPECT_EQ(fnv_16_str("Save"), 0x8A75 ^ 0xB52E);
    // Bytes above 0x7F are taken unsigned: FNV-1 of the single byte 0xE4 is 0x050c5dfb.
    EXPECT_EQ(fnv_16_str("\xE4"), 0x050C ^ 0x5DFB);
}

TEST_F(Language, PairsAndTheirConversions) {
    load("Deutsch\n"
         ":Save\nSpeichern\n"
         "a line that is not a pair is ignored\n"
         ":Two\\nlines\nZwei\\nZeilen\n"
         ":Tab\\there\nTab\\thier\n"
         ":Windows\r\nFenster\r\n"
         ":Up\rignored after a CR\nHoch\rignored\n"
         ":Back\\slash\nRück\\strich\n"
         ":Colon\n:Doppelpunkt\n"
         ":Empty\n\n"
         ":Last\nLetzte");
    const struct {
        const char *english, *translation;
    } cases[] = {
        {"Save", "Speichern"},
        {"Two\nlines", "Zwei\nZeilen"},
        {"Tab\there", "Tab\thier"},
        {"Windows", "Fenster"},
        {"Up", "Hoch"},
        {"Back\\slash", "Rück\\strich"},
        {"Colon", ":Doppelpunkt"},
        {"Empty", ""},
        {"Last", "Letzte"},
        {"Not in the file", "Not in the file"},
        {"Deutsch", "Deutsch"}, // the name line is no pair
    };
    for (const auto &c : cases)
        EXPECT_EQ(tr(c.english), c.translation) << c.english;
    const char *missing = "Missing";
    EXPECT_EQ(_tr(missing), missing);
}

TEST_F(Language, PairCutShortByTheEndOfTheFile) {
    load("Name\n:Save\nSpeichern\n:Exit\n");
    EXPECT_EQ(tr("Save"), "Speichern");
    EXPECT_EQ(tr("Exit"), "Exit");
}

TEST_F(Language, LongLinesAreCutAndTheirRestSkipped) {
    // A line holds 299 characters; the rest of a longer line must not be read as a line of its own.
    const std::string english(298, 'e'), translation(299, 't');
    load("Name\n:" + english + "EXTRA\n" + translation + ":Tail\nnot a translation\n" +
         std::string(300, 'x') + ":Save\nwrong\n:Exit\nEnde\n");
    EXPECT_EQ(tr(english), translation);
    EXPECT_EQ(tr("Tail"), "Tail");
    EXPECT_EQ(tr("Save"), "Save");
    EXPECT_EQ(tr("Exit"), "Ende");
}

TEST_F(Language, NulByteEndsTheTextNotTheLine) {
    using namespace std::string_literals;
    load("Name\n:Save\0junk\nSpei\0chern\n:Exit\nEnde\n"s);
    EXPECT_EQ(tr("Save"), "Spei");
    EXPECT_EQ(tr("Exit"), "Ende");
}

TEST_F(Language, NameLine) {
    write("langa.txt", "\xEF\xBB\xBF"
                       "Fran\xC3\xA7"
                       "ais\r\n:Save\nEnregistrer\n");
    char name[LANG_NAME_LEN + 1];
    ASSERT_EQ(CONFIG_LanguageCount(), 1u);
    EXPECT_STREQ(CONFIG_LanguageName(0, name), "English");
    EXPECT_STREQ(CONFIG_LanguageName(1, name), "Fran\xC3\xA7"
                                               "ais");
    char small[5];
    EXPECT_STREQ(CONFIG_LanguageName(1, small), "Fran");
    EXPECT_STREQ(CONFIG_LanguageName(2, name), "Unknown");
    // The byte-order mark does not keep the name line from being read as a pair either.
    CONFIG_ReadLang(1);
    EXPECT_EQ(tr("Save"), "Enregistrer");

    for (const char *first : {"\n:Save\nX\n", "\xEF\xBB\xBF\n", ":Save\nX\n", ""}) {
        write("langa.txt", first);
        EXPECT_STREQ(CONFIG_LanguageName(1, name), "Unknown") << first;
    }
    // "Unknown" is shown in the loaded language.
    write("langa.txt", "Deutsch\n:Unknown\nUnbekannt\n");
    CONFIG_ReadLang(1);
    write("langa.txt", "");
    EXPECT_STREQ(CONFIG_LanguageName(1, name), "Unbekannt");
}

TEST_F(Language, TableHoldsAtMost429Entries) {
    // Texts with distinct hashes, so that each entry can be told apart.
    std::vector<std::string> texts;
    std::vector<bool> used(65536);
    for (int i = 0; texts.size() < 440; i++) {
        const std::string t = "Text " + std::to_string(i);
        if (!used[fnv_16_str(t.c_str())]) used[fnv_16_str(t.c_str())] = true, texts.push_back(t);
    }
    std::string file = "Many\n";
    for (const auto &t : texts)
        file += ":" + t + "\n" + t + "!\n";
    load(file);
    for (size_t i = 0; i < texts.size(); i++)
        EXPECT_EQ(tr(texts[i]), i < 429 ? texts[i] + "!" : texts[i]) << i;
}

TEST_F(Language, BufferHolds8192Bytes) {
    // 81 translations of 100 bytes and one of 92 fill the buffer exactly; nothing after them fits,
    // not even an empty text, and reading stops there.
    std::string file = "Full\n";
    for (int i = 0; i < 81; i++)
        file += ":Fill " + std::to_string(i) + "\n" + std::string(99, static_cast<char>('A' + i % 26)) + "\n";
    file += ":Exact\n" + std::string(91, 'x') + "\n:Empty\n\n:Save\nS\n";
    load(file);
    EXPECT_EQ(tr("Fill 0"), std::string(99, 'A'));
    EXPECT_EQ(tr("Fill 80"), std::string(99, 'C'));
    EXPECT_EQ(tr("Exact"), std::string(91, 'x'));
    EXPECT_EQ(tr("Empty"), "Empty");
    EXPECT_EQ(tr("Save"), "Save");
}

TEST_F(Language, NumberedInDirectoryOrder) {
    write("langa.txt", "A\n:Save\nA\n");
    write("LANGB.TXT", "B\n:Save\nB\n");
    write("other.txt", "O\n:Save\nO\n");
    write("LangC.txt", "C\n:Save\nC\n");
    const std::vector<std::string> names = listed();
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(CONFIG_LanguageCount(), 3u);
    char name[LANG_NAME_LEN + 1];
    for (unsigned n = 1; n <= names.size(); n++) {
        const std::string expected(1, static_cast<char>(toupper(names[n - 1][4])));
        CONFIG_ReadLang(n);
        EXPECT_EQ(Transmitter.language, n);
        EXPECT_EQ(tr("Save"), expected) << n;
        EXPECT_EQ(CONFIG_LanguageName(n, name), expected) << n;
    }
}

TEST_F(Language, EnglishWhenThereIsNoSuchLanguage) {
    write("langa.txt", "A\n:Save\nSichern\n");
    fs::create_directory(root_ / "language" / "langdir");
    const std::vector<std::string> names = listed();
    const unsigned dir = names[0] == "langdir" ? 1 : 2, file = 3 - dir;
    struct Case {
        const char *what;
        unsigned idx;
    } cases[] = {
        {"English", 0}, {"beyond the count", 3}, {"far beyond", 1000}, {"a directory named lang...", dir}};
    for (const Case &c : cases) {
        CONFIG_ReadLang(file);
        ASSERT_EQ(tr("Save"), "Sichern");
        CONFIG_ReadLang(c.idx);
        EXPECT_EQ(Transmitter.language, 0) << c.what;
        EXPECT_EQ(tr("Save"), "Save") << c.what;
    }
    fs::remove_all(root_ / "language");
    CONFIG_ReadLang(1);
    EXPECT_EQ(Transmitter.language, 0);
    EXPECT_EQ(CONFIG_LanguageCount(), 0u);
}

TEST_F(Language, NoLanguageReturnsTheArgument) {
    const char *text = "Save";
    EXPECT_EQ(_tr(text), text);
    EXPECT_EQ(_tr(nullptr), nullptr);
    load("Name\n:Save\nSpeichern\n");
    EXPECT_EQ(_tr(nullptr), nullptr);
    CONFIG_ReadLang(0);
    EXPECT_EQ(_tr(text), text);
}

TEST_F(Language, CollidingTextsShareTheFirstTranslation) {
    ASSERT_EQ(fnv_16_str("Text829"), fnv_16_str("Text894"));
    load("Name\n:Text829\nfirst\n:Text894\nsecond\n");
    EXPECT_EQ(tr("Text829"), "first");
    EXPECT_EQ(tr("Text894"), "first");
}

TEST_F(Language, TranslationOffWhileDisabled) {
    load("Name\n:Save\nSpeichern\n");
    const char *text = "Save";
    CONFIG_EnableLanguage(0);
    EXPECT_EQ(_tr(text), text);
    CONFIG_EnableLanguage(0); // nested, as a parse inside a writer
    CONFIG_EnableLanguage(1);
    EXPECT_EQ(_tr(text), text);
    CONFIG_EnableLanguage(1);
    EXPECT_EQ(tr(text), "Speichern");
    CONFIG_EnableLanguage(1); // an On without an Off changes nothing
    EXPECT_EQ(tr(text), "Speichern");
    CONFIG_EnableLanguage(0);
    EXPECT_EQ(_tr(text), text);
    CONFIG_EnableLanguage(1);
    EXPECT_EQ(tr(text), "Speichern");
}

TEST_F(Language, LoadingWhileDisabledWaitsForTheOn) {
    write("langa.txt", "Name\n:Save\nSpeichern\n");
    CONFIG_EnableLanguage(0);
    CONFIG_ReadLang(1);
    EXPECT_EQ(Transmitter.language, 1);
    EXPECT_EQ(tr("Save"), "Save");
    CONFIG_EnableLanguage(1);
    EXPECT_EQ(tr("Save"), "Speichern");
    // Switching to English while off: the On must not bring the old language back.
    CONFIG_EnableLanguage(0);
    CONFIG_ReadLang(0);
    CONFIG_EnableLanguage(1);
    EXPECT_EQ(tr("Save"), "Save");
}

TEST_F(Language, OffDuringEveryIniParse) {
    load("Name\n:Save\nSpeichern\n");
    std::ofstream(root_ / "test.ini") << "[a]\nk=v\n";
    std::vector<std::string> seen;
    auto handler = [](void *user, const char *, const char *, const char *) {
        static_cast<std::vector<std::string> *>(user)->push_back(_tr("Save"));
        return 1;
    };
    EXPECT_EQ(CONFIG_IniParse("test.ini", handler, &seen), 0);
    EXPECT_EQ(seen, std::vector<std::string>{"Save"});
    EXPECT_EQ(tr("Save"), "Speichern");
    EXPECT_LT(CONFIG_IniParse("missing.ini", handler, &seen), 0);
    EXPECT_EQ(tr("Save"), "Speichern");
}

TEST_F(Language, FilesAreWrittenAndReadInEnglish) {
    // Every name a writer can put into a file is translated to a mark that must not reach the file.
    std::string file = "Marks\n";
    for (const char *text : {"AIL",     "ELE",     "THR",  "RUD",    "AUX4",    "AUX5",    "HOLD",   "FMODE",
                             "None",    "Ch",      "Virt", "Simple", "Expo&DR", "Complex", "1-to-1", "Fixed",
                             "Min/Max", "Unknown", "Mode", "Heli",   "Plane",   "Multi"})
        file += std::string(":") + text + "\n##\n";
    load(file);
    char name[20];
    ASSERT_STREQ(INPUT_SourceName(name, SOURCE_AIL), "##");

    clear_model(1);
    Model.mixers[0].src = SOURCE_AIL;
    Model.mixers[0].sw = MIXER_SET_SRC_INV(8, true); // !HOLD1
    Model.mixers[0].scalar = 100;
    Model.templates[0] = TEMPLATE_SIMPLE;
    fs::create_directory(root_ / "models");
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    for (const char *written : {"models/model1.ini", "tx.ini"}) {
        std::ifstream in(written);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(text.empty()) << written;
        EXPECT_EQ(text.find("##"), std::string::npos) << written << ":\n" << text;
    }
    std::ifstream in("models/model1.ini");
    const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(model.find("AIL"), std::string::npos);
    EXPECT_NE(model.find("!HOLD1"), std::string::npos);
    EXPECT_EQ(tr("AIL"), "##"); // and translation is back on after writing

    // Read back with the language loaded: the reader compares against the English names.
    clear_model(1);
    CONFIG_ReadModel(1);
    EXPECT_EQ(Model.mixers[0].src, SOURCE_AIL);
    EXPECT_EQ(Model.mixers[0].sw, MIXER_SET_SRC_INV(8, true));
    EXPECT_EQ(tr("AIL"), "##");
}
