// Drawing primitives and BMP images on the frame buffer: golden frames of the shapes, the rules of
// the two image forms, windows into images, and files that are missing or malformed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "firmware/lcd/lcd.h"
#include "firmware/lcd/usb_logo.h"
#include "lcd_frame.h"

namespace {

using lcdtest::area;
using lcdtest::expect_frame;
using lcdtest::lit_count;

// Selects the compression field and channel masks that bmp_bytes() writes. Plain gives compression
// 0 and the other two give 3. Only Alpha1555 has an alpha mask (0x8000), so only its pixels can be
// transparent.
enum class Form { Plain, Bitfields565, Alpha1555 };

// A 16-bit BMP written by the test: pixels given top row first, as the picture looks.
struct Bmp {
    // bmp_bytes() indexes px as row * w + x without checking, so px must hold at least w * h
    // values.
    uint32_t w = 0, h = 0;
    std::vector<uint16_t> px;
    Form form = Form::Bitfields565;
    // Overrides to make malformed files.
    char sig0 = 'B';
    uint16_t planes = 1, bpp = 16;
    int compression = -1; // -1: what the form says
    // Used only when custom_masks is set; otherwise the masks follow from the form. All four are
    // then replaced, so a test has to set each one it needs.
    uint32_t masks[4] = {};
    bool custom_masks = false;
    // Applied after the whole file is built, so the size fields in the header still describe the
    // uncut file.
    size_t cut = 0; // truncate the file to this many bytes (0: whole)
};

// BMP fields are little-endian, so the low byte goes first whatever the host's byte order.
void put16(std::string &s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void put32(std::string &s, uint32_t v) {
    // The low half goes first: 70 becomes the bytes 46 00 00 00 (hex).
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Builds the file in memory: 14 bytes of file header, 40 of info header and 16 of masks, which
// puts the pixels at offset 70. Fields are taken from the Bmp as they are, so a test can write
// values that contradict each other.
std::string bmp_bytes(const Bmp &b) {
    // Rows are padded to a multiple of 4 bytes, which at 2 bytes per pixel matters only for odd
    // widths: 5 pixels take 10 + 2 = 12 bytes, 2 pixels take 4.
    const uint32_t stride = b.w * 2 + (b.w & 1) * 2;
    std::string s;
    s += b.sig0;
    s += 'M';
    put32(s, 70 + stride * b.h);
    put32(s, 0);
    put32(s, 70);
    put32(s, 40);
    put32(s, b.w);
    put32(s, b.h);
    put16(s, b.planes);
    put16(s, b.bpp);
    // An override of 0 or more wins over the form, so -1 has to remain the "not set" value.
    put32(s, b.compression >= 0 ? b.compression : b.form == Form::Plain ? 0 : 3);
    put32(s, stride * b.h);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    // The masks are written for Plain too, which keeps the pixel offset at 70 for every form.
    uint32_t m[4] = {0xF800, 0x07E0, 0x001F, 0};
    if (b.form == Form::Alpha1555) m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F, m[3] = 0x8000;
    if (b.custom_masks)
        for (int i = 0; i < 4; i++)
            m[i] = b.masks[i];
    for (uint32_t v : m)
        put32(s, v);
    // Stored bottom row first, while px starts with the top row. The test comes before the
    // decrement, so the body sees h - 1 down to 0 and the unsigned counter ends the loop without
    // an extra pass.
    for (uint32_t row = b.h; row-- > 0;) {
        for (uint32_t x = 0; x < b.w; x++)
            put16(s, b.px[row * b.w + x]);
        if (b.w & 1) put16(s, 0);
    }
    if (b.cut) s.resize(b.cut);
    return s;
}

// Pixel values: a picture of characters '#' (lit) and '.' (background) in the given form, and
// '_' for a transparent pixel.
Bmp picture(const std::vector<std::string> &rows, Form form) {
    Bmp b;
    b.form = form;
    b.h = rows.size();
    // The first row sets the width, so at least one row is needed and the others must be as long.
    b.w = rows[0].size();
    for (const auto &r : rows)
        for (char c : r) {
            // The two forms have opposite polarity. With alpha, '#' is opaque white, '.' opaque
            // black and '_' has the alpha bit clear. Without alpha, '#' is black and everything
            // else white, so '_' would just be background.
            if (form == Form::Alpha1555)
                b.px.push_back(c == '#' ? 0xFFFF : c == '.' ? 0x8000 : 0x0000);
            else
                b.px.push_back(c == '#' ? 0x0000 : 0xFFFF);
        }
    return b;
}

// Gives each test a cleared frame and its own temporary directory, where write() puts the images
// that are then drawn by path.
class Gfx : public lcdtest::Screen {
  protected:
    void SetUp() override {
        // The override hides the base version, so the headless host and the cleared frame have to
        // be requested here.
        Screen::SetUp();
        // An array rather than a pointer to a literal, because mkdtemp() replaces the X characters
        // in place.
        char tmpl[] = "/tmp/qv_gfx_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // The negation uses the result of system(); a cast to void alone does not quiet GCC's
    // unused-result warning.
    void TearDown() override { (void)!system(("rm -rf " + dir).c_str()); }
    // Returns the path for the drawing call. A second image under the same name replaces the
    // first, so tests that need several files at once pass different names.
    std::string write(const Bmp &b, const std::string &name = "img.bmp") {
        const std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        const std::string bytes = bmp_bytes(b);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    std::string dir;
};

TEST_F(Gfx, RectangleOverTheWholeScreenLightsOnlyTheBorder) {
    LCD_DrawRect(0, 0, 128, 64, 1);
    expect_frame("rect_border");
    // The side columns add only 62 pixels each because the corners already belong to the 128-pixel
    // rows: 380 in total.
    EXPECT_EQ(lit_count(), 2u * 128 + 2u * 62);
}

TEST_F(Gfx, LineEndPointsAreBothIncluded) {
    LCD_DrawLine(0, 0, 3, 1, 1);
    EXPECT_EQ(area(0, 0, 5, 3), "##...\n..##.\n.....\n");
    // Counted over the whole screen, so a stray pixel outside the compared area would show as
    // well.
    EXPECT_EQ(lit_count(), 4u);
    // The same line given the other way round and a steep one.
    LCD_Clear(0);
    LCD_DrawLine(3, 1, 0, 0, 1);
    EXPECT_EQ(area(0, 0, 5, 3), "##...\n..##.\n.....\n");
    LCD_Clear(0);
    LCD_DrawLine(1, 0, 2, 3, 1);
    EXPECT_EQ(area(0, 0, 4, 4), ".#..\n.#..\n..#.\n..#.\n");
}

TEST_F(Gfx, LinesInEveryDirectionAndPartlyOffTheScreen) {
    LCD_DrawLine(64, 32, 127, 0, 1);   // shallow up
    LCD_DrawLine(64, 32, 80, 63, 1);   // steep down
    LCD_DrawLine(64, 32, 0, 40, 1);    // leftwards
    LCD_DrawLine(10, 5, 10, 20, 1);    // vertical
    LCD_DrawLine(20, 5, 50, 5, 1);     // horizontal
    LCD_DrawLine(-20, 60, 40, 50, 1);  // starts left of the screen
    LCD_DrawLine(100, 40, 200, 70, 1); // ends right of and below the screen
    LCD_DrawLine(90, -10, 100, 20, 1); // starts above the screen
    expect_frame("lines");
}

TEST_F(Gfx, RoundedRectanglesOutlinedAndFilled) {
    LCD_DrawRoundRect(2, 2, 40, 20, 5, 1);
    LCD_FillRoundRect(50, 2, 40, 20, 5, 1);
    LCD_DrawRoundRect(2, 30, 30, 12, 0, 1);
    // Two radii of 4 and one centre pixel make up the 9-pixel side, so no straight edge is left.
    LCD_FillRoundRect(40, 30, 9, 9, 4, 1); // a filled circle
    LCD_DrawRoundRect(60, 30, 9, 9, 4, 1); // a circle outline
    // A radius too large for the box: the straight edges would come out negative; nothing wraps.
    LCD_DrawRoundRect(80, 30, 6, 6, 5, 1);
    // Here the straight part would be 6 - 2 * 5 = -4 pixels long.
    LCD_FillRoundRect(100, 30, 6, 6, 5, 1);
    expect_frame("round_rects");
}

TEST_F(Gfx, ShapesAreClippedAtEveryEdge) {
    // Only columns 0..4 and rows 0..4 of this box are on the screen; the next one keeps columns
    // 120..127 and rows 60..63.
    LCD_FillRect(-5, -3, 10, 8, 1);
    LCD_FillRect(120, 60, 20, 20, 1);
    LCD_DrawRect(60, -4, 10, 10, 1);
    LCD_DrawRoundRect(-10, 40, 30, 30, 6, 1);
    LCD_FillRoundRect(110, 20, 40, 14, 4, 1);
    expect_frame("clipping");
}

TEST_F(Gfx, FillWithColourZeroClears) {
    LCD_FillRect(0, 0, 128, 64, 0xFFFF);
    LCD_FillRect(10, 10, 5, 3, 0);
    EXPECT_EQ(lit_count(), 128u * 64 - 15);
    EXPECT_EQ(area(9, 9, 7, 5), "#######\n#.....#\n#.....#\n#.....#\n#######\n");
}

TEST_F(Gfx, OpaqueImageLightsEverythingButPixelsWithAllTopBitsSet) {
    struct Case {
        uint16_t value;
        bool lit;
    };
    // 0x8410 is exactly the top bits of red, green and blue in 5-6-5, and 0x7BEF is every other
    // bit. 0x8400 lacks the blue top bit and 0x0410 the red one, so both light up.
    const Case cases[] = {{0xFFFF, false}, {0x8410, false}, {0x0000, true},
                          {0x8400, true},  {0x0410, true},  {0x7BEF, true}};
    for (const auto &c : cases) {
        // Plain must give the same results, so its pixels are read as 5-6-5 too: as 5-5-5, 0x8410
        // would not have the top bits of red and green set.
        for (Form form : {Form::Plain, Form::Bitfields565}) {
            LCD_Clear(0);
            Bmp b;
            b.form = form;
            b.w = b.h = 10;
            b.px.assign(100, c.value);
            // Width and height of -1 draw the image at its own size, here columns and rows 5..14.
            LCD_DrawWindowedImageFromFile(5, 5, write(b).c_str(), -1, -1, 0, 0);
            EXPECT_EQ(lit_count(), c.lit ? 100u : 0u) << std::hex << c.value;
            EXPECT_EQ(LCD_PixelLit(5, 5), c.lit);
            EXPECT_EQ(LCD_PixelLit(14, 14), c.lit);
        }
    }
}

TEST_F(Gfx, OpaqueImageOverwritesWhatWasThere) {
    // The screen starts lit so that background pixels have to clear something. The area compared
    // below begins one pixel outside the image to show that its surroundings stay lit.
    LCD_FillRect(0, 0, 128, 64, 1);
    LCD_DrawWindowedImageFromFile(
        2, 3, write(picture({"#..", ".#.", "..#", "###"}, Form::Bitfields565)).c_str(), -1, -1, 0, 0);
    EXPECT_EQ(area(1, 2, 5, 6), "#####\n##..#\n#.#.#\n#..##\n#####\n#####\n");
}

TEST_F(Gfx, TransparentImageSkipsClearPixelsAndPlacesTheNextOneAtItsOwnColumn) {
    // Over a background half lit (left) and half clear (right), so that "unchanged" shows.
    LCD_FillRect(0, 0, 64, 64, 1);
    // In the first row the '#' after the '_' must land on column 64. If skipped pixels did not
    // advance the column, it would land on 63.
    const std::string f = write(picture({"#_#", "_.#", ".__"}, Form::Alpha1555));
    LCD_DrawWindowedImageFromFile(62, 10, f.c_str(), -1, -1, 0, 0);
    // Columns 62, 63 were lit, 64 clear. Opaque white lights, opaque black clears.
    EXPECT_EQ(area(62, 10, 3, 3), "###\n#.#\n.#.\n");
    LCD_Clear(0);
    LCD_DrawWindowedImageFromFile(62, 10, f.c_str(), -1, -1, 0, 0);
    EXPECT_EQ(area(61, 9, 5, 5), ".....\n.#.#.\n...#.\n.....\n.....\n");
}

TEST_F(Gfx, TransparentImageWithoutClearPixelsStreamsLikeAnOpaqueOne) {
    LCD_DrawWindowedImageFromFile(
        0, 0, write(picture({"#.#.", ".#.#", "##..", "..##"}, Form::Alpha1555)).c_str(), -1, -1, 0, 0);
    EXPECT_EQ(area(0, 0, 5, 5), "#.#..\n.#.#.\n##...\n..##.\n.....\n");
}

TEST_F(Gfx, TheYOffsetCountsFromTheTopOfThePicture) {
    // 16x32: the top half is a frame, the bottom half a filled box in the middle.
    std::vector<std::string> rows;
    for (int y = 0; y < 16; y++)
        rows.push_back(y == 0 || y == 15 ? std::string(16, '#') : "#" + std::string(14, '.') + "#");
    for (int y = 0; y < 16; y++)
        rows.push_back(y >= 4 && y < 12 ? "...." + std::string(8, '#') + "...." : std::string(16, '.'));
    const std::string f = write(picture(rows, Form::Bitfields565));
    // Row 16 of the picture is the top of its lower half. The file stores rows from the bottom, so
    // the reader has to convert the offset.
    LCD_DrawWindowedImageFromFile(0, 0, f.c_str(), 16, 16, 0, 16);
    LCD_DrawWindowedImageFromFile(20, 0, f.c_str(), 16, 16, 0, 0);
    // Row 20 is 16 + 4 and column 4 is the box's left edge, so this 8x8 window covers exactly the
    // filled box.
    LCD_DrawWindowedImageFromFile(40, 0, f.c_str(), 8, 8, 4, 20); // a window inside the bottom half
    LCD_DrawWindowedImageFromFile(60, 0, f.c_str(), -1, -1, 0, 0);
    expect_frame("image_offsets");
}

TEST_F(Gfx, OddWidthRowsCarryPaddingAlsoWhenRowsAreSkipped) {
    // 5 wide: every stored row has 2 padding bytes; drawing rows 1..2 must skip whole rows.
    const std::string f = write(picture({"#....", ".#...", "..#..", "...#.", "....#"}, Form::Bitfields565));
    // Picture rows 4 and 3 come first in the file, so 2 * 12 = 24 bytes precede the wanted rows.
    // Leaving the padding out of the skip would shift the diagonal.
    LCD_DrawWindowedImageFromFile(0, 0, f.c_str(), 5, 2, 0, 1);
    EXPECT_EQ(area(0, 0, 6, 3), ".#....\n..#...\n......\n");
    LCD_DrawWindowedImageFromFile(10, 0, f.c_str(), 3, 3, 2, 2);
    EXPECT_EQ(area(10, 0, 4, 4), "#...\n.#..\n..#.\n....\n");
}

TEST_F(Gfx, MissingFileClearsTheBoxOnlyWhenItsSizeIsKnown) {
    LCD_FillRect(0, 0, 128, 64, 1);
    LCD_DrawWindowedImageFromFile(10, 10, (dir + "/none.bmp").c_str(), 20, 8, 0, 0);
    // The box is 20 * 8 = 160 pixels, columns 10..29 and rows 10..17. The four probes below check
    // its far corner from both sides.
    EXPECT_EQ(lit_count(), 128u * 64 - 160);
    EXPECT_FALSE(LCD_PixelLit(10, 10));
    EXPECT_FALSE(LCD_PixelLit(29, 17));
    EXPECT_TRUE(LCD_PixelLit(30, 17));
    EXPECT_TRUE(LCD_PixelLit(29, 18));
    LCD_DrawWindowedImageFromFile(40, 10, (dir + "/none.bmp").c_str(), -1, -1, 0, 0);
    LCD_DrawWindowedImageFromFile(40, 10, (dir + "/none.bmp").c_str(), 20, 0, 0, 0);
    // Neither -1 nor a height of 0 gives a box to clear, so the count is unchanged.
    EXPECT_EQ(lit_count(), 128u * 64 - 160);
}

TEST_F(Gfx, MalformedFilesAndWindowsOutsideTheImageDrawNothing) {
    // Every pixel is lit, so anything drawn from a refused file shows up in lit_count().
    const Bmp good = picture({"##", "##"}, Form::Bitfields565);
    struct Case {
        const char *what;
        std::function<void(Bmp &)> spoil;
        int16_t w, h;
        uint16_t xo, yo;
    };
    // The last three cases leave the file intact and ask for a window that does not fit the 2x2
    // image, for example offset 1 plus width 2.
    const Case cases[] = {
        {"signature", [](Bmp &b) { b.sig0 = 'X'; }, -1, -1, 0, 0},
        {"planes", [](Bmp &b) { b.planes = 2; }, -1, -1, 0, 0},
        {"24 bits", [](Bmp &b) { b.bpp = 24; }, -1, -1, 0, 0},
        {"compression 1", [](Bmp &b) { b.compression = 1; }, -1, -1, 0, 0},
        {"5-5-5 without alpha",
         [](Bmp &b) {
             // The same colour masks as Alpha1555 but with no alpha bit, a combination that must
             // be refused.
             b.custom_masks = true;
             b.masks[0] = 0x7C00, b.masks[1] = 0x03E0, b.masks[2] = 0x1F, b.masks[3] = 0;
         },
         -1, -1, 0, 0},
        {"header cut short", [](Bmp &b) { b.cut = 40; }, -1, -1, 0, 0},
        {"window wider than the image", [](Bmp &) {}, 3, 2, 0, 0},
        {"x offset past the edge", [](Bmp &) {}, 2, 2, 1, 0},
        {"y offset past the edge", [](Bmp &) {}, -1, -1, 0, 1},
    };
    for (const auto &c : cases) {
        // Each case spoils a fresh copy. The frame is not cleared between cases, so a case that
        // draws can make later ones fail too.
        Bmp b = good;
        c.spoil(b);
        LCD_DrawWindowedImageFromFile(0, 0, write(b).c_str(), c.w, c.h, c.xo, c.yo);
        EXPECT_EQ(lit_count(), 0u) << c.what;
    }
    // A file that ends inside the pixels draws the rows that are there (bottom row first).
    Bmp cut = picture({"#.", ".#", "##"}, Form::Bitfields565);
    // A row of 2 pixels is 4 bytes, so the header and two rows remain: "##" and ".#". The top row
    // is missing and stays dark.
    cut.cut = 70 + 4 * 2;
    LCD_DrawWindowedImageFromFile(0, 0, write(cut).c_str(), -1, -1, 0, 0);
    EXPECT_EQ(area(0, 0, 2, 3), "..\n.#\n##\n");
}

TEST_F(Gfx, RowsWiderThanTheRowBufferAreReadInPieces) {
    // 600 x 2: column c is lit when c % 7 == 0 (top row) or c % 5 == 0 (bottom row).
    Bmp b;
    b.w = 600;
    b.h = 2;
    for (uint32_t y = 0; y < 2; y++)
        for (uint32_t x = 0; x < 600; x++)
            b.px.push_back((y == 0 ? x % 7 : x % 5) == 0 ? 0x0000 : 0xFFFF);
    const std::string f = write(b);
    // Drawn from x = -500: image columns 500..599 land on screen columns 0..99.
    LCD_DrawWindowedImageFromFile(static_cast<uint16_t>(-500), 0, f.c_str(), -1, -1, 0, 0);
    // Mismatches are counted so that a shifted image gives one failure instead of one for each
    // wrong pixel.
    unsigned wrong = 0;
    for (unsigned x = 0; x < 128; x++) {
        // Columns from 100 on lie past the image's right edge and must stay dark. The first lit
        // top column is 4, since 504 is divisible by 7.
        wrong += LCD_PixelLit(x, 0) != (x < 100 && (x + 500) % 7 == 0);
        wrong += LCD_PixelLit(x, 1) != (x < 100 && (x + 500) % 5 == 0);
    }
    EXPECT_EQ(wrong, 0u);
    // A window of the wide image starting in its second buffer's worth.
    LCD_Clear(0);
    // Picture row 1 is the bottom row, so the multiple-of-5 rule applies: image columns 490..589
    // light screen columns 0, 5, 10 and so on.
    LCD_DrawWindowedImageFromFile(0, 10, f.c_str(), 100, 1, 490, 1);
    for (unsigned x = 0; x < 100; x++)
        EXPECT_EQ(LCD_PixelLit(x, 10), (x + 490) % 5 == 0) << x;
}

TEST_F(Gfx, DimensionsAndTransparencyComeFromTheHeader) {
    const std::string opaque = write(picture({"###", "..."}, Form::Bitfields565), "a.bmp");
    const std::string alpha = write(picture({"#_#", "..."}, Form::Alpha1555), "b.bmp");
    Bmp bad = picture({"#"}, Form::Bitfields565);
    bad.sig0 = 'P';
    const std::string notbmp = write(bad, "c.bmp");
    uint16_t w = 0, h = 0;
    EXPECT_TRUE(LCD_ImageDimensions(opaque.c_str(), &w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // After a failed call only the return value is checked, not what w and h hold.
    EXPECT_FALSE(LCD_ImageDimensions(notbmp.c_str(), &w, &h));
    EXPECT_FALSE(LCD_ImageDimensions((dir + "/none.bmp").c_str(), &w, &h));
    EXPECT_FALSE(LCD_ImageIsTransparent(opaque.c_str()));
    EXPECT_TRUE(LCD_ImageIsTransparent(alpha.c_str()));
    // An unreadable file also reports false, so false alone does not prove that an opaque image
    // exists.
    EXPECT_FALSE(LCD_ImageIsTransparent(notbmp.c_str()));
    EXPECT_FALSE(LCD_ImageIsTransparent((dir + "/none.bmp").c_str()));
}

TEST_F(Gfx, FilesWrittenByAnOutsideToolAreDrawnAsTheyLook) {
    const std::string im565 = lcdtest::fixture("im565.bmp"), im1555 = lcdtest::fixture("im1555.bmp");
    uint16_t w = 0, h = 0;
    ASSERT_TRUE(LCD_ImageDimensions(im565.c_str(), &w, &h));
    EXPECT_EQ(w, 21);
    EXPECT_EQ(h, 10);
    EXPECT_FALSE(LCD_ImageIsTransparent(im565.c_str()));
    EXPECT_TRUE(LCD_ImageIsTransparent(im1555.c_str()));
    LCD_DrawWindowedImageFromFile(2, 2, im565.c_str(), -1, -1, 0, 0);
    // Takes image columns 10..19 and rows 5..9, which leaves out the last column.
    LCD_DrawWindowedImageFromFile(30, 2, im565.c_str(), 10, 5, 10, 5); // its lower right part
    LCD_FillRect(50, 0, 20, 10, 1);
    LCD_DrawWindowedImageFromFile(55, 2, im1555.c_str(), -1, -1, 0, 0); // half over the lit box
    expect_frame("outside_tool");
    // Spelled out here as well because a REBASELINE=1 run rewrites the golden frame without
    // comparing it.
    EXPECT_EQ(area(2, 2, 21, 10), "..........#..........\n"
                                  "...........#.........\n"
                                  "..#######...#........\n"
                                  "..#######....#.......\n"
                                  "..#######.....#......\n"
                                  "..#######.......#....\n"
                                  "..#######........#...\n"
                                  "..#######.........#..\n"
                                  "...................#.\n"
                                  "....................#\n");
}

TEST_F(Gfx, RunLengthBytesFillTheWindowRowByRow) {
    // Both corners are included, so the window is 5 columns by 3 rows, 15 pixels.
    LCD_DrawStart(10, 10, 14, 12, 0);
    // The high bit means lit and the low seven bits give the length: 2 lit, 4 clear, 3 lit, 1
    // clear, 5 lit, together 15. The run of 4 ends the first row and starts the second.
    const uint8_t runs[] = {0x82, 0x04, 0x83, 0x01, 0x85};
    LCD_DrawRLE(runs, sizeof runs, 1);
    LCD_DrawStop();
    EXPECT_EQ(area(10, 10, 5, 3), "##...\n.###.\n#####\n");
}

TEST_F(Gfx, UsbLogoIsCentredAndCoversItsWholeWindow) {
    unsigned pixels = 0;
    // Dropping the high bit leaves each run's length, whether lit or clear.
    for (uint8_t b : USB_LOGO_RLE)
        pixels += b & 0x7F;
    // A smaller sum would leave the end of the window undrawn, and a larger one would have more
    // pixels than the window holds.
    EXPECT_EQ(pixels, unsigned{USB_LOGO_W} * USB_LOGO_H);
    LCD_DrawUSBLogo(LCD_WIDTH, LCD_HEIGHT);
    expect_frame("usb_logo");
}

} // namespace
