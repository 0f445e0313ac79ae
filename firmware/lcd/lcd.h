// Drawing, images and text on the 128x64 frame buffer.
#pragma once
#include <cstdint>
void LCD_DrawUSBLogo(int lcd_width, int lcd_height);
void LCD_SetFont(unsigned idx);
void LCD_SetFontColor(uint16_t color);
