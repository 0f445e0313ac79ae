// The display file media/config.ini: defaults, colour conversion, label sections with any
// separator, errors for unknown labels and box types, every widget section, unknown keys passed
// over, and the shipped file's looks on the 128x64 screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "file_tree.h"
#include "firmware/config/display.h"
#include "firmware/gui/gui_class.h"
#include "firmware/lcd/lcd.h"

namespace {

// The record after a read that set nothing: the default label in the bundled font "normal" (which
// the read registered) and lit.
bool is_default(const DisplaySettings &d) {
    DisplaySettings expected{};
    expected.font[DEFAULT_FONT].font = FONT_GetFromString("normal");
    expected.font[DEFAULT_FONT].font_color = 0xFFFF;
    return memcmp(&d, &expected, sizeof d) == 0;
}

int read_display(const std::string &text) {
    FileTree::write("media/config.ini", text);
    return CONFIG_ReadDisplay();
}

} // namespace

TEST(DisplayFile, WithoutAFileOnlyTheDefaultLabelIsSetAndEveryReadStartsAfresh) {
    FileTree tree;
    memset(&Display, 0x5A, sizeof Display);
    EXPECT_EQ(CONFIG_ReadDisplay(), -1);
    EXPECT_TRUE(is_default(Display));

    EXPECT_EQ(read_display("[font:title]\nfont_color=ffffff\n[general]\nline_height=9\n"), 0);
    EXPECT_FALSE(is_default(Display));
    EXPECT_EQ(read_display(""), 0);
    EXPECT_TRUE(is_default(Display));
}

TEST(DisplayFile, ColoursAreTheTopBitsOfRedGreenAndBlue) {
    FileTree tree;
    const struct {
        const char *text;
        uint16_t rgb565;
    } cases[] = {
        {"ff0000", 0xF800}, {"00ff00", 0x07E0},   {"0000ff", 0x001F},    {"ffffff", 0xFFFF},
        {"000000", 0x0000}, {"808080", 0x8410},   {"123456", 0x11AA},    {"070307", 0x0000}, // below one step
        {"FF00FF", 0xF81F}, {"0x00ff00", 0x07E0}, {"1ffffffff", 0x0000}, // beyond 32 bits: refused, not
                                                                         // wrapped
    };
    for (const auto &c : cases) {
        ASSERT_EQ(read_display(std::string("[font:small]\nbg_color=") + c.text + "\n"), 0);
        EXPECT_EQ(Display.font[SMALL_FONT].fill_color, c.rgb565) << c.text;
    }
}

TEST(DisplayFile, LabelSectionsTakeAnySeparatorAndEveryKey) {
    FileTree tree;
    ASSERT_EQ(read_display("[font:title]\n"
                           "font=bold\n"
                           "font_color=ffffff\n"
                           "bg_color=ff0000\n"
                           "outline_color=00ff00\n"
                           "box_type=underline\n"
                           "[font.bigbox]\nfont=big\nbox_type=squarebox\n"
                           "[FONT Batt_Alarm]\nFont=Micro\nBOX_TYPE=Inverted\n"
                           "[font-smallboxneg]\nfont=bold\nbox_type=fill\n"
                           "[font_button]\nbox_type=center\nunknown_key=5\n"),
              0);
    const LabelDesc &title = Display.font[TITLE_FONT];
    EXPECT_STREQ(FONT_GetName(title.font), "bold");
    EXPECT_EQ(title.font_color, 0xFFFF);
    EXPECT_EQ(title.fill_color, 0xF800);
    EXPECT_EQ(title.outline_color, 0x07E0);
    EXPECT_EQ(title.style, LABEL_UNDERLINE);
    EXPECT_STREQ(FONT_GetName(Display.font[BIGBOX_FONT].font), "big");
    EXPECT_EQ(Display.font[BIGBOX_FONT].style, LABEL_SQUAREBOX);
    EXPECT_STREQ(FONT_GetName(Display.font[BATTALARM_FONT].font), "Micro");
    EXPECT_EQ(Display.font[BATTALARM_FONT].style, LABEL_INVERTED);
    EXPECT_EQ(Display.font[SMALLBOXNEG_FONT].font, title.font); // one slot per font name
    EXPECT_EQ(Display.font[SMALLBOXNEG_FONT].style, LABEL_FILL);
    EXPECT_EQ(Display.font[BUTTON_FONT].style, LABEL_CENTER);
    // The untouched labels keep the cleared record; the default label falls back to "normal".
    EXPECT_STREQ(FONT_GetName(Display.font[DEFAULT_FONT].font), "normal");
    EXPECT_EQ(Display.font[TINY_FONT].font, 0);

    const char *words[] = {"none", "center", "fill", "outline", "underline", "squarebox", "inverted"};
    for (unsigned style = 0; style < std::size(words); style++) {
        ASSERT_EQ(read_display(std::string("[font:section]\nbox_type=") + words[style] + "\n"), 0);
        EXPECT_EQ(Display.font[SECTION_FONT].style, style) << words[style];
    }
}

TEST(DisplayFile, UnknownLabelsAndBoxTypesAreErrorsAndReadingGoesOn) {
    FileTree tree;
    EXPECT_EQ(read_display("[font:title]\n"
                           "font_color=ffffff\n"
                           "[font:titles]\n"     // line 3
                           "font_color=ffffff\n" // line 4: the first error
                           "[font:tiny]\n"
                           "box_type=rounded\n" // line 6: also an error
                           "font=tiny\n"
                           "[fontx]\nfont_color=ff0000\n" // too short to name a label: ignored
                           "[font:]\nfont_color=ff0000\n"),
              4);
    EXPECT_EQ(Display.font[TITLE_FONT].font_color, 0xFFFF);
    EXPECT_EQ(Display.font[TINY_FONT].style, LABEL_NO_BOX);
    EXPECT_STREQ(FONT_GetName(Display.font[TINY_FONT].font), "tiny");
    // The sections in error or too short touched no label.
    for (unsigned l = 0; l < NUM_LABELS; l++)
        if (l != DEFAULT_FONT && l != TITLE_FONT) EXPECT_EQ(Display.font[l].font_color, 0) << l;
    EXPECT_EQ(read_display("[font:tiny]\nbox_type=rounded\n"), 2);
}

TEST(DisplayFile, WidgetSectionsSetColoursMetricsAndFlags) {
    FileTree tree;
    ASSERT_EQ(
        read_display("[general]\nbat_icon=1\nheader_time=1\nheader_height=11\n"
                     "header_widget_height=9\nline_height=10\nline_space=12\n"
                     "[select]\ncolor=ff0000\nwidth=2\n"
                     "[keyboard]\nfont=normal\nbg_color=000008\nfg_key1=000010\nbg_key1=000018\n"
                     "fg_key2=000020\nbg_key2=000028\nfg_key3=000030\nbg_key3=000038\n"
                     "[listbox]\nfont=small\nbg_color=000040\nfg_color=000048\nbg_select=000050\n"
                     "fg_select=000058\n"
                     "[scrollbar]\nbg_color=000060\nfg_color=000068\n"
                     "[xygraph]\nbg_color=ff0000\nfg_color=00ff00\naxis_color=0000ff\ngrid_color=ffffff\n"
                     "point_color=808080\noutline_color=123456\n"
                     "[bargraph]\ntransparent=1\nfg_color=ff0000\nfg_color_neg=00ff00\nbg_color=0000ff\n"
                     "outline_color=ffffff\n"
                     "[trim]\ntransparent=1\nfg_color_pos=0000ff\nfg_color_zero=ff0000\n"),
        0);
    EXPECT_EQ(Display.metrics.header_height, 11);
    EXPECT_EQ(Display.metrics.header_widget_height, 9);
    EXPECT_EQ(Display.metrics.line_height, 10);
    EXPECT_EQ(Display.metrics.line_space, 12);
    EXPECT_EQ(Display.select.color, 0xF800);
    EXPECT_EQ(Display.select.width, 2);
    EXPECT_STREQ(FONT_GetName(Display.keyboard.font), "normal");
    const uint16_t keyboard[] = {Display.keyboard.bg_color, Display.keyboard.fg_key1,
                                 Display.keyboard.bg_key1,  Display.keyboard.fg_key2,
                                 Display.keyboard.bg_key2,  Display.keyboard.fg_key3,
                                 Display.keyboard.bg_key3};
    for (unsigned i = 0; i < std::size(keyboard); i++)
        EXPECT_EQ(keyboard[i], i + 1) << i; // blue 8 * (i + 1) is i + 1 in five bits
    EXPECT_STREQ(FONT_GetName(Display.listbox.font), "small");
    EXPECT_EQ(Display.listbox.bg_color, 8);
    EXPECT_EQ(Display.listbox.fg_color, 9);
    EXPECT_EQ(Display.listbox.bg_select, 10);
    EXPECT_EQ(Display.listbox.fg_select, 11);
    EXPECT_EQ(Display.scrollbar.bg_color, 12);
    EXPECT_EQ(Display.scrollbar.fg_color, 13);
    EXPECT_EQ(Display.xygraph.bg_color, 0xF800);
    EXPECT_EQ(Display.xygraph.fg_color, 0x07E0);
    EXPECT_EQ(Display.xygraph.axis_color, 0x001F);
    EXPECT_EQ(Display.xygraph.grid_color, 0xFFFF);
    EXPECT_EQ(Display.xygraph.point_color, 0x8410);
    EXPECT_EQ(Display.xygraph.outline_color, 0x11AA);
    // "fg_color" sets all three bar colours; a later single colour overrides one of them.
    EXPECT_EQ(Display.bargraph.fg_color_pos, 0xF800);
    EXPECT_EQ(Display.bargraph.fg_color_neg, 0x07E0);
    EXPECT_EQ(Display.bargraph.fg_color_zero, 0xF800);
    EXPECT_EQ(Display.bargraph.bg_color, 0x001F);
    EXPECT_EQ(Display.bargraph.outline_color, 0xFFFF);
    EXPECT_EQ(Display.trim.fg_color_pos, 0x001F);
    EXPECT_EQ(Display.trim.fg_color_neg, 0);
    EXPECT_EQ(Display.trim.fg_color_zero, 0xF800);
    EXPECT_EQ(Display.flags, BAR_TRANSPARENT | TRIM_TRANSPARENT | SHOW_BAT_ICON);

    // Zero clears each flag again; the prefix sections also take longer names, the exact ones not.
    ASSERT_EQ(read_display("[general]\nbat_icon=1\n[bargraph]\ntransparent=1\n[trim]\ntransparent=1\n"
                           "[general2]\nbat_icon=0\n[trim]\ntransparent=0\n"
                           "[keyboard-128x64]\nbg_color=ff0000\n[trims]\ntransparent=1\n"
                           "[xygraph2]\nbg_color=ff0000\n"),
              0);
    EXPECT_EQ(Display.flags, BAR_TRANSPARENT);
    EXPECT_EQ(Display.keyboard.bg_color, 0xF800);
    EXPECT_EQ(Display.xygraph.bg_color, 0);

    // Out-of-range sizes are held at the ends of a byte.
    ASSERT_EQ(read_display("[general]\nline_height=300\nline_space=-4\n"), 0);
    EXPECT_EQ(Display.metrics.line_height, 255);
    EXPECT_EQ(Display.metrics.line_space, 0);
}

TEST(DisplayFile, UnknownKeysAndSectionsPassOverWithoutEffect) {
    FileTree tree;
    // Keys of other section kinds, in each prefix section; a key without a section; unknown
    // sections.
    EXPECT_EQ(read_display("orphan=1\n"
                           "[general]\nfg_color=ffffff\ntransparent=1\nwidth=4\nfont=bold\n"
                           "[select]\nline_height=9\nbg_color=ffffff\n"
                           "[keyboard]\nbat_icon=1\nfg_select=ffffff\n"
                           "[listbox]\nfg_key1=ffffff\ncolor=ffffff\n"
                           "[scrollbar]\nfont=bold\naxis_color=ffffff\nbg_select=ffffff\n"
                           "[xygraph]\nfont=bold\ntransparent=1\n"
                           "[bargraph]\nheader_height=5\n"
                           "[something]\nbg_color=ffffff\n"),
              0);
    EXPECT_TRUE(is_default(Display));
    EXPECT_STREQ(FONT_GetName(2), ""); // no font was registered but the fallback
}

// The scanner's columns take their own colour when the file names one (dark or not), else the
// grid's.
TEST(DisplayFile, ScannerColumnsTakeTheirOwnColourOrTheGrids) {
    FileTree tree;
    const struct {
        const char *file;
        uint16_t grid, column;
    } cases[] = {
        {"[xygraph]\ngrid_color=ffffff\n", 0xFFFF, 0xFFFF},
        {"[xygraph]\ncolumn_color=ffffff\ngrid_color=000000\n", 0, 0xFFFF},
        {"[xygraph]\ncolumn_color=000000\ngrid_color=ffffff\n", 0xFFFF, 0},
        {"[bargraph]\ncolumn_color=ffffff\n", 0, 0}, // another section's key
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        read_display(c.file);
        EXPECT_EQ(Display.xygraph.grid_color, c.grid);
        EXPECT_EQ(Display.xygraph.column_color, c.column);
    }
}

// A file that names no font for the default label (or no file at all) gives it the bundled font
// "normal", and every label style without a font of its own is drawn in it; a named default font
// is kept.
TEST(DisplayFile, WithoutADefaultFontLabelsUseTheBundledNormalFont) {
    FileTree tree;
    const struct {
        const char *what;
        const char *file; // nullptr: no display file
        const char *default_font, *tiny_font, *title_font;
    } cases[] = {
        {"no display file", nullptr, "normal", "normal", "normal"},
        {"no default section", "[font:title]\nfont=bold\n", "normal", "normal", "bold"},
        {"default section without a font", "[font:default]\nfont_color=ffffff\n[font:tiny]\nfont=tiny\n",
         "normal", "tiny", "normal"},
        {"default font named", "[font:default]\nfont=small\n", "small", "small", "small"},
    };
    for (const auto &c : cases) {
        if (c.file)
            read_display(c.file);
        else {
            remove("media/config.ini");
            CONFIG_ReadDisplay();
        }
        EXPECT_STREQ(FONT_GetName(Display.font[DEFAULT_FONT].font), c.default_font) << c.what;
        EXPECT_STREQ(FONT_GetName(GUI_DescFont(&Display.font[TINY_FONT])), c.tiny_font) << c.what;
        EXPECT_STREQ(FONT_GetName(GUI_DescFont(&Display.font[TITLE_FONT])), c.title_font) << c.what;
        EXPECT_EQ(Display.font[DEFAULT_FONT].font_color, 0xFFFF) << c.what;
    }
}

// The shipped file: read without an error, and every label style readable on the 128x64 screen.
TEST(DisplayFile, ShippedFileMakesEveryLabelLegible) {
    const char *source = getenv("QV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    char old_dir[4096];
    ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
    ASSERT_EQ(chdir((std::string(source) + "/filesystem/voza7d-256").c_str()), 0);
    const int result = CONFIG_ReadDisplay();
    auto font_height = [](unsigned slot) {
        const std::string name = FONT_GetName(slot);
        const std::string file = FileTree::read("media/" + name + ".fon");
        return file.empty() ? -1 : static_cast<int>(static_cast<uint8_t>(file[0]));
    };
    int heights[NUM_LABELS];
    for (unsigned l = 0; l < NUM_LABELS; l++)
        heights[l] = font_height(Display.font[l].font);
    const int keyboard_height = font_height(Display.keyboard.font);
    const int listbox_height = font_height(Display.listbox.font);
    ASSERT_EQ(chdir(old_dir), 0);

    EXPECT_EQ(result, 0);
    for (unsigned l = 0; l < NUM_LABELS; l++) {
        const LabelDesc &d = Display.font[l];
        EXPECT_GT(heights[l], 0) << "label " << l << " has no font file";
        EXPECT_LE(d.style, LABEL_INVERTED);
        // Lit text needs a dark box behind it and dark text a lit one.
        const bool box_lit = d.style == LABEL_INVERTED ||
                             ((d.style == LABEL_FILL || d.style == LABEL_SQUAREBOX) && d.fill_color);
        const bool text_lit = d.style == LABEL_INVERTED ? uint16_t(~d.font_color) != 0 : d.font_color != 0;
        EXPECT_NE(box_lit, text_lit) << "label " << l;
        if (d.style == LABEL_SQUAREBOX && !d.fill_color) EXPECT_NE(d.outline_color, 0) << "label " << l;
    }
    EXPECT_GT(keyboard_height, 0);
    EXPECT_GT(listbox_height, 0);
    // The main page's boxes: big 48x14, small 48x10, battery 26x6 (inside a frame where there is one).
    EXPECT_LE(heights[BIGBOX_FONT], 14);
    EXPECT_LE(heights[BIGBOXNEG_FONT], 14);
    EXPECT_LE(heights[SMALLBOX_FONT], 10 - 2);
    EXPECT_LE(heights[SMALLBOXNEG_FONT], 10 - 2);
    EXPECT_LE(heights[BATTERY_FONT], 6);
    EXPECT_LE(heights[BATTALARM_FONT], 6);
    // Rows: a text line holds the default font; list rows are at least a line apart; the header
    // widgets fit in the header; the 44-pixel splash picture fits above the version line.
    const DisplayMetrics &m = Display.metrics;
    EXPECT_GE(m.line_height, heights[DEFAULT_FONT] + 1);
    EXPECT_GE(m.line_space, m.line_height);
    EXPECT_GE(m.header_height, heights[TITLE_FONT] + 1);
    EXPECT_LE(m.header_widget_height, m.header_height);
    EXPECT_LT(44, 61 - m.line_height);
    EXPECT_GE((64 - m.header_height) / m.line_space, 4); // at least four list rows on a page
    EXPECT_NE(Display.select.color, 0);
    EXPECT_GE(Display.select.width, 1);
    EXPECT_NE(Display.xygraph.column_color, 0) << "the scanner's columns must show";
    // Pressed keys and the selected list entry are lit, so their text must be dark, and the other way
    // round at rest.
    EXPECT_EQ(Display.keyboard.bg_key1 | Display.keyboard.bg_key2 | Display.keyboard.bg_key3, 0);
    EXPECT_NE(Display.keyboard.fg_key1 & Display.keyboard.fg_key2 & Display.keyboard.fg_key3, 0);
    EXPECT_NE(Display.listbox.bg_select, 0);
    EXPECT_EQ(Display.listbox.fg_select, 0);
    EXPECT_NE(Display.listbox.fg_color, 0);
    EXPECT_EQ(Display.listbox.bg_color, 0);
}
