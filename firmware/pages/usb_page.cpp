// The USB page: makes the storage a USB drive until Enter is pressed again, saving the model
// before and reading it back afterwards, with its protocol restarted.
#include "misc.h"
#include "pages.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/tx.h"
#include "protocol/protocol.h"

namespace {

ButtonAction usb_action;
bool drive_on; // the page shows the drive as switched on

const char *usb_text_cb(guiObject *, const void *) {
    tfp_snprintf(tempstring, sizeof(tempstring), "%s %s", _tr("Press ENT to turn \nUSB drive"),
                 drive_on ? _tr("Off") : _tr("On"));
    return tempstring;
}

unsigned usb_page_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        PAGE_ChangeByID(PAGEID_MENU, 0);
        return 1;
    }
    return 0;
}

void draw_page(bool on) {
    drive_on = on;
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_USB));
    PAGE_SetActionCB(usb_page_cb);
    GUI_CreateLabelBox(&gui_objs.usb.text, 0, 15, LCD_WIDTH, 40, &Display.font[DEFAULT_FONT], usb_text_cb,
                       nullptr, nullptr);
}

unsigned usb_enter_cb(uint32_t, uint8_t flags, void *) {
    if (!(flags & BUTTON_RELEASE)) return 1;
    draw_page(true);
    GUI_RefreshScreen();
    CONFIG_SaveModelIfNeeded();
    USB_Enable();
    wait_release();
    wait_press();
    wait_release();
    USB_Disable();
    // The drive's files may have changed: the model and its protocol are read and started anew.
    PROTOCOL_ReadModel(Transmitter.current_model);
    draw_page(false);
    return 1;
}

} // namespace

void PAGE_USBInit(int8_t) {
    PAGE_SetModal(0);
    draw_page(false);
    BUTTON_RegisterCallback(&usb_action, CHAN_ButtonMask(BUT_ENTER),
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY, usb_enter_cb, nullptr);
}

void PAGE_USBEvent() {}

void PAGE_USBExit() { BUTTON_UnregisterCallback(&usb_action); }
