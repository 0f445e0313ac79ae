// The curve editor of the advanced mixer pages: the points of one rule's curve, the smoothing and
// the point count of multi-point curves, over a graph of the curve. It edits a copy; "Save" hands
// the copy to the rule of the setup editor's working copy, Exit drops it.
#include <cstdio>
#include <cstring>

#include "buttons.h"
#include "curves.h"
#include "config/language.h"
#include "lcd/lcd.h"
#include "pages/pages.h"

namespace {

// The callbacks share this state: mp.edit is the copy being changed, mp.edit_curve points at the
// rule's own curve, and mp.edit_point is the index of the chosen point, with -1 for "Symmetric".
// Only store_curve writes through mp.edit_curve, so the rule must stay at its address while the
// editor is open.
MixerPageState &mp = pagemem.mixer;
CurveObjs &obj = gui_objs.curves;
char name_text[CURVE_NAME_LEN];
// Shared by point_cb and value_cb, so a returned text holds only until either of them runs again.
char value_text[12];

bool multi_point(const Curve &c) { return c.type >= CURVE_3POINT && c.type <= CURVE_13POINT; }
bool two_sided(const Curve &c) { return c.type == CURVE_EXPO || c.type == CURVE_DEADBAND; }
unsigned selected_point() { return mp.edit_point < 0 ? 0 : static_cast<unsigned>(mp.edit_point); }

// The curve as plotted: while "Symmetric" is chosen point 0 stands for both sides.
int32_t graph_cb(int32_t xval, void *) {
    // Works on a local copy, so plotting a symmetric curve leaves the Neg point in mp.edit alone.
    // A mirrored rule is plotted by negating x before the evaluation.
    Curve c = mp.edit;
    if (mp.edit_point < 0) c.points[1] = c.points[0];
    return CURVE_Evaluate(mp.mirror ? -xval : xval, c);
}

void redraw_point_and_graph() {
    _GUI_Redraw(&obj.value.header);
    _GUI_Redraw(&obj.graph.header);
}

const char *type_cb(guiObject *, int dir, void *) {
    Curve &c = mp.edit;
    // Steps stay between the 3-point and 13-point types, and the other types cannot be changed
    // here. The set of widgets chosen when the editor opened therefore stays right for the curve.
    if (dir && multi_point(c)) {
        int changed = 0;
        c.type = static_cast<uint8_t>(
                     GUI_TextSelectHelper(c.type, CURVE_3POINT, CURVE_13POINT, dir, 1, 1, &changed)) &
                 0x7F;
        if (changed) {
            const unsigned n = CURVE_NumPoints(c);
            // A type with fewer points may leave the selection past the end: with n = 11, index 12
            // becomes 10. The values of points no longer in use are not cleared.
            if (mp.edit_point >= static_cast<int>(n)) mp.edit_point = static_cast<int8_t>(n - 1);
            _GUI_Redraw(&obj.point.header);
            redraw_point_and_graph();
        }
    }
    return CURVE_GetName(name_text, c);
}

const char *smooth_cb(guiObject *, int dir, void *) {
    if (dir) {
        // The direction picks the state instead of toggling it: a positive step means Yes, a
        // negative one No, and a step towards the present state redraws nothing.
        const uint8_t on = dir > 0;
        if (on != mp.edit.smooth) {
            mp.edit.smooth = on & 1;
            redraw_point_and_graph();
        }
    }
    return mp.edit.smooth ? _tr("Yes") : _tr("No");
}

const char *point_cb(guiObject *, int dir, void *) {
    const unsigned n = CURVE_NumPoints(mp.edit);
    int changed = 0;
    mp.edit_point = static_cast<int8_t>(
        GUI_TextSelectHelper(selected_point(), 0, static_cast<int32_t>(n) - 1, dir, 1, 1, &changed));
    if (changed) redraw_point_and_graph();
    // Points are counted from 0 inside and from 1 on screen, so index 0 reads "1".
    snprintf(value_text, sizeof value_text, "%u", selected_point() + 1);
    return value_text;
}

// Pos (0), Neg (1) or Symmetric (-1), stepped in that order.
const char *posneg_cb(guiObject *, int dir, void *) {
    int changed = 0;
    // The selector needs a range without gaps, so -1 is mapped to 2 and back. Choosing "Symmetric"
    // does not yet overwrite the Neg point: with 20 and 40 the graph shows 20 on both sides, and
    // 40 returns if the user steps back before changing the value or storing.
    const int idx = mp.edit_point < 0 ? 2 : mp.edit_point;
    const int next = GUI_TextSelectHelper(idx, 0, 2, dir, 1, 1, &changed);
    if (changed) {
        mp.edit_point = static_cast<int8_t>(next == 2 ? -1 : next);
        redraw_point_and_graph();
    }
    return mp.edit_point < 0 ? _tr("Symmetric") : mp.edit_point ? _tr("Neg") : _tr("Pos");
}

const char *value_cb(guiObject *, int dir, void *) {
    Curve &c = mp.edit;
    const unsigned p = selected_point();
    int changed = 0;
    // A deadband uses the whole byte as 0..255 tenths, so the signed point must be read as
    // unsigned: 200 is stored as -56, reads back as 200 and shows as "20.0". Other curves hold
    // signed percentages from -100 to 100.
    if (c.type == CURVE_DEADBAND) {
        const int v = GUI_TextSelectHelper(static_cast<uint8_t>(c.points[p]), 0, 255, dir, 1, 5, &changed);
        c.points[p] = static_cast<int8_t>(static_cast<uint8_t>(v));
        snprintf(value_text, sizeof value_text, "%d.%d", v / 10, v % 10);
    } else {
        c.points[p] = static_cast<int8_t>(GUI_TextSelectHelper(c.points[p], -100, 100, dir, 1, 5, &changed));
        snprintf(value_text, sizeof value_text, "%d", c.points[p]);
    }
    if (changed) {
        // From here on the Neg point really follows, and its former value is gone.
        if (mp.edit_point < 0) c.points[1] = c.points[0];
        _GUI_Redraw(&obj.graph.header);
    }
    return value_text;
}

// Moves the edited curve into the rule of the working copy.
void store_curve() {
    // Needed even after value_cb has run: if "Symmetric" was chosen and no value changed since,
    // the two points can still differ.
    if (mp.edit_point < 0) mp.edit.points[1] = mp.edit.points[0];
    *mp.edit_curve = mp.edit;
}

void leave() {
    // The pointer is taken and cleared before the call, so a return_op set while op runs is not
    // wiped afterwards. The objects go first because op builds its own page.
    void (*op)() = mp.return_op;
    mp.return_op = nullptr;
    PAGE_RemoveAllObjects();
    if (op) op();
}

void save_cb(guiObject *, const void *) {
    // Storing has to come before leaving, so that the page rebuilt by return_op finds the new
    // curve in the rule.
    store_curve();
    leave();
}

unsigned curves_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        leave();
        return 1;
    }
    // Holding Enter stores the curve and saves the whole setup but keeps the editor open. A later
    // Exit drops only the changes made after that.
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        store_curve();
        PAGE_SaveMixerSetup(&mp);
        BUTTON_InterruptLongPress(); // once per hold
        return 1;
    }
    return 0;
}

} // namespace

void MIXPAGE_EditCurves(Mixer *mixer, void (*return_op)()) {
    Curve *curve = &mixer->curve;
    // A rule without a curve has nothing to edit; returning before any state is touched leaves the
    // caller's page standing, and return_op is not called.
    if (curve->type == CURVE_NONE) return;
    GUI_SelectionNotify(nullptr);
    PAGE_SetActionCB(curves_action_cb);
    PAGE_RemoveAllObjects();
    memset(&obj, 0, sizeof obj);
    mp.return_op = return_op;
    // Equal sides open as "Symmetric": points 30 and 30 give -1, while 30 and 40 give 0, the Pos
    // side. Curves that are not two-sided start at point 0.
    mp.edit_point = two_sided(*curve) && curve->points[0] == curve->points[1] ? -1 : 0;
    mp.curve_mixer = mixer;
    mp.setup_shown = 0; // the setup editor's objects are gone until return_op rebuilds it
    mp.mirror = mixer->src & 0x80 ? 1 : 0;
    // The copy must be in place before the widgets are created, since their callbacks read it.
    mp.edit = *curve;
    mp.edit_curve = curve;

    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight()), hw = Display.metrics.header_widget_height;
    const uint16_t L = Display.metrics.line_space, lh = static_cast<uint16_t>(PAGE_LineHeight());
    LabelDesc centre = labelDesc, left = labelDesc, tiny = Display.font[TINY_FONT];
    centre.style = LABEL_CENTER;
    left.style = LABEL_LEFT;
    tiny.style = LABEL_CENTER;
    GUI_CreateTextSelectPlate(&obj.type, 0, 0, 60, hh, &centre, nullptr, type_cb, nullptr);
    GUI_CreateButtonPlateText(&obj.save, 68, 0, 60, hw, &centre, nullptr, save_cb, _tr("Save"));
    GUI_CreateRect(&obj.line, 0, hw, LCD_WIDTH, 1, &centre);

    guiObject *first;
    uint16_t value_y;
    // Multi-point curves get smoothing and a point number, two-sided ones the Pos/Neg selector,
    // and the rest only a value, which moves up into the free space.
    if (multi_point(mp.edit)) {
        GUI_CreateLabelBox(&obj.smooth_label, 0, L, 39, lh, &left, nullptr, nullptr, _tr("Smooth"));
        GUI_CreateTextSelectPlate(&obj.smooth, 39, L, 35, lh, &centre, nullptr, smooth_cb, nullptr);
        GUI_CreateLabelBox(&obj.point_label, 0, static_cast<uint16_t>(2 * L), 50, lh, &left, nullptr, nullptr,
                           _tr("Point"));
        first = GUI_CreateTextSelectPlate(&obj.point, 50, static_cast<uint16_t>(2 * L), 24, lh, &tiny,
                                          nullptr, point_cb, nullptr);
        value_y = static_cast<uint16_t>(3 * L);
    } else if (two_sided(mp.edit)) {
        GUI_CreateLabelBox(&obj.point_label, 0, L, 74, lh, &left, nullptr, nullptr, _tr("Pos/Neg"));
        first = GUI_CreateTextSelectPlate(&obj.point, 0, static_cast<uint16_t>(2 * L), 74, lh, &centre,
                                          nullptr, posneg_cb, nullptr);
        value_y = static_cast<uint16_t>(3 * L);
    } else {
        first = nullptr;
        value_y = static_cast<uint16_t>(2 * L);
    }
    GUI_CreateLabelBox(&obj.value_label, 0, value_y, 0, lh, &left, nullptr, nullptr, _tr("Value"));
    guiObject *value = GUI_CreateTextSelectPlate(&obj.value, 0, static_cast<uint16_t>(value_y + L), 74, lh,
                                                 &centre, nullptr, value_cb, nullptr);
    GUI_CreateXYGraph(&obj.graph, 77, lh, 50, 50, -10000, -10000, 10000, 10000, 0, 0, graph_cb, nullptr,
                      nullptr, nullptr);
    // Selection starts at the point selector where there is one, otherwise at the value.
    GUI_SetSelected(first ? first : value);
}
