// Fonts and text: the font slots, the .fon reader (ranges, glyph offsets, long glyphs, malformed
// files), glyph drawing, the text cursor, UTF-8 text and string measurement, and the tree's fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "firmware/lcd/lcd.h"
#include "lcd_frame.h"

namespace {

using lcdtest::area;
using lcdtest::expect_frame;
using lcdtest::lit_count;

using Ranges = std::vector<std::pair<uint16_t, uint16_t>>;
using Bitmap = std::vector<uint8_t>;

// A glyph from rows of '#' and '.', stored column by column as the .fon format has it.
Bitmap glyph(const std::vector<std::string> &rows) {
    const unsigned h = rows.size(), b = h ? (h - 1) / 8 + 1 : 1;
    Bitmap out;
    for (size_t x = 0; x < rows[0].size(); x++)
        for (unsigned byte = 0; byte < b; byte++) {
            uint8_t v = 0;
            for (unsigned bit = 0; bit < 8 && byte * 8 + bit < h; bit++)
                if (rows[byte * 8 + bit][x] == '#') v |= 1 << bit;
            out.push_back(v);
        }
    return out;
}

// A glyph of `cols` columns with every pixel set.
Bitmap solid(unsigned height, unsigned cols) {
    return Bitmap(cols * (height ? (height - 1) / 8 + 1 : 1), 0xFF);
}

std::string fon(uint8_t height, const Ranges &ranges, const std::vector<Bitmap> &glyphs) {
    std::string s(1, static_cast<char>(height));
    auto put16 = [&](uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    for (auto [a, z] : ranges) {
        put16(a);
        put16(z);
    }
    put16(0);
    put16(0);
    uint32_t off = s.size() + 3 * (glyphs.size() + 1);
    for (size_t i = 0; i <= glyphs.size(); i++) {
        s += static_cast<char>(off & 0xFF);
        s += static_cast<char>((off >> 8) & 0xFF);
        s += static_cast<char>(off >> 16);
        if (i < glyphs.size()) off += glyphs[i].size();
    }
    for (const auto &g : glyphs)
        s.append(g.begin(), g.end());
    return s;
}

class Fonts : public lcdtest::Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        char tmpl[] = "/tmp/qv_fon_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(system(("mkdir -p " + dir + "/media").c_str()), 0);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        LCD_SetFontColor(0xFFFF);
    }
    void TearDown() override { (void)!system(("rm -rf " + dir).c_str()); }
    // Writes media/NAME.fon and selects it.
    void use(const std::string &name, const std::string &bytes) {
        write(name, bytes);
        const uint8_t slot = FONT_GetFromString(name.c_str());
        ASSERT_NE(slot, 0);
        LCD_SetFont(slot);
        ASSERT_EQ(LCD_GetFont(), slot);
    }
    void write(const std::string &name, const std::string &bytes) {
        FILE *f = fopen(("media/" + name + ".fon").c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    static uint16_t width_of(uint32_t c) {
        uint16_t w = 0, h = 0;
        return LCD_GetCharDimensions(c, &w, &h);
    }
    std::string dir;
};

// Height 3; glyph widths 1, 2, 3 ... so that a width tells which glyph was found.
std::vector<Bitmap> numbered(unsigned n) {
    std::vector<Bitmap> g;
    for (unsigned i = 0; i < n; i++)
        g.push_back(solid(3, i + 1));
    return g;
}

TEST_F(Fonts, NamesShareASlotIgnoringCaseUntilAllTenAreTaken) {
    EXPECT_EQ(FONT_GetFromString("Big"), 1);
    EXPECT_EQ(FONT_GetFromString("big"), 1);
    EXPECT_EQ(FONT_GetFromString("BIG"), 1);
    EXPECT_EQ(FONT_GetFromString("averylongname"), 2); // stored cut to 8 characters
    EXPECT_STREQ(FONT_GetName(2), "averylon");
    EXPECT_EQ(FONT_GetFromString("AVERYLONGNAME"), 2);
    EXPECT_EQ(FONT_GetFromString("averylon"), 2);
    for (int i = 3; i <= 10; i++)
        EXPECT_EQ(FONT_GetFromString(("f" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(FONT_GetFromString("eleventh"), 0);
    EXPECT_EQ(FONT_GetFromString("F7"), 7);
    EXPECT_STREQ(FONT_GetName(0), "");
    EXPECT_STREQ(FONT_GetName(11), "");
}

TEST_F(Fonts, OnlyPlainFileNamesAreRegistered) {
    for (const char *bad : {"", "..", "../tx", "a/b", "a\\b", "c:x", "x..y"})
        EXPECT_EQ(FONT_GetFromString(bad), 0) << bad;
    EXPECT_EQ(FONT_GetFromString("normal"), 1); // no slot was used up by the refused names
}

TEST_F(Fonts, SelectingReturnsThePreviousSlotAndAFailureKeepsTheCurrentFont) {
    write("one", fon(3, {{'A', 'A'}}, {solid(3, 2)}));
    const uint8_t one = FONT_GetFromString("one"), missing = FONT_GetFromString("missing");
    EXPECT_EQ(LCD_SetFont(one), 0);
    EXPECT_EQ(LCD_SetFont(one), one); // already current: nothing happens
    EXPECT_EQ(LCD_SetFont(missing), one);
    EXPECT_EQ(LCD_GetFont(), one);
    EXPECT_EQ(LCD_SetFont(11), one);
    EXPECT_EQ(LCD_GetFont(), one);
    EXPECT_EQ(width_of('A'), 2); // the font still works
    LCD_PrintStringXY(0, 0, "A");
    EXPECT_EQ(lit_count(), 6u);
    EXPECT_EQ(LCD_SetFont(0), one);
    EXPECT_EQ(LCD_GetFont(), 0);
}

TEST_F(Fonts, WithoutAFontNothingIsDrawnAndNothingFaults) {
    LCD_SetXY(10, 10);
    LCD_PrintString("abc\xC3\xA9");
    LCD_PrintCharXY(0, 0, 'a');
    EXPECT_EQ(lit_count(), 0u);
    uint16_t w = 9, h = 9;
    LCD_GetStringDimensions("ab\ncd", &w, &h);
    EXPECT_EQ(w, 2); // one spacing pixel per character of the widest line
    EXPECT_EQ(h, 1);
}

TEST_F(Fonts, CodePointsAreFoundAcrossRangesAndMissingOnesUseTheFirstGlyph) {
    use("ranges", fon(3, {{0x20, 0x22}, {'A', 'C'}, {0x3B1, 0x3B2}, {0x410, 0x410}}, numbered(9)));
    struct Case {
        uint32_t c;
        uint16_t width;
    };
    const Case cases[] = {{0x20, 1},  {0x22, 3}, {'A', 4},  {'C', 6}, {0x3B1, 7}, {0x3B2, 8},
                          {0x410, 9}, {0x1F, 1}, {0x23, 1}, {'D', 1}, {0x3B3, 1}, {0x10000, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(width_of(c.c), c.width) << std::hex << c.c;
    // Drawn: the missing character shows the first glyph (one column).
    LCD_PrintCharXY(0, 0, 0x1234);
    EXPECT_EQ(area(0, 0, 3, 4), "#..\n#..\n#..\n...\n");
}

TEST_F(Fonts, GlyphWidthComesFromTheBitmapLengthAndColumnHeight) {
    // Height 12: two bytes per column; a 10-byte glyph is 5 columns wide.
    use("h12", fon(12, {{'a', 'b'}}, {solid(12, 5), solid(12, 4)}));
    uint16_t w = 0, h = 0;
    EXPECT_EQ(LCD_GetCharDimensions('a', &w, &h), 5);
    EXPECT_EQ(h, 12);
    struct Case {
        const char *text;
        uint16_t w, h;
    };
    const Case cases[] = {{"ab", 11, 12},
                          {"a\nb", 6, 25},
                          {"", 0, 12},
                          {"b\n\nab", 11, 38},
                          {"ab\n", 11, 25},
                          {"a\x80"
                           "b",
                           11, 12},
                          {"a\xC3", 6, 12},
                          {"\xFE\xFF", 0, 12}};
    for (const auto &c : cases) {
        LCD_GetStringDimensions(c.text, &w, &h);
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
}

TEST_F(Fonts, GlyphLongerThanTheBufferIsCutToWholeColumnsButAdvancesFully) {
    // Height 16, 50 columns = 100 bytes: 40 columns fit the 80-byte buffer.
    use("long", fon(16, {{'W', 'X'}}, {solid(16, 50), solid(16, 1)}));
    EXPECT_EQ(width_of('W'), 50);
    LCD_SetXY(0, 0);
    LCD_PrintString("WX");
    unsigned row0 = 0;
    for (unsigned x = 0; x < 128; x++)
        row0 += LCD_PixelLit(x, 0);
    EXPECT_EQ(row0, 41u);
    EXPECT_TRUE(LCD_PixelLit(39, 15));
    EXPECT_FALSE(LCD_PixelLit(40, 0));
    EXPECT_TRUE(LCD_PixelLit(51, 0)); // X after 50 columns and one spacing column
    EXPECT_EQ(lit_count(), 41u * 16);
}

// Glyphs are kept once read: a font file rewritten in place or replaced between two draws, or
// another font set, must still show the new glyph (and give its width) at the next draw that
// selects the font (as the widgets do) in a later millisecond.
TEST_F(Fonts, AChangedFontFileOrAnotherFontShowsTheNewGlyph) {
    const std::string before = fon(3, {{'a', 'a'}}, {glyph({"#.", ".#", "#."})});
    const std::string wider = fon(3, {{'a', 'a'}}, {glyph({"###", "...", "###"})});
    const std::string same_size = fon(3, {{'a', 'a'}}, {glyph({".#", "#.", ".#"})});
    ASSERT_EQ(same_size.size(), before.size());
    struct Case {
        const char *how;
        std::string after;
        const char *shown;
        uint16_t width;
    };
    const Case cases[] = {{"rewritten in place", wider, "###\n...\n###\n", 3},
                          {"replaced by rename", same_size, ".#.\n#..\n.#.\n", 2},
                          {"another font set", wider, "###\n...\n###\n", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        LCD_SetFont(0);
        use("chg", before);
        const uint8_t slot = LCD_GetFont();
        LCD_Clear(0);
        LCD_PrintStringXY(0, 0, "a");
        EXPECT_EQ(area(0, 0, 3, 3), "#..\n.#.\n#..\n");
        const std::string how = c.how;
        if (how == "rewritten in place") {
            write("chg", c.after);
        } else if (how == "replaced by rename") {
            write("chg_new", c.after);
            ASSERT_EQ(rename("media/chg_new.fon", "media/chg.fon"), 0);
        } else {
            use("other", c.after);
        }
        HEADLESS_Tick();
        LCD_SetFont(how == "another font set" ? FONT_GetFromString("other") : slot);
        LCD_Clear(0);
        LCD_PrintStringXY(0, 0, "a");
        EXPECT_EQ(area(0, 0, 3, 3), c.shown);
        EXPECT_EQ(width_of('a'), c.width);
    }
}

TEST_F(Fonts, NewlineReturnsToTheLineStartOneRowOfSpacingLower) {
    use("h5", fon(5, {{'a', 'b'}}, {solid(5, 4), glyph({"#", ".", "#", ".", "#"})}));
    LCD_SetXY(5, 10);
    LCD_PrintString("aaaaa"); // x: 5 -> 30
    LCD_PrintChar('\n');
    LCD_PrintChar('b');
    EXPECT_EQ(area(4, 15, 3, 7), "...\n.#.\n...\n.#.\n...\n.#.\n...\n");
    LCD_PrintStringXY(100, 40, "b\nb");
    EXPECT_TRUE(LCD_PixelLit(100, 46));
    EXPECT_TRUE(LCD_PixelLit(100, 50));
}

TEST_F(Fonts, TextIsTransparentAndDrawnInTheFontColour) {
    use("t", fon(3, {{'o', 'o'}}, {glyph({"###", "#.#", "###"})}));
    LCD_FillRect(10, 0, 20, 10, 1);
    LCD_PrintCharXY(0, 0, 'o');  // on background
    LCD_PrintCharXY(11, 1, 'o'); // on lit pixels: the hole stays lit
    EXPECT_EQ(area(0, 0, 3, 3), "###\n#.#\n###\n");
    EXPECT_EQ(area(11, 1, 3, 3), "###\n###\n###\n");
    LCD_SetFontColor(0);
    LCD_PrintCharXY(15, 1, 'o'); // colour 0 clears the set pixels only
    EXPECT_EQ(area(15, 1, 3, 3), "...\n.#.\n...\n");
}

TEST_F(Fonts, Utf8TextIsDecodedAndBadBytesAreSkipped) {
    use("u", fon(2, {{'a', 'a'}, {0xE9, 0xE9}, {0x416, 0x416}, {0x20AC, 0x20AC}},
                 {glyph({"#", "#"}), glyph({"##", ".."}), glyph({"#.#", ".#."}), glyph({"###", "###"})}));
    LCD_PrintStringXY(0, 0,
                      "a\xC3\xA9\xD0\x96\xE2\x82\xAC"
                      "a");
    EXPECT_EQ(area(0, 0, 14, 2), "#.##.#.#.###.#\n#.....#..###.#\n");
    LCD_Clear(0);
    // 0x80 and 0xFF cannot start a character; a sequence cut off by the end is dropped.
    LCD_PrintStringXY(0, 0,
                      "\x80"
                      "a\xFF"
                      "a\xE2\x82");
    EXPECT_EQ(area(0, 0, 5, 2), "#.#..\n#.#..\n");
}

TEST_F(Fonts, MoreThanTwentyFourRangesKeepTheFirstOnesAndTheirGlyphs) {
    Ranges r;
    for (uint16_t i = 0; i < 26; i++)
        r.push_back({static_cast<uint16_t>('A' + i), static_cast<uint16_t>('A' + i)});
    use("many", fon(3, r, numbered(26)));
    EXPECT_EQ(width_of('A'), 1);
    EXPECT_EQ(width_of('X'), 24); // the 24th range, found at the right offset
    EXPECT_EQ(width_of('Y'), 1);  // beyond the table: treated as missing
    EXPECT_EQ(width_of('Z'), 1);
}

TEST_F(Fonts, MalformedFilesAreRefusedOrDrawNothing) {
    write("good", fon(3, {{'a', 'a'}}, {solid(3, 1)}));
    const uint8_t good = FONT_GetFromString("good");
    LCD_SetFont(good);
    struct Case {
        const char *what;
        std::string bytes;
    };
    const std::string ok = fon(3, {{'a', 'b'}}, {solid(3, 1), solid(3, 2)});
    const Case refused[] = {
        {"empty", ""},
        {"height only", std::string(1, '\3')},
        {"no terminating pair", ok.substr(0, 5)},
    };
    for (const auto &c : refused) {
        write("bad", c.bytes);
        const uint8_t bad = FONT_GetFromString("bad");
        EXPECT_EQ(LCD_SetFont(bad), good) << c.what;
        EXPECT_EQ(LCD_GetFont(), good) << c.what;
    }
    // Opened, but glyph offsets cut off, a bitmap cut off or offsets the wrong way round: such
    // glyphs draw nothing, the intact ones draw.
    std::string reversed = ok;
    reversed[9] = 0x7F; // the first glyph would start after its end
    struct Broken {
        const char *what;
        std::string bytes;
        unsigned lit; // 'a' is 1 column, 'b' 2 columns, 3 rows each
    };
    const Broken broken[] = {{"offsets cut off", ok.substr(0, 11), 0},
                             {"bitmap cut off", ok.substr(0, ok.size() - 2), 3},
                             {"offsets reversed", reversed, 6}};
    for (const auto &c : broken) {
        write("bad", c.bytes);
        LCD_SetFont(good);
        LCD_SetFont(FONT_GetFromString("bad"));
        ASSERT_EQ(LCD_GetFont(), FONT_GetFromString("bad")) << c.what;
        LCD_Clear(0);
        LCD_PrintStringXY(0, 0, "ab");
        EXPECT_EQ(lit_count(), c.lit) << c.what;
    }
}

// The tree's fonts: each one loads, stays within the range table, has proportional glyphs and a
// sensible space, and reads as the golden frame shows.
TEST_F(Fonts, TheTreeFontsLoadAndRenderLegibly) {
    ASSERT_EQ(chdir((lcdtest::source_dir() + "/filesystem/voza7d-256").c_str()), 0);
    struct Sample {
        const char *name;
        uint8_t height;
        const char *text;
    };
    const Sample samples[] = {
        {"micro", 5, "micro 0123456789 +-:.%"},
        {"tiny", 6, "tiny Gear Flap ÄÖÜ é ß"},
        {"small", 7, "small Trim 12.5% ΑΩ"},
        {"normal", 8, "normal Model: Heli Ждём"},
        {"narrow", 8, "narrow Throttle curve"},
        {"bold", 13, "Bold Mixer"},
        {"big", 15, "12:34.5"},
    };
    uint16_t y = 0;
    for (const auto &s : samples) {
        const uint8_t slot = FONT_GetFromString(s.name);
        ASSERT_NE(slot, 0);
        LCD_SetFont(slot);
        ASSERT_EQ(LCD_GetFont(), slot) << s.name;
        uint16_t w = 0, h = 0;
        LCD_GetCharDimensions(' ', &w, &h);
        EXPECT_EQ(h, s.height) << s.name;
        EXPECT_GE(w, 2) << s.name;
        EXPECT_LE(w, 5) << s.name;
        EXPECT_LT(width_of('!'), width_of('W')) << s.name << " is not proportional";
        LCD_PrintStringXY(0, y, s.text);
        y = static_cast<uint16_t>(y + h + 1);
        if (y > 63) y = 0;
    }
    // Golden frames: the five small fonts and bold on one screen, big and bold on another.
    auto frame = [&](std::initializer_list<const char *> names, const char *golden) {
        LCD_Clear(0);
        uint16_t top = 0;
        for (const char *name : names)
            for (const auto &s : samples)
                if (std::string(name) == s.name) {
                    LCD_SetFont(FONT_GetFromString(s.name));
                    LCD_PrintStringXY(0, top, s.text);
                    top = static_cast<uint16_t>(top + s.height + 1);
                }
        expect_frame(golden);
    };
    frame({"micro", "tiny", "small", "normal", "narrow", "bold"}, "tree_fonts");
    frame({"big", "bold", "big"}, "tree_font_big");
}

} // namespace
