// The about page: the project's name, the firmware version.
#include "misc.h"
#include "pages.h"
#include "target.h"
#include "config/language.h"

namespace {

// Where this firmware comes from: the desktop emulator has no web address of its own.
constexpr const char *PROJECT_TEXT = "Quorvanta desktop";

unsigned about_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if ((buttons & CHAN_ButtonMask(BUT_EXIT)) && (flags & (BUTTON_PRESS | BUTTON_LONGPRESS)))
        PAGE_ChangeByID(PAGEID_MENU, -1);
    return 1;
}

} // namespace

void PAGE_AboutInit(int8_t) {
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_ABOUT));
    PAGE_SetActionCB(about_action_cb);
    const uint16_t line = static_cast<uint16_t>(PAGE_LineHeight());
    AboutObjs &obj = gui_objs.about;
    GUI_CreateLabelBox(&obj.line[0], 0, 15, LCD_WIDTH, line, &Display.font[DEFAULT_FONT], nullptr, nullptr,
                       PROJECT_TEXT);
    GUI_CreateLabelBox(&obj.line[1], 0, 30, LCD_WIDTH, line, &Display.font[DEFAULT_FONT], nullptr, nullptr,
                       _tr("Quorvanta FW version:"));
    GUI_CreateLabelBox(&obj.line[2], 0, 45, LCD_WIDTH, line, &Display.font[MICRO_FONT], nullptr, nullptr,
                       QuorvantaVersion);
}
