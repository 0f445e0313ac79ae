// The host side of the emulated LCD: the frame as the window shows it.
#pragma once

#include <cstdint>

// Grey levels of a lit and a background pixel (each stored as an RGB triple of that level).
constexpr uint8_t LCD_LIT_RGB = 0x00;
constexpr uint8_t LCD_DARK_RGB = 0xAA;

// Doubles the frame into the scaled picture (256x128, 3 bytes per pixel, rows top to bottom) and
// returns it.
const uint8_t *LCD_ScaleFrame();
bool LCD_PixelLit(unsigned x, unsigned y);
