// Value selectors: a one-line field whose value callback applies a step and returns the text to
// show. Left and Right step on release, a held arrow gives big steps, Enter runs the press
// callback.
#include "gui_class.h"
#include "lcd/lcd.h"

namespace {

constexpr uint16_t LIT = 0xFFFF;
constexpr uint8_t ENABLED = 0x01, PRESS_ACTIVE = 0x02;
constexpr int8_t IDLE = 0, LEFT_PRESSED = 1, RIGHT_PRESSED = 2, CENTRE_PRESSED = 4;
// As an int8_t this is -128, so a held state is negative. Test it with & rather than by comparing
// with the pressed codes.
constexpr int8_t HELD = static_cast<int8_t>(0x80);

guiTextSelect *as_select(guiObject *obj) { return reinterpret_cast<guiTextSelect *>(obj); }

void draw_textselect(guiObject *obj) {
    guiTextSelect *select = as_select(obj);
    // Step 0 asks for the text only. The callback runs on each draw, so it must leave the value as
    // it is for 0.
    const char *text = select->ValueCB ? select->ValueCB(obj, 0, select->cb_data) : "";
    if (!text) text = "";
    const guiBox &b = obj->box;
    GUI_DrawBackground(b.x, b.y, b.width, b.height);
    // A copy, so the style chosen for a disabled field lasts for this drawing only.
    LabelDesc desc = select->desc;
    if (select->enable & ENABLED) {
        const uint16_t m = b.y + b.height / 2;
        LCD_DrawLine(b.x, m, b.x + 2, m - 2, LIT);
        LCD_DrawLine(b.x, m, b.x + 2, m + 2, LIT);
        LCD_DrawLine(b.x + b.width - 3, m - 2, b.x + b.width - 1, m, LIT);
        LCD_DrawLine(b.x + b.width - 3, m + 2, b.x + b.width - 1, m, LIT);
    } else {
        desc.style = (select->enable & PRESS_ACTIVE) ? LABEL_BOX : LABEL_CENTER;
    }
    // Three pixels on each side are kept free for the arrows, also when they are not drawn, so the
    // text does not shift when the field is enabled or disabled.
    GUI_DrawLabelHelper(b.x + 3, b.y, b.width - 6, b.height, text, &desc, obj == objSELECTED);
}

int touch_textselect(guiObject *obj, const guiPoint *point, int long_press) {
    // Set even if the touch turns out to do nothing; the release handler then finds the state idle
    // and returns.
    objTOUCHED = obj;
    return GUI_TouchTextSelect(obj, point, long_press) ? 1 : 0;
}

void release_textselect(guiObject *obj) { GUI_TouchTextSelect(obj, nullptr, -1); }

guiObject *create(guiTextSelect *select, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                  const LabelDesc *desc, void (*select_cb)(guiObject *, void *),
                  const char *(*value_cb)(guiObject *, int, void *),
                  void (*input_cb)(guiObject *, int, void *), void *cb_data) {
    // The record is not cleared here: callers pass cleared memory.
    guiObject *obj = &select->header;
    select->button = nullptr;
    select->state = IDLE;
    // Has to be set before GUI_TextSelectEnablePress below, which changes the style only for this
    // type.
    select->type = TEXTSELECT_PLATE;
    select->last_value = -1;
    select->ValueCB = value_cb;
    select->SelectCB = select_cb;
    select->InputValueCB = input_cb;
    select->cb_data = cb_data;
    select->desc = *desc;
    // The description is copied first, so the default font goes into the select's own copy and the
    // caller's stays untouched.
    if (!select->desc.font) select->desc.font = Display.font[DEFAULT_FONT].font;
    select->enable = ENABLED;
    obj->flags |= OBJ_SELECTABLE;
    GUI_LinkObject(obj, GUIType::TextSelect, x, y, width, height);
    // This replaces the style from the caller's description with LABEL_BOX or LABEL_CENTER,
    // depending on whether there is a press callback. The zero-size case must follow it, or its
    // LABEL_NO_BOX would be overwritten.
    GUI_TextSelectEnablePress(select, select_cb != nullptr);
    if ((!width || !height) && select->desc.style != LABEL_UNDERLINE) select->desc.style = LABEL_NO_BOX;
    return obj;
}

} // namespace

const GuiClass GUI_TEXTSELECT_CLASS = {draw_textselect, touch_textselect, release_textselect, nullptr};

guiObject *GUI_CreateTextSelectPlate(guiTextSelect *select, uint16_t x, uint16_t y, uint16_t width,
                                     uint16_t height, const LabelDesc *desc,
                                     void (*select_cb)(guiObject *, void *),
                                     const char *(*value_cb)(guiObject *, int, void *), void *cb_data) {
    return create(select, x, y, width, height, desc, select_cb, value_cb, nullptr, cb_data);
}

guiObject *GUI_CreateTextSourcePlate(guiTextSelect *select, uint16_t x, uint16_t y, uint16_t width,
                                     uint16_t height, const LabelDesc *desc,
                                     void (*select_cb)(guiObject *, void *),
                                     const char *(*value_cb)(guiObject *, int, void *),
                                     void (*input_value_cb)(guiObject *, int, void *), void *cb_data) {
    return create(select, x, y, width, height, desc, select_cb, value_cb, input_value_cb, cb_data);
}

void GUI_TextSelectEnable(guiTextSelect *select, bool enable) {
    if (static_cast<bool>(select->enable & ENABLED) == enable) return;
    // The toggle is right only because the line above has established that the bit differs from
    // the request.
    select->enable ^= ENABLED;
    select->header.flags |= OBJ_DIRTY;
}

bool GUI_IsTextSelectEnabled(const guiTextSelect *select) { return select->enable & ENABLED; }

// Controls the centre press only; the arrows depend on the other bit, set by GUI_TextSelectEnable.
// A press callback alone is not enough for Enter to work: this flag must be on too.
void GUI_TextSelectEnablePress(guiTextSelect *select, bool enable) {
    if (enable)
        select->enable |= PRESS_ACTIVE;
    else
        select->enable &= ~PRESS_ACTIVE;
    if (select->type == TEXTSELECT_PLATE) select->desc.style = enable ? LABEL_BOX : LABEL_CENTER;
}

// Turns a key into a touch at a point inside the matching zone, so keys and touches share one
// path. In a field 60 pixels wide, Right gives x offset 57, inside the arrow zone that starts at
// 56, and Enter gives 30. This is only the press: a short one takes effect when
// GUI_TouchTextSelect is later called with a negative press type.
void GUI_PressTextSelect(guiObject *obj, uint32_t button, unsigned long_press) {
    const guiBox &b = obj->box;
    guiPoint point;
    if (button == BUT_RIGHT)
        point = {static_cast<uint16_t>(b.x + b.width - 3), static_cast<uint16_t>(b.y + 1)};
    else if (button == BUT_LEFT)
        point = {static_cast<uint16_t>(b.x + 1), static_cast<uint16_t>(b.y + 1)};
    else if (button == BUT_ENTER)
        point = {static_cast<uint16_t>(b.x + b.width / 2), static_cast<uint16_t>(b.y + 1)};
    else
        return;
    GUI_TouchTextSelect(obj, &point, static_cast<int>(long_press));
}

bool GUI_TouchTextSelect(guiObject *obj, const guiPoint *point, int press_type) {
    guiTextSelect *select = as_select(obj);
    if (press_type < 0) {
        const int8_t state = select->state;
        if (state == IDLE) return false;
        // Cleared before the callbacks run, so a callback that looks at the field or presses it
        // again finds it idle.
        select->state = IDLE;
        obj->flags |= OBJ_DIRTY;
        if (state & HELD) return true; // the held steps are done
        if ((state == LEFT_PRESSED || state == RIGHT_PRESSED) && select->ValueCB)
            select->ValueCB(obj, state == LEFT_PRESSED ? -1 : 1, select->cb_data);
        else if (state == CENTRE_PRESSED && select->SelectCB)
            select->SelectCB(obj, select->cb_data);
        return true;
    }
    const guiBox &b = obj->box;
    const guiBox left = {b.x, b.y, 4, b.height};
    const guiBox right = {static_cast<uint16_t>(b.x + b.width - 4), b.y, 4, b.height};
    const bool in_left = GUI_InBox(&left, point), in_right = GUI_InBox(&right, point);
    // With the arrows disabled, a touch on their zones falls through and counts as a centre press.
    if ((select->enable & ENABLED) && (in_left || in_right)) {
        if (press_type == 0) {
            // The first press decides the direction; further short presses before the release do
            // not change it.
            if (select->state == IDLE) {
                select->state = in_left ? LEFT_PRESSED : RIGHT_PRESSED;
                obj->flags |= OBJ_DIRTY;
            }
        } else if (select->ValueCB) {
            obj->flags |= OBJ_DIRTY;
            // Each long-press call takes one big step at once. HELD then tells the release not to
            // add a small one.
            select->ValueCB(obj, in_left ? -2 : 2, select->cb_data);
            select->state |= HELD;
        }
        return true;
    }
    // The length of the press does not matter here: a long press in the centre also waits for the
    // release, and repeats return false because the state is no longer idle.
    if (select->state == IDLE && select->SelectCB && (select->enable & PRESS_ACTIVE)) {
        select->state = CENTRE_PRESSED;
        obj->flags |= OBJ_DIRTY;
        return true;
    }
    return false;
}

// Applies one step and keeps the result in range. A dir of 0 moves nothing, but the value is still
// limited and snapped, so it can change even then.
int32_t GUI_TextSelectHelper(int32_t value, int32_t min, int32_t max, int dir, uint32_t shortstep,
                             uint32_t longstep, int *changed) {
    const int32_t old = value;
    const int32_t step = static_cast<int32_t>(dir > 1 || dir < -1 ? longstep : shortstep);
    if (dir >= 1 && value < max)
        value += step;
    else if (dir <= -1 && value > min)
        value -= step;
    if (value > max) value = max;
    if (value < min) value = min;
    if (shortstep > 1) {
        // Snap to the nearest multiple of the step (negative values too), staying in range.
        const int64_t s = shortstep, v = static_cast<int64_t>(value) + s / 2;
        // Division truncates toward zero, so negatives are rounded down by hand. With step 5, 13
        // becomes v = 15 and snaps to 15; -13 becomes v = -11, and (11 + 4) / 5 = 3 gives -15.
        int64_t snapped = (v >= 0 ? v / s : -((-v + s - 1) / s)) * s;
        // Limiting after the snap keeps an end that is not a multiple reachable: with max 103 and
        // step 5, 103 snaps to 105 and comes back to 103.
        if (snapped > max) snapped = max;
        if (snapped < min) snapped = min;
        value = static_cast<int32_t>(snapped);
    }
    // Compared after limiting and snapping, so a step against the end of the range reports no
    // change.
    if (changed) *changed = value != old;
    return value;
}
