// Drawing, images and text on the 128x64 frame buffer. Everything here ends in the LCD controller's
// window-write calls of target.h (LCD_DrawStart, LCD_DrawPixel, LCD_DrawPixelXY, LCD_DrawStop).
//
// Coordinates and sizes are 16-bit and mostly unsigned: a negative coordinate becomes a large number
// and its pixels fall off the screen. A colour is RGB565: 0 draws background, anything else lights.
#pragma once
#include <cstdint>

// ---- primitives (lcd_gfx.cpp) ------------------------------------------------------------------
void LCD_DrawFastHLine(uint16_t x, uint16_t y, uint16_t w, uint16_t color);
void LCD_DrawFastVLine(uint16_t x, uint16_t y, uint16_t h, uint16_t color);
void LCD_FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color);
void LCD_DrawRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t color);
// Both end points included.
void LCD_DrawLine(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, uint16_t color);
void LCD_DrawRoundRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t r, uint16_t color);
void LCD_FillRoundRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t r, uint16_t color);

// ---- images (lcd_gfx.cpp): 16-bit BMP files, opaque 5-6-5 or transparent 1-5-5-5 ---------------
enum { IMAGE_ROW_BUFFER = 480 }; // pixels read from the file at a time
// True with the image's size when the file opens and starts with "BM".
bool LCD_ImageDimensions(const char *file, uint16_t *w, uint16_t *h);
// True for a 1-5-5-5 image with an alpha bit (transparent pixels leave the screen as it was).
bool LCD_ImageIsTransparent(const char *file);
// Draws the w x h part of the image whose top-left corner is (x_off, y_off) in the image at screen
// (x, y); w or h of -1 mean the whole width or height. A missing file clears the box when its size
// is known; a malformed file or a part outside the image draws nothing.
void LCD_DrawWindowedImageFromFile(uint16_t x, uint16_t y, const char *file, int16_t w, int16_t h,
                                   uint16_t x_off, uint16_t y_off);
// Streams run-length bytes into the current window: each byte is a run of (byte & 0x7F) pixels, in
// `color` when bit 7 is set, background otherwise.
void LCD_DrawRLE(const uint8_t *data, int len, uint16_t color);
// The built-in 119x54 USB picture, centred on a screen of the given size.
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);
enum { USB_LOGO_W = 119, USB_LOGO_H = 54 };

// ---- fonts and text (lcd_string.cpp) -----------------------------------------------------------
// Fonts are referred to by slot 1..NUM_FONT_SLOTS (0 = none); a slot holds a name of at most 8
// characters, and its file is "media/<name>.fon".
enum { NUM_FONT_SLOTS = 10, FONT_NAME_LEN = 8, FONT_MAX_RANGES = 24, FONT_GLYPH_BUFFER = 80 };
// The slot of `name` (ignoring case), registering it in the first free slot when new. 0 when all
// slots are taken, or when the name is not a plain file name (empty, a path separator, "..").
uint8_t FONT_GetFromString(const char *name);
// The registered name of a slot ("" for a free or invalid slot).
const char *FONT_GetName(unsigned slot);
// Selects a font; returns the slot selected before. When the new font cannot be opened the previous
// one stays selected. Slot 0 closes the font file.
uint8_t LCD_SetFont(unsigned slot);
uint8_t LCD_GetFont();
void LCD_SetFontColor(uint16_t color);
// Text cursor and line start.
void LCD_SetXY(uint16_t x, uint16_t y);
// Draws one character at the cursor and moves it right by the glyph width + 1; a newline (10)
// moves the cursor to the line start, down by the font height + 1.
void LCD_PrintChar(uint32_t c);
// Draws UTF-8 text from the cursor on; invalid bytes are skipped.
void LCD_PrintString(const char *str);
void LCD_PrintStringXY(uint16_t x, uint16_t y, const char *str);
// Draws one glyph with its top-left corner at (x, y); set pixels only (text is transparent).
void LCD_PrintCharXY(uint16_t x, uint16_t y, uint32_t c);
// Glyph width and font height; returns the width.
uint16_t LCD_GetCharDimensions(uint32_t c, uint16_t *width, uint16_t *height);
// Width: the widest line's sum of (glyph width + 1); height: font height plus height + 1 per newline.
void LCD_GetStringDimensions(const char *str, uint16_t *width, uint16_t *height);
