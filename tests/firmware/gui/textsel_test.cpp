// Value selectors: stepping with Left and Right, big steps while held, Enter's press callback,
// move-to-select through the input callback, and the stepping helper.
#include <string>
#include <vector>

#include "gui_screen.h"

namespace {

struct Value {
    int32_t value = 0;
    int32_t min = 0, max = 10;
    int last_changed = -1;
    std::vector<int> dirs;
    int presses = 0;
    std::vector<int> sources;
    char text[16];
};

const char *value_cb(guiObject *, int dir, void *data) {
    auto *v = static_cast<Value *>(data);
    if (dir) {
        v->dirs.push_back(dir);
        v->value = GUI_TextSelectHelper(v->value, v->min, v->max, dir, 1, 5, &v->last_changed);
    }
    snprintf(v->text, sizeof(v->text), "%d", static_cast<int>(v->value));
    return v->text;
}
void press_cb(guiObject *, void *data) { static_cast<Value *>(data)->presses++; }
void input_cb(guiObject *, int src, void *data) { static_cast<Value *>(data)->sources.push_back(src); }

class Selector : public guitest::Screen {
  protected:
    guiTextSelect select{};
    Value v;
    LabelDesc desc = style(LABEL_CENTER);
};

TEST_F(Selector, ShortPressesStepOnReleaseAndStopAtTheLimit) {
    GUI_CreateTextSelectPlate(&select, 10, 10, 60, 11, &desc, nullptr, value_cb, &v);
    GUI_SetSelected(&select.header);
    for (int i = 0; i < 10; i++)
        press(BUT_RIGHT);
    EXPECT_EQ(v.value, 10);
    EXPECT_EQ(v.last_changed, 1);
    press(BUT_RIGHT);
    EXPECT_EQ(v.value, 10);
    EXPECT_EQ(v.last_changed, 0);
    press(BUT_LEFT);
    EXPECT_EQ(v.value, 9);
    std::vector<int> want(11, 1);
    want.push_back(-1);
    EXPECT_EQ(v.dirs, want);

    // The step happens on the release, not on the press.
    gui.buttons |= CHAN_ButtonMask(BUT_LEFT);
    run(50);
    EXPECT_EQ(v.value, 9);
    gui.buttons = 0;
    run(20);
    EXPECT_EQ(v.value, 8);
}

TEST_F(Selector, HoldingGivesBigStepsAndNoStepOnRelease) {
    v.max = 100;
    GUI_CreateTextSelectPlate(&select, 10, 10, 60, 11, &desc, nullptr, value_cb, &v);
    GUI_SetSelected(&select.header);
    press(BUT_RIGHT, 800); // long presses at 500, 600 and 700 ms
    EXPECT_EQ(v.dirs, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(v.value, 15);
    press(BUT_LEFT, 600);
    EXPECT_EQ(v.value, 10);
    EXPECT_EQ(select.state, 0);
}

TEST_F(Selector, EnterRunsThePressCallbackOnlyWhenThereIsOne) {
    guiTextSelect other{};
    Value w;
    GUI_CreateTextSelectPlate(&select, 0, 0, 60, 11, &desc, press_cb, value_cb, &v);
    GUI_CreateTextSelectPlate(&other, 0, 20, 60, 11, &desc, nullptr, value_cb, &w);
    EXPECT_EQ(select.desc.style, LABEL_BOX); // pressable: a rounded frame
    EXPECT_EQ(other.desc.style, LABEL_CENTER);
    GUI_SetSelected(&select.header);
    press(BUT_ENTER);
    EXPECT_EQ(v.presses, 1);
    EXPECT_TRUE(v.dirs.empty());

    // Without a press callback Enter does nothing, and the navigation handler still takes it.
    GUI_SetSelected(&other.header);
    bool offered_on = false;
    ButtonAction after{};
    BUTTON_RegisterCallback(
        &after, CHAN_ButtonMask(BUT_ENTER), BUTTON_PRESS,
        [](uint32_t, uint8_t, void *data) -> unsigned { return *static_cast<bool *>(data) = true; },
        &offered_on);
    press(BUT_ENTER);
    EXPECT_FALSE(offered_on);
    EXPECT_EQ(w.presses, 0);
    EXPECT_TRUE(w.dirs.empty());
    BUTTON_UnregisterCallback(&after);
}

TEST_F(Selector, MovedControlsReachTheSelectedSourceSelector) {
    GUI_CreateTextSourcePlate(&select, 0, 0, 60, 11, &desc, nullptr, value_cb, input_cb, &v);
    GUI_RefreshScreen();
    GUI_HandleInput(3); // nothing selected: ignored
    EXPECT_TRUE(v.sources.empty());
    GUI_SetSelected(&select.header);
    GUI_RefreshScreen();
    GUI_HandleInput(7);
    EXPECT_EQ(v.sources, std::vector<int>{7});
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&select.header));

    // A plain selector has no input callback and ignores moved controls.
    guiTextSelect plain{};
    Value w;
    GUI_CreateTextSelectPlate(&plain, 0, 20, 60, 11, &desc, nullptr, value_cb, &w);
    GUI_SetSelected(&plain.header);
    GUI_RefreshScreen();
    GUI_HandleInput(7);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&plain.header));
}

TEST_F(Selector, DisabledSelectorsShowNoArrowsAndDoNotStep) {
    GUI_CreateTextSelectPlate(&select, 10, 10, 60, 11, &desc, nullptr, value_cb, &v);
    GUI_SetSelected(&select.header);
    GUI_RefreshScreen();
    EXPECT_GT(guitest::lit_in(10, 10, 3, 11), 0u); // the left arrow
    GUI_TextSelectEnable(&select, false);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&select));
    GUI_RefreshScreen();
    EXPECT_EQ(guitest::lit_in(10, 10, 3, 11), 0u);
    press(BUT_RIGHT);
    EXPECT_EQ(v.value, 0);
}

TEST(SelectorHelper, StepsClampsAndSnaps) {
    struct Case {
        int32_t value, min, max;
        int dir;
        uint32_t step, big;
        int32_t want;
        int changed;
    } cases[] = {
        {7, 0, 100, 1, 5, 20, 10, 1},        // 12 snaps to 10
        {98, 0, 100, 1, 5, 20, 100, 1},      // 103 clamps to 100
        {0, 0, 100, -1, 1, 10, 0, 0},        // at the minimum: no change
        {50, 0, 100, 2, 1, 10, 60, 1},       // big step
        {95, 0, 100, 2, 1, 10, 100, 1},      // big step clamps
        {-7, -100, 100, 1, 5, 20, -0, 1},    // -2 snaps to 0
        {-12, -100, 100, -1, 5, 20, -15, 1}, // -17 snaps to -15, a multiple of the step
        {97, 0, 99, 1, 5, 20, 99, 1},        // the snap stays within the range
        {5, 0, 10, 0, 1, 5, 5, 0},           // direction 0 only fetches
    };
    for (const auto &c : cases) {
        int changed = -1;
        EXPECT_EQ(GUI_TextSelectHelper(c.value, c.min, c.max, c.dir, c.step, c.big, &changed), c.want)
            << c.value << " dir " << c.dir;
        EXPECT_EQ(changed, c.changed) << c.value << " dir " << c.dir;
    }
}

} // namespace
