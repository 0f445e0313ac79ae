// The tree's fonts and pictures are generated: running the tools again must reproduce the
// committed files byte for byte, so that they never drift from their sources in tools/art/ and
// the converter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Without the variable the tests take the current directory as the source tree.
std::string source_dir() {
    const char *d = getenv("QV_SOURCE_DIR");
    return d ? d : ".";
}

// A file that cannot be opened gives an empty string, not an error.
std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Content : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/qv_content_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        out = tmpl;
    }
    // The negation uses the result, which keeps compilers from warning that it is ignored; a
    // failed removal does not fail the test.
    void TearDown() override { (void)!system(("rm -rf " + out).c_str()); }
    void expect_same(const std::string &rel) {
        const std::string committed = read(source_dir() + "/" + rel), made = read(out + "/" + rel);
        // read gives the same empty string for a missing file, so without this check two missing
        // files would pass as equal.
        EXPECT_FALSE(made.empty()) << rel << " was not made";
        // EXPECT_TRUE on the comparison keeps the bytes of a binary file out of the failure
        // message.
        EXPECT_TRUE(committed == made) << rel << " differs from what the tools make now";
    }
    std::string out;
};

TEST_F(Content, FontsAreWhatTheConverterMakes) {
    // The fonts need an outside tool and a system font, so a machine that lacks either skips this
    // test.
    if (system("command -v pcf2bdf >/dev/null && test -f /usr/share/fonts/X11/misc/5x8.pcf.gz") != 0)
        GTEST_SKIP() << "pcf2bdf or xfonts-base is not installed";
    ASSERT_EQ(system(("sh " + source_dir() + "/tools/mkfonts.sh " + out + " >/dev/null").c_str()), 0);
    for (const char *f : {"micro", "tiny", "small", "normal", "narrow", "bold", "big"})
        expect_same(std::string("filesystem/voza7d-256/media/") + f + ".fon");
}

TEST_F(Content, PicturesAreWhatTheImageMakerMakes) {
    ASSERT_EQ(system(("sh " + source_dir() + "/tools/mkimages.sh " + out).c_str()), 0);
    for (const char *f :
         {"modelico/heli.bmp", "modelico/plane.bmp", "modelico/multi.bmp", "modelico/glider.bmp",
          "modelico/car.bmp", "modelico/boat.bmp", "media/noicon.bmp", "media/splash.bmp",
          "media/toggle0.bmp", "media/toggle1.bmp", "media/toggle2.bmp", "media/toggle3.bmp"})
        expect_same(std::string("filesystem/voza7d-256/") + f);
    // The picture built into the firmware is a generated header and is held to the same rule.
    expect_same("firmware/lcd/usb_logo.h");
}

// Hand-drawn glyphs replace the source's and go through the same cropping; a drawing that does
// not fill the cell's rows is refused rather than shifted.
TEST_F(Content, GlyphFileReplacesAndAddsGlyphs) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // converter reads it. The source font has only A; B can come from nowhere but the glyph file.
    std::ofstream(out + "/src.bdf")
        << "STARTFONT 2.1\nFONTBOUNDINGBOX 4 3 0 0\nFONT_ASCENT 3\nFONT_DESCENT 0\n"
           "STARTCHAR A\nENCODING 65\nBBX 4 3 0 0\nBITMAP\n40\nE0\n40\nENDCHAR\n"
           "ENDFONT\n";
    const std::string conv = "python3 " + source_dir() + "/tools/fontconv.py ";
    std::ofstream(out + "/good.txt")
        << "; A as a bar, B added\nU+0041 A\n..#.\n..#.\n..#.\n\nU+0042\n#.#.\n.#..\n#.#.\n";
    ASSERT_EQ(system((conv + "--glyphs " + out + "/good.txt " + out + "/src.bdf " + out + "/f.fon >/dev/null")
                         .c_str()),
              0);
    ASSERT_EQ(system((conv + "--show " + out + "/f.fon AB >" + out + "/shown.txt").c_str()), 0);
    // Empty columns are cropped: the rows ..#. come back with width 1 and #.#. with width 3.
    EXPECT_EQ(read(out + "/shown.txt"), "height 3, ranges 0041-0042\n"
                                        "U+0041 'A' width 1\n#\n#\n#\n"
                                        "U+0042 'B' width 3\n#.#\n.#.\n#.#\n");
    // Two rows, where the cell has three (ascent 3, descent 0).
    std::ofstream(out + "/short.txt") << "U+0041\n#\n#\n";
    EXPECT_NE(
        system((conv + "--glyphs " + out + "/short.txt " + out + "/src.bdf " + out + "/g.fon 2>/dev/null")
                   .c_str()),
        0);
}

} // namespace
