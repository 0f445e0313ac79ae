// Modal dialogs: a framed message with up to two buttons, answering 1 (Ok) or 0 (Cancel, Exit).
#include <cstring>

#include "gui_class.h"
#include "config/language.h"
#include "lcd/lcd.h"

namespace {

constexpr uint16_t LIT = 0xFFFF;

guiDialog *as_dialog(guiObject *obj) { return reinterpret_cast<guiDialog *>(obj); }

// Each button knows its dialog through the button's data.
guiDialog *owner(const void *data) { return const_cast<guiDialog *>(static_cast<const guiDialog *>(data)); }
const char *ok_text(guiObject *, const void *) { return _tr("Ok"); }
const char *cancel_text(guiObject *, const void *) { return _tr("Cancel"); }
// DialogClose removes the dialog together with the button that is calling, so nothing of either
// may be used after it.
void ok_pressed(guiObject *, const void *data) { DialogClose(owner(data), 1); }
void cancel_pressed(guiObject *, const void *data) { DialogClose(owner(data), 0); }

void draw_dialog(guiObject *obj) {
    guiDialog *dialog = as_dialog(obj);
    const guiBox &b = obj->box;
    // A text box of width 0 means the frame is not on the screen yet. Later drawings erase just
    // the area of the previous text and leave the frame and the buttons alone.
    if (!dialog->txtbox.width) {
        LCD_FillRect(b.x, b.y, b.width, b.height, 0);
        LCD_DrawRoundRect(b.x, b.y, b.width, b.height, 3, LIT);
        LCD_DrawRoundRect(b.x + 1, b.y + 1, b.width - 2, b.height - 2, 3, LIT);
    } else {
        LCD_FillRect(dialog->txtbox.x, dialog->txtbox.y, dialog->txtbox.width, dialog->txtbox.height, 0);
    }
    const char *text = dialog->string_cb ? dialog->string_cb(obj, dialog->cbData)
                                         : static_cast<const char *>(dialog->cbData);
    if (!text) text = "";
    const LabelDesc &desc = Display.font[DIALOGBODY_FONT];
    LCD_SetFont(GUI_DescFont(&desc));
    LCD_SetFontColor(desc.font_color);
    // A line too wide for the frame is broken at spaces.
    uint16_t w, h;
    // The 20 pixels are a margin of 10 on both sides, matching the txtbox.x that GUI_CreateDialog
    // sets. The height of a button is kept free below the text.
    text = GUI_WrapText(text, b.width - 20, b.height - GUI_ButtonHeight, &w, &h);
    // The text is centred in the space above the buttons: with a frame 100 high, buttons of 20 and
    // text of 30, it starts 25 below the top.
    dialog->txtbox.y = b.y + (static_cast<int>(b.height) - h - GUI_ButtonHeight) / 2;
    // An empty text still stores a width of 1, since 0 would have the frame painted again, over
    // the buttons, at the next drawing.
    dialog->txtbox.width = w ? w : 1;
    dialog->txtbox.height = h;
    LCD_PrintStringXY(dialog->txtbox.x, dialog->txtbox.y, text);
}

void remove_dialog(guiObject *obj) {
    GUI_HandleModalButtons(0);
    objModalButton = nullptr;
    // GUI_RemoveObj calls this before it unlinks the dialog, so obj->next still leads to the
    // buttons. Everything linked after the dialog goes with it, including objects added while it
    // was open.
    while (obj->next)
        GUI_RemoveObj(obj->next);
    if (objDIALOG == obj) objDIALOG = nullptr;
}

// Whether obj is still linked in the object list or in a scrollable's rows.
bool in_list(const guiObject *obj) {
    for (const guiObject *p = objHEAD; p; p = p->next)
        if (p == obj) return true;
    return (obj->flags & OBJ_IN_SCROLLABLE) && GUI_FindScrollableParent(obj);
}

} // namespace

const GuiClass GUI_DIALOG_CLASS = {draw_dialog, nullptr, nullptr, remove_dialog};

guiObject *GUI_CreateDialog(guiDialog *dialog, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                            const char *title, const char *(*string_cb)(guiObject *, const void *),
                            void (*CallBack)(int, const void *), DialogType type, const void *data) {
    memset(dialog, 0, sizeof(*dialog));
    guiObject *obj = &dialog->header;
    obj->flags |= OBJ_MODAL;
    // The dialog is linked before its buttons so that they follow it in the list. Walks and
    // touches that start at the modal object then reach them, but not the objects created earlier.
    GUI_LinkObject(obj, GUIType::Dialog, x, y, width, height);
    dialog->title = title;
    dialog->string_cb = string_cb;
    dialog->CallBack = CallBack;
    dialog->cbData = data;
    // Just the left edge is fixed here; the zero width left by the memset makes the first drawing
    // paint the frame.
    dialog->txtbox.x = x + 10;

    const LabelDesc desc = Display.font[DEFAULT_FONT];
    const uint16_t by = y + height - GUI_ButtonHeight - 3;
    guiObject *default_button = nullptr;
    switch (type) {
    case DIALOG_OKCANCEL:
        // The two buttons stand side by side with two pixels between them: in a width of 200 with
        // buttons of 60 they start at 39 and 101.
        GUI_CreateButtonPlateText(&dialog->but1, x + (width - 2 * GUI_ButtonWidth) / 2 - 1, by,
                                  GUI_ButtonWidth, GUI_ButtonHeight, &desc, ok_text, ok_pressed, dialog);
        // Cancel is the default, so Exit and an unguarded Enter both answer 0.
        default_button =
            GUI_CreateButtonPlateText(&dialog->but2, x + width / 2 + 1, by, GUI_ButtonWidth, GUI_ButtonHeight,
                                      &desc, cancel_text, cancel_pressed, dialog);
        break;
    case DIALOG_OK:
    case DIALOG_CANCEL:
        default_button =
            GUI_CreateButtonPlateText(&dialog->but1, x + (width - GUI_ButtonWidth) / 2, by, GUI_ButtonWidth,
                                      GUI_ButtonHeight, &desc, type == DIALOG_OK ? ok_text : cancel_text,
                                      type == DIALOG_OK ? ok_pressed : cancel_pressed, dialog);
        break;
    case DIALOG_NONE:
        break;
    }
    objDIALOG = obj;
    GUI_HandleModalButtons(1);
    // The old selection has to be saved before the next call replaces it. For DIALOG_NONE the
    // default button is null, which GUI_SetSelected ignores, so the old selection stays.
    dialog->prev_selected = objSELECTED;
    GUI_SetSelected(default_button);
    objModalButton = default_button;
    return obj;
}

void DialogClose(guiDialog *dialog, int result) {
    // The callback, its data and the old selection are copied out before the removal, because the
    // callback may reuse the same record for a new dialog.
    void (*callback)(int, const void *) = dialog->CallBack;
    // Without a text callback the data was the message, not something the callback wants.
    const void *data = dialog->string_cb ? dialog->cbData : nullptr;
    guiObject *reselect = dialog->prev_selected;
    GUI_RemoveObj(&dialog->header);
    if (callback) callback(result, data);
    // The callback may have removed the object that was selected before.
    if (reselect && in_list(reselect)) GUI_SetSelected(reselect);
}
