// The widget gallery: pages that show every widget kind in each of its states, kept as golden
// frames (tests/fixtures/gui/gallery_*.frame). Also the label box styles and word wrapping.
#include <string>

#include "firmware/gui/gui_class.h"
#include "gui_screen.h"

namespace {

using guitest::expect_frame;

void pressed(guiObject *, int8_t, const void *) {}
void clicked(guiObject *, const void *) {}
const char *value_text(guiObject *, int, void *data) { return static_cast<const char *>(data); }
void enter_cb(guiObject *, void *) {}
int32_t value_of(void *data) { return *static_cast<int32_t *>(data); }

class Gallery : public guitest::Screen {};

TEST_F(Gallery, LabelBoxStyles) {
    struct Style {
        LabelStyle style;
        const char *text;
    } styles[] = {{LABEL_NO_BOX, "none"},       {LABEL_CENTER, "center"},       {LABEL_FILL, "fill"},
                  {LABEL_OUTLINE, "outline"},   {LABEL_UNDERLINE, "underline"}, {LABEL_SQUAREBOX, "square"},
                  {LABEL_INVERTED, "inverted"}, {LABEL_LEFT, "left"},           {LABEL_RIGHT, "right"},
                  {LABEL_BOX, "box"},           {LABEL_BRACKET, "bracket"}};
    guiLabel labels[12];
    int i = 0;
    for (const auto &s : styles) {
        LabelDesc d = style(s.style, 0, s.style == LABEL_FILL ? 0xFFFF : 0);
        if (s.style == LABEL_FILL) d.font_color = 0; // dark text on the lit fill
        GUI_CreateLabelBox(&labels[i], (i % 2) * 64 + 1, (i / 2) * 10 + 1, 62, 9, &d, nullptr, nullptr,
                           s.text);
        i++;
    }
    // A label of automatic size.
    LabelDesc centre = style(LABEL_CENTER);
    GUI_CreateLabelBox(&labels[11], 66, 52, 0, 0, &centre, nullptr, nullptr, "auto");
    EXPECT_EQ(labels[11].desc.style, LABEL_NO_BOX); // an automatic box has no style
    GUI_DrawScreen();
    expect_frame("gallery_label_styles");
}

TEST_F(Gallery, SelectedLabelStyles) {
    // Left: each style drawn selected; right: the same unselected.
    const LabelStyle styles[] = {LABEL_NO_BOX, LABEL_SQUAREBOX, LABEL_BOX, LABEL_BRACKET, LABEL_UNDERLINE};
    int row = 0;
    for (LabelStyle s : styles) {
        LabelDesc d = style(s);
        GUI_DrawLabelHelper(1, row * 10 + 1, 62, 9, "selected", &d, true);
        GUI_DrawLabelHelper(65, row * 10 + 1, 62, 9, "plain", &d, false);
        row++;
    }
    // A tall bracket box gets caps instead of side brackets; a square box with a fill colour; a
    // selected label in the list is drawn selected.
    LabelDesc tall = style(LABEL_BRACKET);
    GUI_DrawLabelHelper(1, 51, 12, 13, "T", &tall, false);
    LabelDesc sq = style(LABEL_SQUAREBOX, 0, 0xFFFF);
    sq.font_color = 0;
    GUI_DrawLabelHelper(20, 53, 40, 10, "fill", &sq, false);
    guiLabel label;
    LabelDesc none = style(LABEL_NO_BOX);
    GUI_CreateLabelBox(&label, 70, 53, 50, 10, &none, nullptr, pressed, "in list");
    GUI_SetSelected(&label.header);
    GUI_RefreshScreen();
    expect_frame("gallery_labels_selected");
}

TEST_F(Gallery, WordWrapping) {
    guiLabel wrapped, left, too_tall, newline;
    LabelDesc centre = style(LABEL_CENTER);
    LabelDesc plain = style(LABEL_NO_BOX, small);
    LabelDesc box = style(LABEL_SQUAREBOX);
    // Three lines of words in a box 60 wide.
    GUI_CreateLabelBox(&wrapped, 0, 0, 62, 30, &box, nullptr, nullptr, "The quick brown fox jumps");
    GUI_CreateLabelBox(&left, 64, 0, 64, 30, &plain, nullptr, nullptr, "Left aligned text that wraps");
    // One line high: the text cannot wrap and runs on.
    GUI_CreateLabelBox(&too_tall, 0, 31, 50, 9, &centre, nullptr, nullptr, "No room to wrap here");
    // Newlines in the text stay where they are; a long word stands alone.
    GUI_CreateLabelBox(&newline, 0, 41, 80, 23, &plain, nullptr, nullptr,
                       "Line one\nExtraordinarilylongword x");
    GUI_DrawScreen();
    expect_frame("gallery_wrapping");
    uint16_t w, h;
    EXPECT_STREQ(GUI_WrapText("short", 100, 0, &w, &h), "short");
    EXPECT_STREQ(GUI_WrapText("two words", 30, 0, &w, &h), "two\nwords");
    EXPECT_LT(w, 30);
}

TEST_F(Gallery, WidgetsInEveryState) {
    guiButton enabled, disabled, selected;
    guiRect filled, outline;
    guiBarGraph hbar, vbar, trim, trim_mirror, trim_vert, trim_centre;
    guiTextSelect sel_on{}, sel_off{}, sel_press{}, sel_selected{};
    guiImage image;
    int32_t half = 50, over = 150, trim_val = 60, trim_neg = -100, mid = 0;
    LabelDesc d = style(LABEL_CENTER, small);
    LabelDesc fill = style(LABEL_FILL, 0, 0xFFFF);
    LabelDesc out = style(LABEL_OUTLINE);

    GUI_CreateButton(&enabled, 0, 0, BUTTON_PLATE, nullptr, clicked, "Ok");
    GUI_CreateButton(&disabled, 0, 16, BUTTON_PLATE, nullptr, clicked, "Off");
    GUI_ButtonEnable(&disabled, false);
    GUI_CreateButtonPlateText(&selected, 0, 32, 37, 13, &d, nullptr, clicked, "Sel");
    GUI_CreateRect(&filled, 0, 48, 10, 8, &fill);
    GUI_CreateRect(&outline, 12, 48, 10, 8, &out);
    GUI_CreateImageOffset(&image, 25, 48, 12, 12, 20, 12, "media/noicon.bmp", pressed, nullptr);

    GUI_CreateBarGraph(&hbar, 40, 0, 42, 6, 0, 100, BAR_HORIZONTAL, value_of, &half);
    GUI_CreateBarGraph(&vbar, 40, 8, 6, 20, 0, 100, BAR_VERTICAL, value_of, &over);
    GUI_CreateBarGraph(&trim, 50, 10, 61, 5, -150, 150, TRIM_HORIZONTAL, value_of, &trim_val);
    GUI_CreateBarGraph(&trim_mirror, 50, 19, 61, 5, -150, 150, TRIM_INVHORIZONTAL, value_of, &trim_val);
    GUI_CreateBarGraph(&trim_centre, 50, 27, 41, 4, -100, 100, TRIM_HORIZONTAL, value_of, &mid);
    GUI_CreateBarGraph(&trim_vert, 120, 0, 5, 41, -150, 150, TRIM_VERTICAL, value_of, &trim_neg);

    GUI_CreateTextSelectPlate(&sel_on, 40, 33, 40, 9, &d, nullptr, value_text, const_cast<char *>("On"));
    GUI_CreateTextSelectPlate(&sel_off, 82, 33, 36, 9, &d, nullptr, value_text, const_cast<char *>("Off"));
    GUI_TextSelectEnable(&sel_off, false);
    GUI_CreateTextSelectPlate(&sel_press, 40, 43, 40, 10, &d, enter_cb, value_text,
                              const_cast<char *>("Press"));
    GUI_CreateTextSelectPlate(&sel_selected, 40, 54, 50, 10, &d, nullptr, value_text,
                              const_cast<char *>("Chosen"));
    GUI_DrawScreen();
    // Selection moves by incremental refreshes; each selected state has its frame.
    GUI_SetSelected(&selected.header);
    GUI_RefreshScreen();
    expect_frame("gallery_widgets");
    GUI_SetSelected(&sel_selected.header);
    GUI_RefreshScreen();
    expect_frame("gallery_widgets_selector_selected");
    GUI_SetSelected(&image.header);
    GUI_RefreshScreen();
    expect_frame("gallery_widgets_image_selected");
    // Back to the first state: the incremental refreshes leave no trace.
    GUI_SetSelected(&selected.header);
    GUI_RefreshScreen();
    expect_frame("gallery_widgets");
}

TEST_F(Gallery, BarGraphFillsByValue) {
    guiBarGraph bar;
    int32_t value = 50;
    GUI_CreateBarGraph(&bar, 0, 0, 52, 6, 0, 100, BAR_HORIZONTAL, value_of, &value);
    const struct {
        int32_t value;
        unsigned columns;
    } cases[] = {{50, 25}, {150, 50}, {-20, 0}, {100, 50}, {1, 0}, {2, 1}};
    for (const auto &c : cases) {
        value = c.value;
        _GUI_Redraw(&bar.header);
        GUI_RefreshScreen();
        EXPECT_EQ(guitest::lit_in(1, 1, 50, 4), c.columns * 4) << c.value;
    }
}

TEST_F(Gallery, DialogOverAPage) {
    guiLabel title, row;
    guiDialog dialog;
    LabelDesc inv = style(LABEL_INVERTED);
    LabelDesc plain = style(LABEL_NO_BOX);
    GUI_CreateLabelBox(&title, 0, 0, 128, 10, &inv, nullptr, nullptr, "Model setup");
    GUI_CreateLabelBox(&row, 0, 12, 128, 10, &plain, nullptr, nullptr, "Protocol");
    GUI_DrawScreen();
    GUI_CreateDialog(&dialog, 2, 2, 124, 60, "Reset", nullptr, nullptr, DIALOG_OKCANCEL,
                     "Model needs reset\nfor standard mixer");
    GUI_RefreshScreen();
    expect_frame("gallery_dialog");
    // A message too wide for the frame is broken at its spaces.
    GUI_RemoveObj(&dialog.header);
    GUI_RefreshScreen();
    GUI_CreateDialog(&dialog, 5, 5, 118, 54, "Warn", nullptr, nullptr, DIALOG_OK,
                     "A warning far too long for one line of the dialog");
    GUI_RefreshScreen();
    expect_frame("gallery_dialog_wrapped");
}

} // namespace

namespace {

TEST_F(Gallery, ReplacingAnImageBySmallerOneClearsTheUncoveredStrips) {
    guiImage image;
    GUI_CreateImageOffset(&image, 10, 10, 60, 40, 0, 0, "media/missing.bmp", nullptr, nullptr);
    GUI_RefreshScreen();
    LCD_FillRect(10, 10, 60, 40, 0xFFFF); // stands for the old picture
    GUI_ReplaceImage(&image, "media/noicon.bmp", 0, 0);
    EXPECT_EQ(image.header.box.width, 52);
    EXPECT_EQ(image.header.box.height, 36);
    EXPECT_EQ(guitest::lit_in(62, 10, 8, 40), 0u);
    EXPECT_EQ(guitest::lit_in(10, 46, 60, 4), 0u);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&image.header));
    // The same file and offsets again change nothing.
    GUI_RefreshScreen();
    GUI_ChangeImage(&image, image.file, 0, 0);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&image.header));
}

// The shipped media/config.ini: every label style it names resolves to a font of the tree and
// draws its text.
TEST_F(Gallery, TheShippedDisplayStylesDraw) {
    CONFIG_ReadDisplay();
    guiLabel labels[NUM_LABELS];
    for (int i = 0; i < NUM_LABELS; i++) {
        GUI_RemoveAllObjects();
        LCD_Clear(0);
        GUI_CreateLabelBox(&labels[i], 0, 0, 128, 20, &Display.font[i], nullptr, nullptr, "Ag");
        ASSERT_NE(labels[i].desc.font, 0) << "label style " << i;
        GUI_DrawScreen();
        const unsigned lit = guitest::lit_in(0, 0, 128, 20);
        EXPECT_GT(lit, 0u) << "label style " << i;
        EXPECT_LT(lit, 128u * 20) << "label style " << i;
    }
}

} // namespace
