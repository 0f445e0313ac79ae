// The curve editor opened by a made-up setup editor over its working rule: the fields each curve
// type offers, the point count change of multi-point curves (with the selected point past the new
// count), the symmetric expo, the deadband's tenths, Save handing the curve back, Exit dropping the
// edits byte for byte, the long Enter save, the mirrored graph and frames of the screen.
#include <cstring>
#include <string>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/curves.h"
#include "firmware/misc.h"
#include "firmware/pages/pages.h"

namespace {

Mixer rule; // the setup editor's working rule
int returned = 0;
void return_op() { returned++; }

class Curves : public guitest::Screen {
  protected:
    CurveObjs &o = gui_objs.curves;
    MixerPageState &mp = pagemem.mixer;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        Display.metrics = {10, 9, 10, 10};
        Display.font[TINY_FONT].font = small;
        Display.xygraph = {.bg_color = 0,
                           .fg_color = 0xFFFF,
                           .grid_color = 0xFFFF,
                           .axis_color = 0xFFFF,
                           .point_color = 0xFFFF,
                           .outline_color = 0xFFFF};
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_MIXER, 0);
        memset(&rule, 0, sizeof rule);
        rule.src = 1;
        returned = 0;
    }
    void open(uint8_t type, std::initializer_list<int8_t> points, bool smooth = false) {
        rule.curve.type = type & 0x7F;
        rule.curve.smooth = smooth;
        int i = 0;
        for (int8_t p : points)
            rule.curve.points[i++] = p;
        MIXPAGE_EditCurves(&rule, return_op);
        GUI_RefreshScreen();
    }
    static std::string text(guiTextSelect &s) { return s.ValueCB(&s.header, 0, s.cb_data); }
    uint32_t rule_crc() const { return Crc(&rule, sizeof rule); }
};

TEST_F(Curves, FieldsOfEachKindOfCurve) {
    open(CURVE_5POINT, {-100, -50, 0, 50, 100}, true);
    EXPECT_EQ(GUI_GetSelected(), &o.point.header);
    EXPECT_TRUE(o.smooth.header.flags & OBJ_USED);
    EXPECT_EQ(text(o.point), "1");
    EXPECT_EQ(text(o.smooth), "Yes");
    EXPECT_EQ(text(o.value), "-100");
    guitest::expect_frame("curves_5point_smooth");

    open(CURVE_MIN_MAX, {});
    EXPECT_FALSE(o.point.header.flags & OBJ_USED);
    EXPECT_EQ(GUI_GetSelected(), &o.value.header);
    press(BUT_RIGHT); // the type of a two-value curve is only shown
    EXPECT_EQ(mp.edit.type, CURVE_MIN_MAX);

    PAGE_RemoveAllObjects();
    rule.curve = Curve{};
    MIXPAGE_EditCurves(&rule, return_op); // 1-to-1: nothing opens
    EXPECT_TRUE(GUI_IsEmpty());
    EXPECT_EQ(returned, 0);
}

TEST_F(Curves, PointCountChangeKeepsPointsAndTheSelectionInRange) {
    open(CURVE_5POINT, {-100, -50, 0, 50, 100});
    for (int i = 0; i < 6; i++)
        press(BUT_RIGHT);
    EXPECT_EQ(text(o.point), "5"); // held at the last point
    GUI_SetSelected(&o.type.header);
    press(BUT_RIGHT);
    EXPECT_EQ(mp.edit.type, CURVE_7POINT);
    GUI_SetSelected(&o.point.header);
    press(BUT_RIGHT);
    press(BUT_RIGHT);
    press(BUT_RIGHT);
    EXPECT_EQ(text(o.point), "7");
    EXPECT_EQ(mp.edit.points[4], 100); // the values stay

    open(CURVE_13POINT, {});
    press(BUT_RIGHT, 2000); // to the last point
    EXPECT_EQ(mp.edit_point, 12);
    GUI_SetSelected(&o.type.header);
    press(BUT_LEFT);
    EXPECT_EQ(mp.edit.type, CURVE_11POINT);
    EXPECT_EQ(mp.edit_point, 10);
    press(BUT_RIGHT, 2000);
    EXPECT_EQ(mp.edit.type, CURVE_13POINT); // not past the multi-point types
    GUI_SetSelected(&o.smooth.header);
    press(BUT_RIGHT);
    EXPECT_EQ(mp.edit.smooth, 1);
}

TEST_F(Curves, SymmetricExpoAndDeadband) {
    open(CURVE_EXPO, {30, 30});
    EXPECT_EQ(text(o.point), "Symmetric");
    GUI_SetSelected(&o.value.header);
    for (int i = 0; i < 10; i++)
        press(BUT_RIGHT);
    EXPECT_EQ(mp.edit.points[0], 40);
    EXPECT_EQ(mp.edit.points[1], 40);
    GUI_SetSelected(&o.point.header);
    press(BUT_LEFT); // Neg
    EXPECT_EQ(text(o.point), "Neg");
    GUI_SetSelected(&o.value.header);
    press(BUT_LEFT);
    EXPECT_EQ(mp.edit.points[0], 40);
    EXPECT_EQ(mp.edit.points[1], 39);

    open(CURVE_DEADBAND, {25, 10});
    EXPECT_EQ(text(o.point), "Pos");
    EXPECT_EQ(text(o.value), "2.5");
    GUI_SetSelected(&o.value.header);
    press(BUT_RIGHT, 6000);
    EXPECT_EQ(static_cast<uint8_t>(mp.edit.points[0]), 255); // up to 25.5 %
    EXPECT_EQ(text(o.value), "25.5");
}

TEST_F(Curves, SaveHandsTheCurveBackExitDropsIt) {
    open(CURVE_3POINT, {-100, 0, 100});
    const uint32_t before = rule_crc();
    press(BUT_RIGHT); // point 2
    GUI_SetSelected(&o.value.header);
    press(BUT_RIGHT, 700);
    press(BUT_EXIT);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(rule_crc(), before); // byte for byte
    EXPECT_TRUE(GUI_IsEmpty());

    open(CURVE_EXPO, {20, 20});
    GUI_SetSelected(&o.point.header);
    press(BUT_LEFT); // Neg, with point 1 still equal
    GUI_SetSelected(&o.value.header);
    press(BUT_RIGHT);
    GUI_SetSelected(&o.point.header);
    press(BUT_RIGHT); // Symmetric: saving copies point 0 over point 1
    GUI_SetSelected(&o.save.header);
    press(BUT_ENTER);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(rule.curve.points[0], 20);
    EXPECT_EQ(rule.curve.points[1], 20);

    open(CURVE_3POINT, {-100, 0, 100});
    GUI_SetSelected(&o.value.header);
    press(BUT_LEFT);
    // Long Enter: into the rule and the setup editor's channel saved (its template reaches the
    // model), still open.
    mp.channel = 2;
    mp.tmpl = TEMPLATE_EXPO_DR;
    Model.templates[2] = TEMPLATE_NONE;
    press(BUT_ENTER, 1000);
    EXPECT_EQ(Model.templates[2], TEMPLATE_EXPO_DR);
    EXPECT_EQ(rule.curve.points[0], -100);
    EXPECT_EQ(returned, 2);
    EXPECT_FALSE(GUI_IsEmpty());
}

TEST_F(Curves, InvertedSourceMirrorsTheGraph) {
    rule.src = 1 | 0x80;
    open(CURVE_ZERO_MAX, {});
    EXPECT_EQ(o.graph.curve_cb(5000, o.graph.cb_data), CURVE_Evaluate(-5000, mp.edit));
    EXPECT_NE(o.graph.curve_cb(5000, o.graph.cb_data), CURVE_Evaluate(5000, mp.edit));
}

} // namespace
