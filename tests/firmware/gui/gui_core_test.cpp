// The object core: incremental refresh (what is redrawn, hidden objects, dialogs closing over the
// screen, full redraws), the selection walk with the navigation buttons, modal capture and the
// selection notification, activation by Enter.
#include <string>
#include <vector>

#include "gui_screen.h"

namespace {

using guitest::area;
using guitest::frame_text;
using guitest::lit_in;

// A text callback that counts how often its object is drawn.
struct Counted {
    const char *text;
    int draws = 0;
};
const char *counted(guiObject *, const void *data) {
    auto *c = static_cast<Counted *>(const_cast<void *>(data));
    c->draws++;
    return c->text;
}
int32_t counted_value(void *data) {
    static_cast<Counted *>(data)->draws++;
    return 30;
}

std::vector<guiObject *> notified;
void notify(guiObject *obj) { notified.push_back(obj); }
void pressed(guiObject *, int8_t, const void *) {}

std::vector<int> results;
std::vector<const void *> result_data;
void answered(int result, const void *data) {
    results.push_back(result);
    result_data.push_back(data);
}
const char *message(guiObject *, const void *) { return "Really?"; }

class Core : public guitest::Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        notified.clear();
        results.clear();
        result_data.clear();
    }
    LabelDesc plain = style(LABEL_NO_BOX);
};

TEST_F(Core, RefreshDrawsOnlyWhatChanged) {
    Counted a{"Alpha"}, b{"Beta"}, c{"Gamma"}, bar{"bar"};
    guiLabel la, lb, lc;
    guiBarGraph g;
    GUI_CreateLabelBox(&la, 0, 0, 60, 10, &plain, counted, nullptr, &a);
    GUI_CreateLabelBox(&lb, 0, 12, 60, 10, &plain, counted, nullptr, &b);
    GUI_CreateLabelBox(&lc, 0, 24, 60, 10, &plain, counted, nullptr, &c);
    GUI_CreateBarGraph(&g, 70, 0, 52, 8, 0, 100, BAR_HORIZONTAL, counted_value, &bar);
    GUI_RefreshScreen();
    EXPECT_EQ(a.draws + b.draws + c.draws + bar.draws, 4);
    const std::string first = frame_text();

    GUI_RefreshScreen(); // nothing changed: nothing drawn
    EXPECT_EQ(a.draws + b.draws + c.draws + bar.draws, 4);

    _GUI_Redraw(&lb.header);
    GUI_RefreshScreen();
    EXPECT_EQ((std::vector<int>{a.draws, b.draws, c.draws, bar.draws}), (std::vector<int>{1, 2, 1, 1}));
    EXPECT_EQ(frame_text(), first);

    // A changed text replaces the old one in the label's box, the rest of the screen untouched.
    b.text = "B";
    _GUI_Redraw(&lb.header);
    GUI_RefreshScreen();
    EXPECT_EQ(area(0, 0, 128, 12), first.substr(0, 129 * 12));
    EXPECT_LT(lit_in(0, 12, 60, 10), 20u);
    EXPECT_GT(lit_in(0, 12, 60, 10), 0u);
    EXPECT_EQ(a.draws + c.draws + bar.draws, 3);
}

TEST_F(Core, HiddenObjectsClearTheirBoxAndReturnWhenShown) {
    Counted a{"Hidden"}, b{"Stays"};
    guiLabel la, lb;
    GUI_CreateLabelBox(&la, 10, 10, 50, 10, &plain, counted, nullptr, &a);
    GUI_CreateLabelBox(&lb, 10, 30, 50, 10, &plain, counted, nullptr, &b);
    GUI_RefreshScreen();
    const std::string shown = frame_text();
    ASSERT_GT(lit_in(10, 10, 50, 10), 0u);

    GUI_SetHidden(&la.header, true);
    GUI_RefreshScreen();
    EXPECT_EQ(lit_in(10, 10, 50, 10), 0u);
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(b.draws, 1);
    EXPECT_GT(lit_in(10, 30, 50, 10), 0u);

    GUI_SetHidden(&la.header, false);
    GUI_RefreshScreen();
    EXPECT_EQ(a.draws, 2);
    EXPECT_EQ(frame_text(), shown);
}

TEST_F(Core, AClosedDialogRestoresWhatWasUnderIt) {
    Counted a{"Top left"}, b{"Under the dialog"}, bar{"bar"};
    guiLabel la, lb;
    guiRect frame;
    guiBarGraph g;
    guiDialog dialog;
    GUI_CreateLabelBox(&la, 0, 0, 60, 10, &plain, counted, nullptr, &a);
    LabelDesc outline = style(LABEL_OUTLINE);
    GUI_CreateRect(&frame, 20, 20, 80, 30, &outline);
    GUI_CreateLabelBox(&lb, 22, 30, 76, 10, &plain, counted, nullptr, &b);
    GUI_CreateBarGraph(&g, 0, 56, 30, 8, 0, 100, BAR_HORIZONTAL, counted_value, &bar); // clear of the dialog
    GUI_RefreshScreen();
    const std::string before = frame_text();

    GUI_CreateDialog(&dialog, 10, 10, 108, 44, "title", message, answered, DIALOG_OKCANCEL, nullptr);
    GUI_RefreshScreen();
    EXPECT_NE(frame_text(), before);
    EXPECT_EQ(a.draws + b.draws + bar.draws, 3);       // objects behind a modal dialog are left alone
    EXPECT_EQ(GUI_GetSelected(), &dialog.but2.header); // "Cancel"

    press(BUT_EXIT);
    ASSERT_EQ(results, std::vector<int>{0});
    EXPECT_EQ(objDIALOG, nullptr);
    GUI_RefreshScreen();
    EXPECT_EQ(frame_text(), before);
    EXPECT_EQ(bar.draws, 1); // far from the dialog: not redrawn
    EXPECT_EQ(b.draws, 2);
}

TEST_F(Core, FullRedrawRequestsWhileADialogIsOpen) {
    Counted a{"Behind"}, b{"Removed"};
    guiLabel la, lb;
    guiDialog dialog;
    GUI_CreateLabelBox(&la, 0, 0, 60, 10, &plain, counted, nullptr, &a);
    GUI_CreateLabelBox(&lb, 0, 54, 60, 10, &plain, counted, nullptr, &b);
    GUI_RefreshScreen();
    GUI_CreateDialog(&dialog, 10, 12, 108, 40, "title", nullptr, answered, DIALOG_OK, "Message");
    GUI_RefreshScreen();
    const std::string with_dialog = frame_text();

    // Removing an object behind the dialog asks for a redraw the open dialog turns down.
    GUI_RemoveObj(&lb.header);
    EXPECT_EQ(FullRedraw, 1);
    GUI_RefreshScreen();
    EXPECT_EQ(FullRedraw, 0);
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(frame_text(), with_dialog); // the removed label is still on the screen

    // GUI_DrawScreen redraws everything, the dialog with its frame included.
    GUI_DrawScreen();
    EXPECT_EQ(a.draws, 2);
    EXPECT_EQ(lit_in(0, 54, 60, 10), 0u);
    EXPECT_EQ(frame_text().substr(0, 129 * 54), with_dialog.substr(0, 129 * 54));

    press(BUT_ENTER); // Enter presses the only button: "Ok"
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(result_data, std::vector<const void *>{nullptr}); // the data was the message
}

TEST_F(Core, SelectionWalksSelectableShownObjectsWithWrapAround) {
    Counted t[5] = {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}};
    guiLabel l[5];
    for (int i = 0; i < 5; i++)
        GUI_CreateLabelBox(&l[i], 0, i * 12, 40, 10, &plain, counted, pressed, &t[i]);
    GUI_SetHidden(&l[1].header, true);
    GUI_SetSelectable(&l[3].header, false);
    GUI_SelectionNotify(notify);
    GUI_RefreshScreen();

    press(BUT_DOWN); // nothing selected: the first selectable
    press(BUT_DOWN); // skips the hidden label
    press(BUT_DOWN); // skips the unselectable label
    press(BUT_DOWN); // wraps
    EXPECT_EQ(notified, (std::vector<guiObject *>{&l[0].header, &l[2].header, &l[4].header, &l[0].header}));
    notified.clear();
    press(BUT_UP); // wraps back
    press(BUT_UP);
    press(BUT_UP);
    EXPECT_EQ(notified, (std::vector<guiObject *>{&l[4].header, &l[2].header, &l[0].header}));
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetNextSelectable(&l[4].header), &l[0].header);
    EXPECT_EQ(GUI_GetPrevSelectable(&l[0].header), &l[4].header);

    // The selection is drawn inverted; Exit drops it and tells the page.
    GUI_RefreshScreen();
    EXPECT_GT(lit_in(0, 24, 40, 10), 200u);
    notified.clear();
    press(BUT_EXIT);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_EQ(notified, std::vector<guiObject *>{nullptr});
    GUI_RefreshScreen();
    EXPECT_LT(lit_in(0, 24, 40, 10), 40u);

    // Making the selected object unselectable drops the selection without a notification.
    GUI_SetSelected(&l[2].header);
    notified.clear();
    GUI_SetSelectable(&l[2].header, false);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_TRUE(notified.empty());
}

TEST_F(Core, AModalDialogCapturesNavigationAndAnswers) {
    guiLabel l[2];
    guiDialog dialog;
    Counted t[2] = {{"a"}, {"b"}};
    for (int i = 0; i < 2; i++)
        GUI_CreateLabelBox(&l[i], 0, i * 12, 40, 10, &plain, counted, pressed, &t[i]);
    GUI_SetSelected(&l[1].header);
    GUI_CreateDialog(&dialog, 2, 2, 124, 60, "t", message, answered, DIALOG_OKCANCEL, &t[0]);
    EXPECT_EQ(GUI_IsModal(), &dialog.header);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but2.header);

    // Up and Down move between the dialog's buttons only.
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but1.header);
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but2.header);
    press(BUT_UP);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but1.header);
    // Trim buttons are not taken by the dialog.
    press(BUT_TRIM_LV_NEG);
    EXPECT_TRUE(results.empty());

    press(BUT_ENTER);
    EXPECT_EQ(results, std::vector<int>{1});
    EXPECT_EQ(result_data, std::vector<const void *>{&t[0]}); // a text callback: data is the page's
    EXPECT_EQ(GUI_GetSelected(), &l[1].header);               // the selection from before the dialog is back
    EXPECT_EQ(GUI_IsModal(), nullptr);
    EXPECT_EQ(l[1].header.next, nullptr); // the dialog and its buttons left the list

    // Enter on an Ok/Cancel dialog answers with the default button, "Cancel".
    GUI_CreateDialog(&dialog, 2, 2, 124, 60, "t", message, answered, DIALOG_OKCANCEL, nullptr);
    press(BUT_ENTER);
    EXPECT_EQ(results, (std::vector<int>{1, 0}));
}

int button_presses;
void button_cb(guiObject *, const void *) { button_presses++; }

TEST_F(Core, EnterOnAButtonRunsItsCallbackOnRelease) {
    guiButton button;
    button_presses = 0;
    GUI_CreateButton(&button, 10, 10, BUTTON_PLATE, nullptr, button_cb, "Go");
    GUI_Select1stSelectableObj();
    EXPECT_EQ(GUI_GetSelected(), &button.header);
    gui.buttons |= CHAN_ButtonMask(BUT_ENTER);
    run(50);
    EXPECT_EQ(button_presses, 0);
    EXPECT_EQ(objTOUCHED, &button.header);
    gui.buttons = 0;
    run(20);
    EXPECT_EQ(button_presses, 1);
    EXPECT_EQ(objTOUCHED, nullptr);
}

TEST_F(Core, RemovingObjectsUnlinksThemAndAsksForRedraws) {
    guiLabel l[3];
    for (auto &x : l)
        GUI_CreateLabelBox(&x, 0, 0, 10, 10, &plain, nullptr, pressed, "x");
    GUI_SetSelected(&l[2].header);
    GUI_RemoveHierObjects(&l[1].header);
    EXPECT_EQ(objHEAD, &l[0].header);
    EXPECT_EQ(l[0].header.next, nullptr);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_FALSE(l[2].header.flags & OBJ_USED);
    EXPECT_EQ(FullRedraw, 1);
    GUI_RemoveObj(&l[0].header);
    EXPECT_TRUE(GUI_IsEmpty());
    EXPECT_EQ(FullRedraw, 2);
    // An empty list takes no navigation.
    press(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
}

} // namespace
