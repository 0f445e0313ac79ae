// Test helpers for drawing: the LCD frame as text and golden frames in tests/fixtures/lcd/.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/headless/headless.h"
#include "emulator/lcd.h"
#include "firmware/target.h"

namespace lcdtest {

// The frame as 64 lines of 128 characters, '#' lit and '.' background.
inline std::string frame_text() {
    std::string s;
    for (unsigned y = 0; y < LCD_HEIGHT; y++) {
        for (unsigned x = 0; x < LCD_WIDTH; x++)
            s += LCD_PixelLit(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

inline std::string source_dir() {
    const char *d = getenv("QV_SOURCE_DIR");
    return d ? d : ".";
}

inline std::string fixture(const std::string &name) { return source_dir() + "/tests/fixtures/lcd/" + name; }

// Compares the frame with the golden frame at `path` (REBASELINE=1 rewrites it).
inline void expect_golden(const std::string &path) {
    const std::string actual = frame_text();
    const char *rebase = getenv("REBASELINE");
    if (rebase && std::string(rebase) == "1") {
        std::ofstream(path) << actual;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no golden frame " << path << " (run with REBASELINE=1 to create it)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), actual) << "frame differs from " << path;
}

// Compares the frame with tests/fixtures/lcd/NAME.frame.
inline void expect_frame(const std::string &name) { expect_golden(fixture(name + ".frame")); }

// The lit pixels of a screen area as rows of '#' and '.'.
inline std::string area(unsigned x, unsigned y, unsigned w, unsigned h) {
    std::string s;
    for (unsigned r = 0; r < h; r++) {
        for (unsigned c = 0; c < w; c++)
            s += LCD_PixelLit(x + c, y + r) ? '#' : '.';
        s += '\n';
    }
    return s;
}

inline unsigned lit_count() {
    unsigned n = 0;
    for (unsigned y = 0; y < LCD_HEIGHT; y++)
        for (unsigned x = 0; x < LCD_WIDTH; x++)
            n += LCD_PixelLit(x, y);
    return n;
}

// A fresh screen: the headless host (drawing polls it) and a cleared frame.
class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr);
        LCD_Clear(0);
    }
};

} // namespace lcdtest
