// Drawing primitives and images on the 1-bit frame buffer: lines, rectangles, rounded rectangles,
// 16-bit BMP images read straight from their files, and run-length pictures.
#include <cstdio>
#include <cstring>
#include <utility>

#include "lcd.h"
#include "target.h"
#include "usb_logo.h"

namespace {

constexpr uint16_t LIT = 0xFFFF;

// Pixel placement through the controller, with the coordinates kept as 16-bit numbers so that a
// negative coordinate wraps and falls off the screen.
void pixel_xy(int x, int y, uint16_t color) {
    LCD_DrawPixelXY(static_cast<uint16_t>(x), static_cast<uint16_t>(y), color);
}

// Quarter circles around (cx, cy), midpoint walk; corner bits 1 top left, 2 top right, 4 bottom
// right, 8 bottom left.
void draw_circle_helper(int cx, int cy, int r, unsigned corners, uint16_t color) {
    int f = 1 - r, ddx = 1, ddy = -2 * r, x = 0, y = r;
    while (x < y) {
        if (f >= 0) {
            y--;
            ddy += 2;
            f += ddy;
        }
        x++;
        ddx += 2;
        f += ddx;
        if (corners & 1) {
            pixel_xy(cx - y, cy - x, color);
            pixel_xy(cx - x, cy - y, color);
        }
        if (corners & 2) {
            pixel_xy(cx + x, cy - y, color);
            pixel_xy(cx + y, cy - x, color);
        }
        if (corners & 4) {
            pixel_xy(cx + x, cy + y, color);
            pixel_xy(cx + y, cy + x, color);
        }
        if (corners & 8) {
            pixel_xy(cx - y, cy + x, color);
            pixel_xy(cx - x, cy + y, color);
        }
    }
}

// A vertical line whose length may come out negative for a radius too large for its box: nothing is
// drawn then (as a 16-bit length it would wrap and light the whole column).
void vline(int x, int y, int len, uint16_t color) {
    if (len > 0) LCD_DrawFastVLine(x, y, len, color);
}

// Filled half circles: side bit 1 the right half, 2 the left half; `extra` stretches them down
// into the straight middle of a rounded rectangle.
void fill_circle_helper(int cx, int cy, int r, unsigned sides, int extra, uint16_t color) {
    int f = 1 - r, ddx = 1, ddy = -2 * r, x = 0, y = r;
    while (x < y) {
        if (f >= 0) {
            y--;
            ddy += 2;
            f += ddy;
        }
        x++;
        ddx += 2;
        f += ddx;
        if (sides & 1) {
            vline(cx + x, cy - y, 2 * y + 1 + extra, color);
            vline(cx + y, cy - x, 2 * x + 1 + extra, color);
        }
        if (sides & 2) {
            vline(cx - x, cy - y, 2 * y + 1 + extra, color);
            vline(cx - y, cy - x, 2 * x + 1 + extra, color);
        }
    }
}

uint16_t rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

enum class ImageKind { Invalid, Opaque, Transparent };

// The header fields of a 16-bit BMP file that drawing needs.
struct BmpHeader {
    uint32_t data_offset, width, height;
    ImageKind kind;
};

constexpr unsigned BMP_HEADER_LEN = 70;
constexpr unsigned BMP_INFO_LEN = 54; // file header + the basic info header: the least a BMP has

// Reads and checks the header; `kind` is Invalid for anything but the two accepted forms.
BmpHeader read_header(FILE *fh) {
    uint8_t buf[BMP_HEADER_LEN] = {};
    BmpHeader h{};
    h.kind = ImageKind::Invalid;
    const size_t got = fread(buf, 1, sizeof buf, fh);
    if (got < BMP_INFO_LEN || buf[0] != 'B' || buf[1] != 'M' || rd16(buf + 26) != 1 || rd16(buf + 28) != 16)
        return h;
    h.data_offset = rd32(buf + 10);
    h.width = rd32(buf + 18);
    h.height = rd32(buf + 22);
    const uint32_t compression = rd32(buf + 30);
    if (compression == 0) {
        h.kind = ImageKind::Opaque;
    } else if (compression == 3 && got >= BMP_INFO_LEN + 12) {
        const uint16_t r = rd16(buf + 54), g = rd16(buf + 58), b = rd16(buf + 62);
        // The alpha mask exists only in the longer info headers; with the basic header and three
        // masks the bytes at 66 may already be pixels.
        const bool has_alpha =
            got >= BMP_HEADER_LEN && (rd32(buf + 14) >= 56 || h.data_offset >= BMP_HEADER_LEN);
        const uint16_t a = has_alpha ? rd16(buf + 66) : 0;
        if (r == 0x7C00 && g == 0x03E0 && b == 0x001F && a == 0x8000)
            h.kind = ImageKind::Transparent;
        else if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
            h.kind = ImageKind::Opaque;
    }
    return h;
}

} // namespace

void LCD_DrawFastHLine(uint16_t x, uint16_t y, uint16_t w, uint16_t color) {
    LCD_DrawStart(x, y, static_cast<uint16_t>(x + w - 1), y, 0);
    LCD_DrawPixels(color, w);
    LCD_DrawStop();
}

void LCD_DrawFastVLine(uint16_t x, uint16_t y, uint16_t h, uint16_t color) {
    LCD_DrawStart(x, y, x, static_cast<uint16_t>(y + h - 1), 0);
    LCD_DrawPixels(color, h);
    LCD_DrawStop();
}

void LCD_FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color) {
    LCD_DrawStart(x, y, static_cast<uint16_t>(x + w - 1), static_cast<uint16_t>(y + h - 1), 0);
    LCD_DrawPixels(color, static_cast<unsigned>(w) * h);
    LCD_DrawStop();
}

void LCD_DrawRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color) {
    LCD_DrawFastHLine(x, y, w, color);
    LCD_DrawFastHLine(x, static_cast<uint16_t>(y + h - 1), w, color);
    LCD_DrawFastVLine(x, y, h, color);
    LCD_DrawFastVLine(static_cast<uint16_t>(x + w - 1), y, h, color);
}

// The end points are taken as signed 16-bit numbers, so that a line with one end off the left or
// top edge still shows its visible part (as unsigned numbers such a line would run the other way,
// entirely off the screen).
void LCD_DrawLine(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color) {
    int ax = static_cast<int16_t>(x0), ay = static_cast<int16_t>(y0);
    int bx = static_cast<int16_t>(x1), by = static_cast<int16_t>(y1);
    auto dist = [](int a, int b) { return a > b ? a - b : b - a; };
    const bool steep = dist(ay, by) > dist(ax, bx);
    if (steep) {
        std::swap(ax, ay);
        std::swap(bx, by);
    }
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int dx = bx - ax, dy = dist(ay, by), ystep = ay < by ? 1 : -1;
    int err = dx / 2;
    LCD_DrawStart(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, 0);
    for (int x = ax, y = ay; x <= bx; x++) {
        if (steep)
            pixel_xy(y, x, color);
        else
            pixel_xy(x, y, color);
        err -= dy;
        if (err < 0) {
            y += ystep;
            err += dx;
        }
    }
    LCD_DrawStop();
}

// A radius larger than half the width or height would make the straight edges negative and, as
// 16-bit lengths, wrap into lines across the whole screen; such edges are left out instead.
void LCD_DrawRoundRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t r, uint16_t color) {
    const int straight_w = w - 2 * r, straight_h = h - 2 * r;
    if (straight_w > 0) {
        LCD_DrawFastHLine(x + r, y, straight_w, color);
        LCD_DrawFastHLine(x + r, y + h - 1, straight_w, color);
    }
    if (straight_h > 0) {
        LCD_DrawFastVLine(x, y + r, straight_h, color);
        LCD_DrawFastVLine(x + w - 1, y + r, straight_h, color);
    }
    LCD_DrawStart(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, 0);
    draw_circle_helper(x + r, y + r, r, 1, color);
    draw_circle_helper(x + w - r - 1, y + r, r, 2, color);
    draw_circle_helper(x + w - r - 1, y + h - r - 1, r, 4, color);
    draw_circle_helper(x + r, y + h - r - 1, r, 8, color);
    LCD_DrawStop();
}

void LCD_FillRoundRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t r, uint16_t color) {
    const int straight_w = w - 2 * r, extra = h - 2 * r - 1;
    if (straight_w > 0) LCD_FillRect(x + r, y, straight_w, h, color);
    fill_circle_helper(x + w - r - 1, y + r, r, 1, extra, color);
    fill_circle_helper(x + r, y + r, r, 2, extra, color);
}

bool LCD_ImageDimensions(const char *file, uint16_t *w, uint16_t *h) {
    FILE *fh = fopen(file, "rb");
    if (!fh) return false;
    uint8_t buf[26];
    const bool ok = fread(buf, 1, sizeof buf, fh) == sizeof buf && buf[0] == 'B' && buf[1] == 'M';
    fclose(fh);
    if (ok) {
        *w = static_cast<uint16_t>(rd32(buf + 18));
        *h = static_cast<uint16_t>(rd32(buf + 22));
    }
    return ok;
}

bool LCD_ImageIsTransparent(const char *file) {
    FILE *fh = fopen(file, "rb");
    if (!fh) return false;
    const BmpHeader h = read_header(fh);
    fclose(fh);
    return h.kind == ImageKind::Transparent;
}

// Rows are stored bottom first, so the window is filled bottom to top. A row wider than the row
// buffer is read in pieces of the buffer's size; nothing is cut off and nothing overruns.
void LCD_DrawWindowedImageFromFile(uint16_t x, uint16_t y, const char *file, int16_t w, int16_t h,
                                   uint16_t x_off, uint16_t y_off) {
    if (w == 0 || h == 0) return;
    FILE *fh = fopen(file, "rb");
    if (!fh) {
        if (w > 0 && h > 0) LCD_FillRect(x, y, w, h, 0);
        return;
    }
    const BmpHeader hdr = read_header(fh);
    if (hdr.kind == ImageKind::Invalid) {
        fclose(fh);
        return;
    }
    // Sizes as the 16-bit numbers the callers work with (an image wider than that cannot be shown).
    const uint64_t img_w = hdr.width, img_h = hdr.height;
    const uint64_t width = w == -1 ? img_w : static_cast<uint16_t>(w);
    const uint64_t height = h == -1 ? img_h : static_cast<uint16_t>(h);
    if (img_w < x_off + width || img_h < y_off + height || width > 0xFFFF || height > 0xFFFF) {
        fclose(fh);
        return;
    }
    const uint64_t stride = img_w * 2 + (img_w & 1) * 2;
    const uint64_t start = hdr.data_offset + (img_h - y_off - height) * stride + uint64_t{x_off} * 2;
    if (start > 0x7FFFFFFF || fseek(fh, static_cast<long>(start), SEEK_SET) != 0) {
        fclose(fh);
        return;
    }
    const unsigned cols = static_cast<unsigned>(width), rows = static_cast<unsigned>(height);
    const long row_skip = static_cast<long>(stride - width * 2);
    LCD_DrawStart(x, y, static_cast<uint16_t>(x + cols - 1), static_cast<uint16_t>(y + rows - 1), 1);

    uint8_t buf[IMAGE_ROW_BUFFER * 2];
    bool placed = false; // a pixel was placed by position, which moved the window's left edge
    bool ok = true;
    for (unsigned row = 0; row < rows && ok; row++) {
        const uint16_t sy = static_cast<uint16_t>(y + rows - 1 - row);
        bool in_step = !placed; // the streaming cursor is where the next pixel belongs
        for (unsigned col = 0; col < cols && ok;) {
            const unsigned n =
                cols - col < unsigned{IMAGE_ROW_BUFFER} ? cols - col : unsigned{IMAGE_ROW_BUFFER};
            if (fread(buf, 2, n, fh) != n) {
                ok = false;
                break;
            }
            for (unsigned i = 0; i < n; i++, col++) {
                const uint16_t px = rd16(buf + 2 * i);
                if (hdr.kind == ImageKind::Opaque) {
                    LCD_DrawPixel((px & 0x8410) == 0x8410 ? 0 : LIT);
                } else if (!(px & 0x8000)) {
                    in_step = false;
                } else {
                    const uint16_t color = static_cast<uint16_t>((px & 0x1F) | ((px & 0x7FE0) << 1));
                    if (in_step) {
                        LCD_DrawPixel(color);
                    } else {
                        LCD_DrawPixelXY(static_cast<uint16_t>(x + col), sy, color);
                        placed = in_step = true;
                    }
                }
            }
        }
        if (ok && row_skip && fseek(fh, row_skip, SEEK_CUR) != 0) ok = false;
    }
    LCD_DrawStop();
    fclose(fh);
}

void LCD_DrawRLE(const uint8_t *data, int len, uint16_t color) {
    for (int i = 0; i < len; i++) {
        LCD_DrawPixels((data[i] & 0x80) ? color : 0, data[i] & 0x7Fu);
    }
}

void LCD_DrawUSBLogo(int lcd_width, int lcd_height) {
    const int left = (lcd_width - USB_LOGO_W) / 2;
    const int top = (lcd_height - (USB_LOGO_H - 1)) / 2;
    LCD_DrawStart(left, top, left + USB_LOGO_W - 1, top + USB_LOGO_H - 1, 0);
    LCD_DrawRLE(USB_LOGO_RLE, sizeof USB_LOGO_RLE, LIT);
    LCD_DrawStop();
}
