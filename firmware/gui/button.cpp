// Push buttons drawn as rounded plates; the press callback runs when the button is released.
#include <cstring>

#include "gui_class.h"
#include "lcd/lcd.h"

namespace {

guiButton *as_button(guiObject *obj) { return reinterpret_cast<guiButton *>(obj); }

void draw_button(guiObject *obj) {
    guiButton *button = as_button(obj);
    LCD_SetFont(GUI_DescFont(&button->desc));
    // cb_data has two roles: with a text callback it is that callback's argument, without one it
    // is the text itself. The press callback receives the same pointer in both cases.
    const char *text = button->strCallback ? button->strCallback(obj, button->cb_data)
                                           : static_cast<const char *>(button->cb_data);
    if (!text) text = "";
    uint16_t txt_w, txt_h;
    LCD_GetStringDimensions(text, &txt_w, &txt_h);
    guiBox &b = obj->box;
    // A size of zero is filled in from the text at the first drawing and then stays in the box, so
    // a longer text later does not widen the button.
    if (!b.width) b.width = txt_w;
    if (!b.height) b.height = txt_h;
    if (obj == objSELECTED) {
        LCD_FillRoundRect(b.x, b.y, b.width, b.height, 3, 0xFFFF);
        LCD_SetFontColor(0);
    } else {
        LCD_FillRoundRect(b.x, b.y, b.width, b.height, 3, 0);
        if (button->enable) LCD_DrawRoundRect(b.x, b.y, b.width, b.height, 3, 0xFFFF);
        LCD_SetFontColor(0xFFFF);
    }
    // Text narrower than the plate is centred: 40 pixels in a width of 60 start at b.x + 1 + 10.
    // Wider text starts one pixel from the left edge instead.
    const uint16_t x = txt_w < b.width ? b.x + 1 + (b.width - txt_w) / 2 : b.x + 1;
    const uint16_t y = txt_h < b.height ? b.y + 1 + (b.height - txt_h) / 2 : b.y;
    LCD_PrintStringXY(x, y, text);
}

int touch_button(guiObject *obj, const guiPoint *, int) {
    // The press just records the button as held; GUI_TouchRelease later finds it through
    // objTOUCHED and calls release_button.
    objTOUCHED = obj;
    obj->flags |= OBJ_DIRTY;
    return 1;
}

void release_button(guiObject *obj) {
    guiButton *button = as_button(obj);
    // The flag is set before the callback runs, because the callback may remove this button, as
    // the buttons of a dialog do when they close it.
    obj->flags |= OBJ_DIRTY;
    if (button->CallBack) button->CallBack(obj, button->cb_data);
}

} // namespace

const GuiClass GUI_BUTTON_CLASS = {draw_button, touch_button, release_button, nullptr};

guiObject *GUI_CreateButtonPlateText(guiButton *button, uint16_t x, uint16_t y, uint16_t width,
                                     uint16_t height, const LabelDesc *desc,
                                     const char *(*strCallback)(guiObject *, const void *),
                                     void (*CallBack)(guiObject *, const void *), const void *cb_data) {
    // Clearing the record also wipes its list link, so a button still in the object list has to be
    // removed before it is created again.
    memset(button, 0, sizeof(*button));
    // The description is copied, so the caller may pass a local one, as GUI_CreateButton does.
    button->desc = *desc;
    button->strCallback = strCallback;
    button->CallBack = CallBack;
    button->cb_data = cb_data;
    button->enable = 1;
    // These flags go in after the memset and survive GUI_LinkObject, which adds its own with |=.
    // The transparent flag makes a refresh clear the box first, which covers the corners outside
    // the rounded plate.
    button->header.flags |= OBJ_TRANSPARENT | OBJ_SELECTABLE;
    GUI_LinkObject(&button->header, GUIType::Button, x, y, width, height);
    return &button->header;
}

guiObject *GUI_CreateButton(guiButton *button, uint16_t x, uint16_t y, int,
                            const char *(*strCallback)(guiObject *, const void *),
                            void (*CallBack)(guiObject *, const void *), const void *cb_data) {
    // The plate is the only button kind of this display.
    LabelDesc desc = Display.font[DEFAULT_FONT];
    return GUI_CreateButtonPlateText(button, x, y, GUI_ButtonWidth, GUI_ButtonHeight, &desc, strCallback,
                                     CallBack, cb_data);
}

void GUI_ButtonEnable(guiButton *button, bool enable) {
    // An unchanged state returns early, so callers can set it repeatedly without causing a redraw.
    if (static_cast<bool>(button->enable) == enable) return;
    button->enable = enable;
    button->header.flags |= OBJ_DIRTY;
}

bool GUI_IsButtonEnabled(const guiButton *button) { return button->enable; }
