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

std::string source_dir() {
    const char *d = getenv("QV_SOURCE_DIR");
    return d ? d : ".";
}

std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Content : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv_content_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        out = tmpl;
    }
    void TearDown() override { (void)!system(("rm -rf " + out).c_str()); }
    void expect_same(const std::string &rel) {
        const std::string committed = read(source_dir() + "/" + rel), made = read(out + "/" + rel);
        EXPECT_FALSE(made.empty()) << rel << " was not made";
        EXPECT_TRUE(committed == made) << rel << " differs from what the tools make now";
    }
    std::string out;
};

TEST_F(Content, FontsAreWhatTheConverterMakes) {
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
    expect_same("firmware/lcd/usb_logo.h");
}

} // namespace
