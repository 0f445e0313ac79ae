// Images from BMP files, optionally pressable.
#include <cstring>

#include "gui_class.h"
#include "lcd/lcd.h"
#include "misc.h"

namespace {

// Shows a BMP file in a box and, when a callback was given, reports touches on it. The object core
// reaches the drawing and touch code through GUI_IMAGE_CLASS. Later changes of file or offset pass
// through one comparison that sets OBJ_DIRTY only on a difference. The casts need the header to be
// the record's first member.
guiImage *as_image(guiObject *obj) { return reinterpret_cast<guiImage *>(obj); }

// The checksum covers the path text, not the file's contents; no path gives 0.
uint32_t path_crc(const char *file) { return file ? Crc(file, strlen(file)) : 0; }

void set_transparency(guiImage *image) {
    if (image->file && LCD_ImageIsTransparent(image->file))
        image->header.flags |= OBJ_TRANSPARENT;
    else
        image->header.flags &= ~OBJ_TRANSPARENT;
}

void draw_image(guiObject *obj) {
    guiImage *image = as_image(obj);
    const guiBox &b = obj->box;
    // The selection frame lies one pixel outside the box, so a larger area is cleared; otherwise
    // an old frame would stay on the screen.
    GUI_DrawBackground(b.x - 1, b.y - 1, b.width + 2, b.height + 2);
    if (image->file)
        LCD_DrawWindowedImageFromFile(b.x, b.y, image->file, b.width, b.height, image->x_off, image->y_off);
    if (obj == objSELECTED) LCD_DrawRect(b.x - 1, b.y - 1, b.width + 2, b.height + 2, 0xFFFF);
}

int touch_image(guiObject *obj, const guiPoint *, int long_press) {
    guiImage *image = as_image(obj);
    if (!image->callback) return -1;
    objTOUCHED = obj;
    image->callback(obj, static_cast<int8_t>(long_press), image->cb_data);
    return 1;
}

void release_image(guiObject *obj) {
    guiImage *image = as_image(obj);
    if (image->callback) image->callback(obj, -1, image->cb_data);
}

// Whether the image changes; stores the new file and offsets when it does.
bool change(guiImage *image, const char *file, uint16_t x_off, uint16_t y_off) {
    const uint32_t crc = path_crc(file);
    // A buffer refilled with another path keeps its pointer, and the checksum catches that. Only
    // the pointer is stored, so the text must outlive the image.
    if (image->file == file && image->crc == crc && image->x_off == x_off && image->y_off == y_off)
        return false;
    image->file = file;
    image->crc = crc;
    image->x_off = x_off;
    image->y_off = y_off;
    set_transparency(image);
    image->header.flags |= OBJ_DIRTY;
    return true;
}

} // namespace

const GuiClass GUI_IMAGE_CLASS = {draw_image, touch_image, release_image, nullptr};

guiObject *GUI_CreateImageOffset(guiImage *image, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                                 uint16_t x_off, uint16_t y_off, const char *file,
                                 void (*CallBack)(guiObject *, int8_t, const void *), const void *cb_data) {
    memset(image, 0, sizeof(*image));
    image->file = file;
    image->crc = path_crc(file);
    image->x_off = x_off;
    image->y_off = y_off;
    image->callback = CallBack;
    image->cb_data = cb_data;
    set_transparency(image);
    if (CallBack) image->header.flags |= OBJ_SELECTABLE;
    GUI_LinkObject(&image->header, GUIType::Image, x, y, width, height);
    return &image->header;
}

void GUI_ChangeImage(guiImage *image, const char *file, uint16_t x_off, uint16_t y_off) {
    change(image, file, x_off, y_off);
}

void GUI_ReplaceImage(guiImage *image, const char *file, uint16_t x_off, uint16_t y_off) {
    if (!change(image, file, x_off, y_off)) return;
    uint16_t w, h;
    // The new path is already stored and dirty here; the box keeps its size when the dimensions
    // are unknown.
    if (!file || !LCD_ImageDimensions(file, &w, &h)) return;
    guiBox &b = image->header.box;
    // Clear the strips of the old box that the new, smaller image leaves uncovered.
    if (w < b.width) GUI_DrawBackground(b.x + w, b.y, b.width - w, b.height);
    if (h < b.height) GUI_DrawBackground(b.x, b.y + h, b.width, b.height - h);
    // The strips are measured from the old box, so its size changes last: 40x30 replaced by 30x20
    // clears 10x30 on the right and 40x10 below.
    b.width = w;
    b.height = h;
}
