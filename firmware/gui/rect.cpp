// Plain rectangles: filled, framed, or both.
#include <cstring>

#include "gui_class.h"
#include "lcd/lcd.h"

namespace {

void draw_rect(guiObject *obj) {
    // GUI_CreateRect hands out the address of the rect's header, and this cast turns it back into
    // the rect, so header must stay the first member.
    const LabelDesc &desc = reinterpret_cast<guiRect *>(obj)->desc;
    const guiBox &b = obj->box;
    if (desc.style == LABEL_OUTLINE)
        GUI_DrawBackground(b.x, b.y, b.width, b.height);
    else
        LCD_FillRect(b.x, b.y, b.width, b.height, desc.fill_color);
    // A filled rectangle whose two colors match needs no frame, as the fill has already covered
    // the edge pixels. The outline style has no fill, so it draws its frame in either case.
    if (desc.style == LABEL_OUTLINE || desc.fill_color != desc.outline_color)
        LCD_DrawRect(b.x, b.y, b.width, b.height, desc.outline_color);
}

} // namespace

const GuiClass GUI_RECT_CLASS = {draw_rect, nullptr, nullptr, nullptr};

guiObject *GUI_CreateRect(guiRect *rect, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                          const LabelDesc *desc) {
    memset(rect, 0, sizeof(*rect));
    rect->desc = *desc;
    GUI_LinkObject(&rect->header, GUIType::Rect, x, y, width, height);
    return &rect->header;
}
